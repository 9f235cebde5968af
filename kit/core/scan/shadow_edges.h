// The edge table of the shadow-volume sides: every cap edge counted per
// attribute and direction, so that an edge shared by two caps of one
// attribute (once each way) ends at 0 and a silhouette edge keeps its
// count. Points and edges are found through open-addressed hash tables of
// 32-bit indices (the first point equal in x, y and z, the edge of the same
// attribute between the same two points), so a table of any size fills in
// linear time and each look-up touches one slot array.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kit/core/system/kit_allocator.h"

struct VlPrim;
struct VlRenderer;

struct ShdEdge {
    int32_t count;
    uint32_t attribute;
    uint32_t a, b;  // point indices
};

// Indices into an array, found by hash: each slot holds index + 1, or 0.
struct ShdIndexSlots {
    KitVector<uint32_t> slots;
    size_t used = 0;

    // Makes room for n more entries at half load or less, placing the
    // entries already held again by their hashes.
    template <typename HashOf> void reserve(size_t n, HashOf&& hashOf);
};

struct ShdEdgeTable {
    KitVector<ShdEdge> edges;
    KitVector<float> points;
    ShdIndexSlots pointSlots, edgeSlots;

    // Counts the edge from a to b (three floats each) of the attribute; an
    // edge of zero length counts nothing.
    void add(const float* a, const float* b, uint32_t attribute);

private:
    uint32_t pointOf(const float* p, bool* known);
};

// Every edge of every polygon of a cap list; 0x40000000 or 97 for a list
// whose iterator fails, 4 when the table cannot grow.
int32_t shdFillEdgeTable(VlRenderer* renderer, VlPrim* caps, ShdEdgeTable* table);
