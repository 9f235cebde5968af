// Polygon area on its dominant plane and the ray-cone footprint.
#include "kit/core/system/vector.h"

#include <algorithm>
#include <numbers>

float polygonArea(const float* v, int32_t count, int32_t stride, float nx, float ny, float nz)
{
    if (count <= 0)
        return 0.0f;
    int32_t a, b;
    dominantPlaneAxes(nx, ny, nz, &a, &b);
    float sum = 0.0f;
    const float* last = v + static_cast<ptrdiff_t>(count - 1) * stride;
    for (const float* p = v; p <= last; p += stride) {
        // The last vertex pairs with the first, closing the outline.
        const float* q = p == last ? v : p + stride;
        sum += q[a] * p[b] - p[a] * q[b];
    }
    // The sum is twice the signed area, so winding does not matter: a unit square facing z sums to
    // 2 or -2 and gives 1.
    return 0.5f * std::fabs(sum);
}

float coneFootprintArea(int32_t perspective, float distance, float spread, const float* n, const float* d)
{
    float radius = perspective != 0 ? std::tan(spread) * distance : spread;
    // The floor keeps a grazing ray from dividing by zero; r is at most 1000 times the radius.
    float r = radius / std::max(0.001f, std::fabs(dotVec3(n, d)));
    return r * r * std::numbers::pi_v<float>;
}
