// Shared duel codes (a link's fragment, from anyone): a replay whose values are in range, or a refusal with a
// reason; a decoded duel survives being encoded and decoded again, frame for frame.
#include <cmath>
#include <cstring>

#include "fuzz/FuzzSupport.h"
#include "game/DuelCode.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    std::optional<Replay> replay = DuelCode::Decode(fuzz::Text(data, size), error);
    if (!replay) {
        fuzz::CheckRefusal(error);
        return 0;
    }
    fuzz::Check(replay->width >= 64 && replay->height >= 64 && replay->levelIndex >= 0, "duel out of range");
    for (const Replay::Frame& f : replay->frames)
        fuzz::Check(std::isfinite(f.dt) && std::isfinite(f.position.x) && std::isfinite(f.position.y),
                    "duel frame is not finite");
    std::optional<Replay> again = DuelCode::Decode(DuelCode::Encode(*replay), error);
    fuzz::Check(again && again->frames.size() == replay->frames.size() && again->seed == replay->seed,
                "duel does not survive an encode and decode", error);
    for (std::size_t i = 0; again && i < replay->frames.size(); ++i)
        fuzz::Check(std::memcmp(&again->frames[i].position, &replay->frames[i].position, sizeof(Vec2)) == 0,
                    "duel frame changed in an encode and decode");
    return 0;
}
