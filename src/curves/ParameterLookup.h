#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Answers "index of the first key strictly greater than t" over a fixed list of parameter keys
// (interval begin times, knots) with exactly the result of walking the keys from index 0.
//
// For non-decreasing keys it is a bucketed binary search: a uniform grid over the key range records,
// per grid cell, which keys fall into it (by the same cell function the query uses), so a query
// binary-searches only the keys of its own cell. Since the cell function is monotone in t, every key of
// an earlier cell is <= t and every key of a later cell is > t, which makes the narrowed search exact.
// Keys that are out of order or not numbers fall back to the plain walk.
class ParameterLookup {
public:
    // Copies the keys and builds the grid; reuses its storage when rebuilt.
    void Build(const float* keys, std::size_t count);

    // Index of the first key > t (count when none; NaN t gives count, as no key is greater).
    std::size_t FirstGreater(float t) const {
        const std::size_t count = keys_.size();
        if (!sorted_)
            return WalkFirstGreater(t);
        if (t != t)
            return count;
        const std::size_t cell = Cell(t);
        const std::size_t first = starts_[cell];
        std::size_t length = starts_[cell + 1] - first;
        if (length == 0)
            return first;
        // Branch-free search for the last key of the cell that is <= t (or the cell's first key).
        const float* base = keys_.data() + first;
        while (length > 1) {
            const std::size_t half = length / 2;
            base = base[half] <= t ? base + half : base;
            length -= half;
        }
        return static_cast<std::size_t>(base - keys_.data()) + (*base <= t ? 1 : 0);
    }

    std::size_t Count() const { return keys_.size(); }

private:
    std::vector<float> keys_;
    // starts_[c] = number of keys in cells before c; keys of cell c are starts_[c] .. starts_[c+1]-1.
    std::vector<std::uint32_t> starts_;
    float origin_ = 0.0f;
    float scale_ = 0.0f;
    std::size_t cellCount_ = 1;
    float lastCell_ = 0.0f;  // cellCount_ - 1 as a float
    bool sorted_ = true;

    std::size_t Cell(float t) const {
        const float x = (t - origin_) * scale_;
        if (!(x > 0.0f))
            return 0;
        if (x >= lastCell_)
            return cellCount_ - 1;
        return static_cast<std::size_t>(x);
    }

    std::size_t WalkFirstGreater(float t) const;
};
