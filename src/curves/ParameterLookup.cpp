/*
 * Build counts the keys per grid cell and sums the counts into the offsets that FirstGreater
 * reads. Unsorted or NaN keys leave the offsets at zero and send queries to the walk.
 */
#include "curves/ParameterLookup.h"

#include <cmath>

namespace {

// Grid cells per key: with several cells per key most cells hold no key, so most queries need no
// comparison at all.
constexpr std::size_t kCellsPerKey = 4;

bool NonDecreasing(const float* keys, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (std::isnan(keys[i]))
            return false;
        if (i > 0 && keys[i] < keys[i - 1])
            return false;
    }
    return true;
}

}  // namespace

void ParameterLookup::Build(const float* keys, std::size_t count) {
    keys_.assign(keys, keys + count);
    sorted_ = NonDecreasing(keys, count);
    cellCount_ = 1;
    origin_ = 0.0f;
    scale_ = 0.0f;
    if (sorted_ && count > 1) {
        const float range = keys[count - 1] - keys[0];
        if (std::isfinite(range) && range > 0.0f) {
            cellCount_ = kCellsPerKey * count;
            origin_ = keys[0];
            scale_ = static_cast<float>(cellCount_) / range;
            // A tiny range can push the quotient to infinity; one cell with scale 0 then makes the
            // search cover every key.
            if (!std::isfinite(scale_)) {
                cellCount_ = 1;
                scale_ = 0.0f;
            }
        }
    }
    lastCell_ = static_cast<float>(cellCount_ - 1);
    starts_.assign(cellCount_ + 1, 0);
    if (!sorted_)
        return;
    // Counts go one slot up so that the running sum yields starts: cell counts 2, 0, 1 become 0,
    // 2, 2, 3.
    for (std::size_t i = 0; i < count; ++i)
        ++starts_[Cell(keys_[i]) + 1];
    for (std::size_t c = 1; c <= cellCount_; ++c)
        starts_[c] += starts_[c - 1];
}

std::size_t ParameterLookup::WalkFirstGreater(float t) const {
    std::size_t i = 0;
    while (i < keys_.size() && !(keys_[i] > t))
        ++i;
    return i;
}
