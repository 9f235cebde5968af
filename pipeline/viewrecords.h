// The chain of block inserts that contain the entity being delivered: one
// record per open insert, the newest (innermost) first. The render callout
// pushes and pops them as the host opens and closes inserts; a nested
// pick's containers make the same chain. The material resolution and the
// mapping reader walk it from the innermost insert out.
#pragma once

#include <cstdint>

#include "tv/tvcore.h"

struct CalloutViewRecord {
    tvdsName key;  // the insert
    std::int16_t colour;
    char* layer;  // the insert's layer name (owned), null when not known
    // The insert may carry an entity's data of its own (the delivered
    // flags' bit 4), so its own material is looked at.
    std::int16_t nested;
    // Block coordinates of the insert's contents to the world: rows, the
    // translation in the fourth column.
    double transform[4][4];
    CalloutViewRecord* next;
};

// Pushes a record; answers the previous head. An allocation failure is an
// internal error (message 70/1).
CalloutViewRecord* viewRecordPush(const tvdsName* key, int colour, const char* layer, int nested,
                                  const double transform[4][4]);
// Pops the head when its key is the given one; otherwise nothing.
void viewRecordPop(const tvdsName* key);
// The n-th record from the head (0: the innermost), or null.
const CalloutViewRecord* viewRecordByIndex(int n);
void viewRecordsFree();

// The chain of a nested pick: its containers (entity names, innermost
// first) replace the chain, each with its colour, layer and the transform
// of its contents to the world. False when one cannot be read (the chain
// is then empty).
bool viewRecordsFromContainers(const tvResbuf* containers);
// The transform that an insert applies to its block's contents, within the
// space that holds the insert.
bool insertTransform(const tvdsName* insert, double m[4][4]);
