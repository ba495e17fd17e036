// Stroke files for headless runs: a list of finite screen points or a refusal with a reason.
#include <cmath>

#include "fuzz/FuzzSupport.h"
#include "game/StrokeScript.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    std::optional<std::vector<Vec2>> points = StrokeScript::Parse(fuzz::Text(data, size), error);
    if (!points) {
        fuzz::CheckRefusal(error);
        return 0;
    }
    for (const Vec2& p : *points)
        fuzz::Check(std::isfinite(p.x) && std::isfinite(p.y), "stroke point is not finite");
    return 0;
}
