// Whole renders through the kit's application interface: polygons under
// unlit surfaces through a parallel camera that maps world x and y one to one
// onto a sample grid, so that every expected pixel can be computed from the
// geometry.
#pragma once

#include <algorithm>
#include <vector>

#include "kit/core/prims/polygon.h"
#include "kit/core/prims/primitives.h"
#include "kit/core/render/combine.h"
#include "kit/core/scan_fixture.h"

struct SceneWorld : ScanWorld {
    VlCamera* camera = nullptr;
    int32_t gridW = 0, gridH = 0;  // the sample grid the camera maps the world onto

    void TearDown() override
    {
        if (camera != nullptr)
            destroyCamera(camera);
        ScanWorld::TearDown();
    }
    // A renderer on a width x height view in the mode, with the surfaces as
    // its attribute list. Its parallel camera looks along +z with square
    // sample cells and spans the grid's shorter side in as many world units
    // as the grid has samples: sample x = world x + gridW / 2, sample y =
    // world y + gridH / 2 (row 0 at the bottom). The grid is the view itself
    // unless given: a mode 1 render of a gw x gh view then samples the same
    // points as a render whose sample grid is gw x gh.
    int32_t open(int32_t width, int32_t height, int16_t mode, std::vector<const char*> surfaces,
                 const char* options = nullptr, int32_t gw = 0, int32_t gh = 0)
    {
        gridW = gw > 0 ? gw : width;
        gridH = gh > 0 ? gh : height;
        if (camera == nullptr)
            camera = newDefaultCamera();
        camera->kind = 1;
        camera->viewWidth = static_cast<float>(std::min(gridW, gridH));
        view.pixelWidth = gridW >= gridH ? static_cast<float>(gridW) / static_cast<float>(gridH) : 1.0f;
        view.pixelHeight = gridW >= gridH ? 1.0f : static_cast<float>(gridH) / static_cast<float>(gridW);
        camera->eye[2] = -1000.0f;
        camera->nearDist = 1.0f;
        camera->farDist = 5000.0f;
        int32_t status = start(width, height, mode, options, camera);
        if (status != 0)
            return status;
        setCombineFunctions(renderer, combineOver, combineOver);
        return renderer->setAttrProcs(renderer, surfaces.data(), static_cast<int32_t>(surfaces.size()), nullptr, 0);
    }
    // A polygon in sample coordinates (x, y) at depth z, with extra floats per
    // vertex after the position as the format says, and the polygon flags.
    void polygon(const std::vector<float>& xyz, int32_t floats, uint16_t format, int16_t attribute,
                 uint32_t polyFlags = 0)
    {
        const uint16_t shape[2] = {static_cast<uint16_t>(xyz.size() / floats), static_cast<uint16_t>(floats)};
        void* data = nullptr;
        ASSERT_EQ(primNewData(ctx, kClassPolygon, const_cast<uint16_t*>(shape), &data), 0);
        auto* pd = static_cast<VlPolyData*>(data);
        float box[6] = {1e30f, 1e30f, 1e30f, -1e30f, -1e30f, -1e30f};
        for (size_t v = 0; v < xyz.size() / floats; ++v) {
            for (int32_t k = 0; k < floats; ++k) {
                float value = xyz[v * floats + k];
                if (k == 0)
                    value -= static_cast<float>(gridW) * 0.5f;
                if (k == 1)
                    value -= static_cast<float>(gridH) * 0.5f;
                pd->vertices[v * floats + k] = value;
                if (k < 3)
                    box[k] = std::min(box[k], value), box[3 + k] = std::max(box[3 + k], value);
            }
        }
        pd->format = static_cast<int16_t>(format);
        pd->attribute = attribute;
        pd->flags = polyFlags;
        VlPrim* p = nullptr;
        ASSERT_EQ(primCreate(ctx, &p, data, kClassPolygon), 0);
        p->flags |= kPrimKitMade;
        ASSERT_EQ(renderer->addPrim(renderer, p, box), 0);
    }
    void square(float x0, float y0, float x1, float y1, float z, int16_t attribute, uint32_t polyFlags = 0)
    {
        polygon({x0, y0, z, x1, y0, z, x1, y1, z, x0, y1, z}, 3, 0, attribute, polyFlags);
    }
    // Pixel (column, output row from the top) of the delivered image.
    const uint8_t* at(const std::vector<uint8_t>& img, int32_t x, int32_t k) const
    {
        return &img[(static_cast<size_t>(k) * view.width + x) * 4];
    }
};
