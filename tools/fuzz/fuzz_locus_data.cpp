// The enemy stroke a level stores (its locusText): finite points or a refusal with a reason that leaves no
// points; the points survive a write and read.
#include <cmath>

#include "fighters/LocusData.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    LocusData locus;
    std::string error;
    if (!LocusData::Parse(fuzz::Text(data, size), locus, error)) {
        fuzz::CheckRefusal(error);
        fuzz::Check(locus.points.empty(), "refused locus left points behind");
        return 0;
    }
    for (const Vec3& p : locus.points)
        fuzz::Check(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z),
                    "locus point is not finite");
    LocusData again;
    fuzz::Check(LocusData::Parse(locus.ToJson(), again, error), "written locus cannot be read", error);
    fuzz::Check(again.points.size() == locus.points.size(), "locus changes on a write and read");
    return 0;
}
