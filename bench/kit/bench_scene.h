// What the kit benchmarks build their scenes from: kit-made polygon
// primitives of n points (three floats each) with their bound, a view of
// square pixels and a perspective camera looking at a point.
#pragma once

#include <cstdint>
#include <cstring>

#include "kit/core/render/camera.h"

#include "kit/core/prims/polygon.h"
#include "kit/core/prims/primitives.h"
#include "kit/core/render/renderer.h"

// A polygon primitive of the points with the attribute index; the caller
// holds it (or hands it to a renderer).
inline int32_t benchPolygon(VlContext* ctx, const float* xyz, int32_t n, int16_t attribute, VlPrim** out)
{
    *out = nullptr;
    const uint16_t shape[2] = {static_cast<uint16_t>(n), 3};
    void* data = nullptr;
    int32_t status = primNewData(ctx, kClassPolygon, const_cast<uint16_t*>(shape), &data);
    if (status != 0)
        return status;
    auto* pd = static_cast<VlPolyData*>(data);
    for (int32_t i = 0; i < 3 * n; ++i)
        pd->vertices[i] = xyz[i];
    pd->format = 0;
    pd->attribute = attribute;
    if ((status = primCreate(ctx, out, data, kClassPolygon)) != 0) {
        classFreeData(ctx, kClassPolygon, data);
        return status;
    }
    (*out)->flags |= kPrimKitMade;
    return 0;
}

// The same polygon added to the renderer with the box around its points.
inline int32_t benchAddPolygon(VlContext* ctx, VlRenderer* r, const float* xyz, int32_t n, int16_t attribute)
{
    VlPrim* p = nullptr;
    int32_t status = benchPolygon(ctx, xyz, n, attribute, &p);
    if (status != 0)
        return status;
    float box[6] = {xyz[0], xyz[1], xyz[2], xyz[0], xyz[1], xyz[2]};
    for (int32_t i = 3; i < 3 * n; ++i) {
        const int32_t k = i % 3;
        box[k] = xyz[i] < box[k] ? xyz[i] : box[k];
        box[3 + k] = xyz[i] > box[3 + k] ? xyz[i] : box[3 + k];
    }
    return r->addPrim(r, p, box);
}

// A view of width x height square pixels, anti-aliasing mode 1, writing
// into *row.
inline VlRenderView benchView(int32_t width, int32_t height, uint8_t** row)
{
    VlRenderView view{};
    view.width = static_cast<uint16_t>(width);
    view.height = static_cast<uint16_t>(height);
    view.pixelWidth = static_cast<float>(width) / static_cast<float>(height);
    view.pixelHeight = 1.0f;
    view.aaMode = 1;
    view.rtLevel = 1;
    view.rowBuffer = row;
    return view;
}

// The default camera moved to eye, looking at target with y up, seeing from
// 1 to 100 units; the caller destroys it.
inline VlCamera* benchCamera(const float eye[3], const float target[3])
{
    VlCamera* camera = newDefaultCamera();
    const float up[3] = {0, 1, 0};
    std::memcpy(camera->eye, eye, 3 * sizeof(float));
    std::memcpy(camera->second, target, 3 * sizeof(float));
    std::memcpy(camera->up, up, sizeof up);
    camera->flags = 0;
    camera->nearDist = 1.0f;
    camera->farDist = 100.0f;
    return camera;
}
