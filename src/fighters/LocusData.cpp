/*
 * Turns stroke text into points and back through private JSON structs that hold the stored field
 * names.
 */
#include "fighters/LocusData.h"

#include "platform/Json.h"

namespace {

// One point as the stored text writes it.
struct StoredPoint {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    JSON_FIELDS(StoredPoint, x, y, z)
};

struct StoredLocus {
    std::vector<StoredPoint> points;
    JSON_FIELDS(StoredLocus, points)
};

}  // namespace

bool LocusData::Parse(std::string_view text, LocusData& out, std::string& error) {
    // Cleared before parsing, so a failed parse leaves no points from an earlier stroke in out.
    out.points.clear();
    StoredLocus stored;
    if (!JsonUtility::FromJson(text, stored, error))
        return false;
    out.points.reserve(stored.points.size());
    for (const StoredPoint& p : stored.points)
        out.points.push_back({p.x, p.y, p.z});
    return true;
}

// Writes the points in their stored order, so Parse gets the same stroke order back.
std::string LocusData::ToJson() const {
    StoredLocus stored;
    stored.points.reserve(points.size());
    for (const Vec3& p : points)
        stored.points.push_back({p.x, p.y, p.z});
    return JsonUtility::ToJson(stored);
}
