/*
 * Checks the queue from outside by pushing known values and comparing the order in which they
 * leave with a written list or a plain vector searched for its minimum. Queues are built with a
 * capacity and either a numeric type or a comparer, and Drain empties them at the end of several
 * tests. Peeking, listing and enumerating must leave the elements in place, while overfilling or
 * popping when empty must throw CurveError.
 */
#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "curves/CurveError.h"
#include "curves/PriorityQueue.h"

namespace {

// Pops until Count reaches 0, so the queue is empty afterwards. Count is tested first because Pop
// on an empty queue throws.
template <typename T>
std::vector<T> Drain(PriorityQueue<T>& queue) {
    std::vector<T> out;
    while (queue.Count() > 0)
        out.push_back(queue.Pop());
    return out;
}

TEST(PriorityQueue, TypeSelectsAscendingOrDescending) {
    struct Case {
        int type;
        std::vector<int> expected;
    };
    // Type -7 must order like type 1: here 0 ascends and the other two descend.
    const Case cases[] = {{0, {1, 2, 3, 4, 5}}, {1, {5, 4, 3, 2, 1}}, {-7, {5, 4, 3, 2, 1}}};
    for (const Case& c : cases) {
        PriorityQueue<int> queue(8, c.type);
        for (int v : {5, 1, 4, 2, 3})
            queue.Push(v);
        EXPECT_EQ(queue.Peek(), c.expected.front());
        EXPECT_EQ(Drain(queue), c.expected) << "type " << c.type;
    }
}

TEST(PriorityQueue, ComparerDecidesTheOrder) {
    // A negative result puts x first: for -5 and 4 it is 4 - 5 = -1, so -5 leaves before 4.
    PriorityQueue<int> queue(8, [](const int& x, const int& y) { return std::abs(y) - std::abs(x); });
    for (int v : {1, -5, 3, -2, 4})
        queue.Push(v);
    EXPECT_EQ(Drain(queue), (std::vector<int>{-5, 4, 3, -2, 1}));
}

TEST(PriorityQueue, RandomPushesAndPopsKeepPriorityOrder) {
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> value(-50, 50);
    PriorityQueue<int> queue(200);
    std::vector<int> reference;
    for (int step = 0; step < 2000; ++step) {
        // An empty queue forces a push and a full one a pop; in between, about two steps in three
        // push, so the count drifts up to the capacity.
        if (reference.empty() || (queue.Count() < 200 && rng() % 3 != 0)) {
            int v = value(rng);
            queue.Push(v);
            reference.push_back(v);
        } else {
            auto smallest = std::min_element(reference.begin(), reference.end());
            ASSERT_EQ(queue.Pop(), *smallest) << "step " << step;
            reference.erase(smallest);
        }
        ASSERT_EQ(queue.Count(), static_cast<int>(reference.size()));
    }
}

TEST(PriorityQueue, EnumerationAndToArrayAreSortedAndKeepTheElements) {
    PriorityQueue<int> queue(4);
    for (int v : {3, 1, 2})
        queue.Push(v);
    EXPECT_EQ(queue.ToArray(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(queue.Count(), 3);
    std::vector<int> seen;
    {
        // The block destroys the enumerator before the queue is drained below, where all three
        // elements must be present again.
        auto e = queue.GetEnumerator();
        while (e.MoveNext())
            seen.push_back(e.Current());
        EXPECT_THROW(e.Reset(), CurveError);
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(Drain(queue), (std::vector<int>{1, 2, 3}));
}

TEST(PriorityQueue, AbandonedEnumerationGivesTheRestBack) {
    PriorityQueue<int> queue(8);
    for (int v : {4, 2, 8, 6})
        queue.Push(v);
    {
        auto e = queue.GetEnumerator();
        ASSERT_TRUE(e.MoveNext());
        EXPECT_EQ(e.Current(), 2);
    }
    EXPECT_EQ(queue.Count(), 4);
    EXPECT_EQ(Drain(queue), (std::vector<int>{2, 4, 6, 8}));
}

TEST(PriorityQueue, ContainsClearAndCapacity) {
    PriorityQueue<int> queue(3);
    queue.Clear();
    EXPECT_EQ(queue.Count(), 0);
    // Peek on an empty queue gives 0 here, whereas Pop throws.
    EXPECT_EQ(queue.Peek(), 0);
    for (int v : {7, 9, 8})
        queue.Push(v);
    EXPECT_TRUE(queue.Contains(9));
    EXPECT_FALSE(queue.Contains(10));
    EXPECT_THROW(queue.Push(1), CurveError);
    EXPECT_EQ(queue.Count(), 3);
    queue.Clear();
    EXPECT_EQ(queue.Count(), 0);
    EXPECT_FALSE(queue.Contains(9));
    EXPECT_THROW(queue.Pop(), CurveError);
}

}  // namespace

namespace {

// Equal elements: a pushed element stays below an equal parent, and a sifted element stops above an
// equal child, so equal keys do not leave first-in first-out.
TEST(PriorityQueue, EqualKeysFollowTheSiftRules) {
    struct Item {
        int key;
        char name;
    };
    auto byKey = [](const Item& x, const Item& y) { return x.key - y.key; };
    struct Case {
        std::vector<Item> pushes;
        std::string expected;
    };
    // First row: a leaves, the last element c moves to the root and stops above its equal b,
    // giving acb.
    const Case cases[] = {
        {{{1, 'a'}, {1, 'b'}, {1, 'c'}}, "acb"},
        {{{1, 'a'}, {1, 'b'}, {1, 'c'}, {1, 'd'}}, "adcb"},
        {{{2, 'a'}, {1, 'b'}, {1, 'c'}, {2, 'd'}}, "bcda"},
    };
    for (const Case& c : cases) {
        PriorityQueue<Item> queue(8, byKey);
        for (const Item& item : c.pushes)
            queue.Push(item);
        std::string order;
        while (queue.Count() > 0)
            order += queue.Pop().name;
        EXPECT_EQ(order, c.expected);
    }
}

}  // namespace
