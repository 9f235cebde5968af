// The bucket sort of a row's entered edges. Along a row the edges of
// neighbouring triangles have neighbouring x, but the row enters them in
// the order of their triangles: a comparison sort costs log n compares an
// edge, where spreading them by x and ordering the few in each bucket costs
// the same for any row.
#include "kit/core/scan/edge_sort.h"

#include <algorithm>
#include <cstring>

namespace {

// Up to this many items are put in order by insertion alone.
constexpr int32_t kInsertionItems = 16;

// Stable: an item moves only past greater ones.
void insertionSort(EdgeSortItem* a, int32_t n)
{
    for (int32_t i = 1; i < n; ++i) {
        const EdgeSortItem v = a[i];
        int32_t j = i;
        while (j > 0 && a[j - 1].order > v.order) {
            a[j] = a[j - 1];
            --j;
        }
        a[j] = v;
    }
}

// A bucket that gathered many items (orders crowded into a small part of
// the row's range) is merge sorted, stably, through tmp, so that no input
// costs n x n.
void mergeSort(EdgeSortItem* a, EdgeSortItem* tmp, int32_t n)
{
    for (int32_t i = 0; i < n; i += kInsertionItems)
        insertionSort(a + i, std::min(kInsertionItems, n - i));
    EdgeSortItem* src = a;
    EdgeSortItem* dst = tmp;
    for (int32_t w = kInsertionItems; w < n; w *= 2) {
        for (int32_t lo = 0; lo < n; lo += 2 * w) {
            const int32_t mid = std::min(lo + w, n), hi = std::min(lo + 2 * w, n);
            int32_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi)
                dst[k++] = src[j].order < src[i].order ? src[j++] : src[i++];
            while (i < mid)
                dst[k++] = src[i++];
            while (j < hi)
                dst[k++] = src[j++];
        }
        std::swap(src, dst);
    }
    if (src != a)
        std::memcpy(a, src, sizeof(EdgeSortItem) * static_cast<size_t>(n));
}

}  // namespace

const EdgeSortItem* sortEdgeItems(void* room, int32_t n)
{
    EdgeSortItem* a = static_cast<EdgeSortItem*>(room);
    if (n <= kInsertionItems) {
        insertionSort(a, n);
        return a;
    }
    EdgeSortItem* spread = a + n;
    uint32_t* counts = reinterpret_cast<uint32_t*>(spread + n);

    int64_t least = a[0].order, greatest = a[0].order;
    for (int32_t i = 1; i < n; ++i) {
        least = std::min(least, a[i].order);
        greatest = std::max(greatest, a[i].order);
    }
    if (least == greatest)
        return a;
    // Bucket of an item: (order - least) x n / range, as a product and a
    // shift; it never decreases with the order and stays below n.
    const uint64_t range = static_cast<uint64_t>(greatest - least) + 1;
    const uint64_t scale = (static_cast<uint64_t>(n) << 32) / range;
    auto bucketOf = [&](int64_t order) {
        return static_cast<uint32_t>((static_cast<uint64_t>(order - least) * scale) >> 32);
    };

    std::memset(counts, 0, sizeof(uint32_t) * (static_cast<size_t>(n) + 1));
    for (int32_t i = 0; i < n; ++i)
        ++counts[bucketOf(a[i].order) + 1];
    uint32_t crowd = 0;
    for (int32_t b = 1; b <= n; ++b) {
        crowd = std::max(crowd, counts[b]);
        counts[b] += counts[b - 1];
    }
    // counts[b] is where bucket b's next item goes; once every item is
    // placed it is where bucket b + 1 starts.
    for (int32_t i = 0; i < n; ++i)
        spread[counts[bucketOf(a[i].order)]++] = a[i];

    if (crowd <= static_cast<uint32_t>(kInsertionItems)) {
        // Every item is at most a bucket away from its place: one insertion
        // pass over the whole row moves each past a few at most.
        insertionSort(spread, n);
        return spread;
    }
    uint32_t from = 0;
    for (int32_t b = 0; b < n; ++b) {
        const uint32_t to = counts[b];
        const int32_t items = static_cast<int32_t>(to - from);
        if (items > kInsertionItems)
            mergeSort(spread + from, a + from, items);
        else if (items > 1)
            insertionSort(spread + from, items);
        from = to;
    }
    return spread;
}
