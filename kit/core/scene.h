// The renderer's attribute-state tree as the application drives it: the
// set-transform method.
#pragma once

#include <cstdint>

#include "kit/core/matrix.h"
#include "kit/core/memory.h"

struct LightEntry;
struct VlRenderer;

// The lights that reach a part of the scene when rays are traced: shared
// down the state tree by reference.
struct LightList : VlObject {
    int32_t count;
    LightEntry* entries;
    uint32_t mask;       // the OR of the lights' variable masks
};

// The renderer's set-transform method: the matrix becomes the current
// state's local matrix and is multiplied in front of its current matrix;
// the normal matrix follows. Answers 0.
int32_t setTransform(VlRenderer* renderer, const Matrix4f* matrix);
