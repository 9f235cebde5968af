// The per-object extents list of the mapping code: one record per facet
// collected, linked through its seventh member.
#pragma once

#include <cstdint>

struct ExtentsRecord {
    std::int32_t vertexCount;
    double* vertices;  // three doubles per vertex, module memory
    void* facetCopy;   // the facet's record, module memory
    void* normalCopy;  // its normal record, module memory
    std::uint32_t materialFlags;
    std::uint32_t flags2;
    ExtentsRecord* next;
};

extern ExtentsRecord* extentsListHead;
extern int extentsListCount;

// Frees every record with its three blocks; the list is empty after it.
void freeExtentsList();
// Reverses the list and answers its new head.
ExtentsRecord* reverseRecordList(ExtentsRecord* head);
