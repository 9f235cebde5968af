// The sort of the edges a row enters, by their band order. The order of
// equal items is kept, and the cost per item does not grow with the row:
// the items are spread over as many buckets as there are items by their
// place between the row's least and greatest order, and each bucket is then
// put in order on its own.
#pragma once

#include <cstdint>

#include "kit/core/scan/edges.h"

// Bytes of the working room of a sort of up to n items: the items, as many
// again to spread them into, and the bucket counts.
constexpr size_t edgeSortBytes(int32_t n)
{
    return static_cast<size_t>(n) * (2 * sizeof(EdgeSortItem) + sizeof(uint32_t)) + sizeof(uint32_t);
}

// Sorts the n items at the start of room (laid out as edgeSortBytes (n)
// says) by order, equal orders as they stand; answers where the sorted
// items are (the start of room or the spread items after it).
const EdgeSortItem* sortEdgeItems(void* room, int32_t n);
