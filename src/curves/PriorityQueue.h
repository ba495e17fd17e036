#pragma once

#include <concepts>
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#include "curves/CurveError.h"

// Array-based binary heap of fixed capacity. The element that compares smallest comes out first:
// by the comparer when one is given, otherwise by the elements' own order (operator<), ascending for
// type 0 and descending for any other type. Equal elements come out in no promised order.
template <typename T>
class PriorityQueue {
public:
    // Negative, zero or positive, like a three-way comparison of (x, y).
    using Comparer = std::function<int(const T& x, const T& y)>;
    // Whether T has its own order (operator<); without it a comparer must be given.
    static constexpr bool Ordered = requires(const T& a, const T& b) {
        { a < b } -> std::convertible_to<bool>;
    };

    PriorityQueue(int maxSize, Comparer comparer)
        : _comparer(std::move(comparer)), _heap(Capacity(maxSize)) {}
    explicit PriorityQueue(int maxSize, int type = 0) requires Ordered : _type(type),
                                                                         _heap(Capacity(maxSize)) {}

    int Compare(const T& x, const T& y) const {
        if (_comparer)
            return _comparer(x, y);
        return _type == 0 ? CompareTo(x, y) : CompareTo(y, x);
    }

    // Adds x. Throws CurveError when the queue is full.
    void Push(const T& x) {
        if (_sz >= static_cast<int>(_heap.size()))
            throw CurveError("PriorityQueue is full.");
        int slot = _sz++;
        ++_count;
        while (slot != 0) {
            int parent = (slot - 1) / 2;
            if (Compare(At(parent), x) <= 0)
                break;
            At(slot) = At(parent);
            slot = parent;
        }
        At(slot) = x;
    }

    // Removes and returns the top element. Throws CurveError when the queue is empty.
    T Pop() {
        if (_sz <= 0)
            throw CurveError("PriorityQueue is empty.");
        --_count;
        --_sz;
        T result = At(0);
        T x = At(_sz);
        int slot = 0;
        if (_sz >= 2) {
            for (int child = 1; child < _sz; child = 2 * slot + 1) {
                if (child + 1 < _sz && Compare(At(child + 1), At(child)) < 0)
                    ++child;
                if (Compare(At(child), x) >= 0)
                    break;
                At(slot) = At(child);
                slot = child;
            }
        }
        At(slot) = x;
        return result;
    }

    // The top element, not removed (slot 0's content when the queue is empty).
    const T& Peek() const { return _heap.empty() ? EmptyValue() : _heap[0]; }
    int Count() const { return _count; }
    int Capacity() const { return static_cast<int>(_heap.size()); }

    bool Contains(const T& x) const {
        for (int k = 0; k < _sz; ++k) {
            if (x == At(k))
                return true;
        }
        return false;
    }

    void Clear() {
        while (Count() > 0)
            Pop();
    }

    // Walks the elements in priority order. Construction pops every element into a temporary list;
    // each MoveNext pushes the next one back and makes it Current. An enumeration abandoned before its
    // end pushes the remaining elements back when destroyed, so the queue always keeps its elements.
    class Enumerator {
    public:
        explicit Enumerator(PriorityQueue& queue) : queue_(&queue) {
            pending_.reserve(static_cast<std::size_t>(queue.Count()));
            while (queue.Count() > 0)
                pending_.push_back(queue.Pop());
        }
        Enumerator(Enumerator&& other) noexcept
            : queue_(std::exchange(other.queue_, nullptr)),
              pending_(std::move(other.pending_)),
              next_(other.next_) {}
        Enumerator(const Enumerator&) = delete;
        Enumerator& operator=(const Enumerator&) = delete;
        Enumerator& operator=(Enumerator&&) = delete;
        ~Enumerator() {
            if (!queue_)
                return;
            for (std::size_t k = next_; k < pending_.size(); ++k)
                queue_->Push(pending_[k]);
        }

        bool MoveNext() {
            if (!queue_ || next_ >= pending_.size())
                return false;
            queue_->Push(pending_[next_]);
            ++next_;
            return true;
        }
        // The element of the last successful MoveNext.
        const T& Current() const { return pending_[next_ - 1]; }
        // Restarting an enumeration is not supported.
        void Reset() { throw CurveError("PriorityQueue enumeration cannot be reset."); }

    private:
        PriorityQueue* queue_;
        std::vector<T> pending_;
        std::size_t next_ = 0;
    };

    Enumerator GetEnumerator() { return Enumerator(*this); }

    // The elements in priority order; the queue keeps them.
    std::vector<T> ToArray() {
        std::vector<T> result;
        result.reserve(static_cast<std::size_t>(_sz));
        Enumerator e = GetEnumerator();
        while (e.MoveNext())
            result.push_back(e.Current());
        return result;
    }

private:
    Comparer _comparer;
    int _type = 0;
    std::vector<T> _heap;
    int _sz = 0;
    int _count = 0;

    static std::size_t Capacity(int maxSize) { return maxSize > 0 ? static_cast<std::size_t>(maxSize) : 0; }
    static int CompareTo(const T& x, const T& y) {
        if constexpr (Ordered) {
            return x < y ? -1 : (y < x ? 1 : 0);
        } else {
            return 0;  // unreachable: without an own order a queue is built with a comparer
        }
    }
    static const T& EmptyValue() {
        static const T value{};
        return value;
    }
    T& At(int k) { return _heap[static_cast<std::size_t>(k)]; }
    const T& At(int k) const { return _heap[static_cast<std::size_t>(k)]; }
};
