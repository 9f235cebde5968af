// The sort of a row's entered edges: for rows of every shape (few items,
// spread, crowded into a few x, all equal, at the ends of the 16.16 range)
// it gives what a stable comparison sort gives, equal orders as entered.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "kit/core/scan/edge_sort.h"

namespace {

struct Row {
    const char* name;
    int32_t n;
    // The order of item i of n (rng draws for the random rows).
    int64_t (*order)(int32_t i, int32_t n, std::mt19937& rng);
};

int64_t spread(int32_t, int32_t, std::mt19937& rng)
{
    return std::uniform_int_distribution<int64_t>(0, 2 * int64_t(1920) * 65536)(rng);
}
int64_t crowded(int32_t, int32_t, std::mt19937& rng)
{
    // Most items within three values, a few far out: the buckets of the
    // crowd hold hundreds of items each.
    if (rng() % 50 == 0)
        return std::uniform_int_distribution<int64_t>(-(int64_t(1) << 33), int64_t(1) << 33)(rng);
    return 1000 + static_cast<int64_t>(rng() % 3);
}
int64_t ascending(int32_t i, int32_t, std::mt19937&) { return 2 * int64_t(i) + 1; }
int64_t descending(int32_t i, int32_t n, std::mt19937&) { return int64_t(n - i) * 2; }
int64_t allEqual(int32_t, int32_t, std::mt19937&) { return 42; }
int64_t extremes(int32_t i, int32_t, std::mt19937& rng)
{
    // Keys at the ends of the 32-bit range, doubled, and their closing rank.
    const int64_t key = (i % 3 == 0) ? INT32_MIN : (i % 3 == 1) ? INT32_MAX : static_cast<int32_t>(rng());
    return key * 2 + (rng() & 1);
}
int64_t pairsOfTriangles(int32_t i, int32_t, std::mt19937&)
{
    // The shape of a real row: each triangle's two edges in order, one
    // pixel apart, the triangles at scattered x, so that a right edge often
    // meets another triangle's left edge at the same x.
    const int64_t x = (static_cast<uint32_t>(i / 2) * 2654435761u % 1921) * 65536;
    return 2 * (x + (i % 2) * 65536) + (i % 2);
}

const Row kRows[] = {
    {"one", 1, spread},
    {"two reversed", 2, descending},
    {"sixteen", 16, spread},
    {"seventeen", 17, spread},
    {"spread", 5000, spread},
    {"crowded", 5000, crowded},
    {"ascending", 3000, ascending},
    {"descending", 3000, descending},
    {"all equal", 3000, allEqual},
    {"extremes", 4000, extremes},
    {"triangle pairs", 6000, pairsOfTriangles},
};

TEST(KitEdgeSort, GivesTheStableOrderForEveryShapeOfRow)
{
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        std::mt19937 rng(7);
        std::vector<unsigned char> room(edgeSortBytes(row.n));
        auto* items = reinterpret_cast<EdgeSortItem*>(room.data());
        // The entry pointers stand for the order of entering.
        std::vector<EdgeSortItem> expected(static_cast<size_t>(row.n));
        for (int32_t i = 0; i < row.n; ++i) {
            items[i] = {row.order(i, row.n, rng), reinterpret_cast<EdgeTableEntry*>(uintptr_t(i + 1) * 64)};
            expected[static_cast<size_t>(i)] = items[i];
        }
        std::stable_sort(expected.begin(), expected.end(), [](const EdgeSortItem& a, const EdgeSortItem& b) {
            return a.order < b.order;
        });
        const EdgeSortItem* sorted = sortEdgeItems(room.data(), row.n);
        int32_t wrong = 0;
        for (int32_t i = 0; i < row.n; ++i)
            wrong += sorted[i].order != expected[static_cast<size_t>(i)].order ||
                     sorted[i].entry != expected[static_cast<size_t>(i)].entry;
        EXPECT_EQ(wrong, 0);
    }
}

}  // namespace
