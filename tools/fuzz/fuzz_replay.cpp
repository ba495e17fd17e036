// Replay files: a replay whose values are in range, or a refusal with a reason; a replay survives a write and
// read.
#include <cmath>

#include "fuzz/FuzzSupport.h"
#include "game/Replay.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    std::optional<Replay> replay = Replay::Parse(fuzz::Text(data, size), error);
    if (!replay) {
        fuzz::CheckRefusal(error);
        return 0;
    }
    fuzz::Check(replay->width >= 64 && replay->height >= 64 && replay->levelIndex >= 0,
                "replay out of range");
    for (const Replay::Frame& f : replay->frames)
        fuzz::Check(std::isfinite(f.dt) && std::isfinite(f.position.x) && std::isfinite(f.position.y),
                    "replay frame is not finite");
    const std::string written = replay->ToJson();
    std::optional<Replay> again = Replay::Parse(written, error);
    fuzz::Check(
        again && again->frames.size() == replay->frames.size() && again->levelIndex == replay->levelIndex,
        "replay does not survive a write and read", error);
    return 0;
}
