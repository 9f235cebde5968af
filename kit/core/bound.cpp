/*
 * Converts a bound record to a minimum and maximum corner; the box is written only when the result
 * is 0.
 */
#include "kit/core/bound.h"

#include "kit/core/status.h"

int32_t boundToBox(const VlBound* b, float box[6]) {
    switch (b->kind) {
    case kBoundBox:
        for (int i = 0; i < 6; ++i) box[i] = b->v[i];
        return 0;
    case kBoundSphere:
        for (int i = 0; i < 3; ++i) {
            box[i] = b->v[i] - b->v[3];
            box[3 + i] = b->v[i] + b->v[3];
        }
        return 0;
    case kBoundEverything:
        return 1;
    default:
        return kVlBadSelector;
    }
}
