/*
 * Folds a transform into the current state, point matrix first, because the normal matrix is
 * computed from that product.
 */
#include "kit/core/scene.h"

#include "kit/core/instance.h"
#include "kit/core/render.h"

int32_t setTransform(VlRenderer* renderer, const Matrix4f* matrix) {
    VlInstMarker* s = renderer->currentState;
    if (s == nullptr) return 0;
    s->local = *matrix;
    multMatrix(matrix, &s->point, &s->point);
    adjunct(&s->point, &s->normal);
    return 0;
}
