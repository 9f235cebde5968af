// A scan-line renderer on a small view for the scan-loop, run-builder and
// scene tests: the kit context, the view record with its row buffer, and
// output callbacks that record every delivered row.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kit/core/render/camera.h"
#include "kit/core/render/renderer.h"
#include "kit/core/scan/skeleton.h"
#include "kit/core/system/status.h"
#include "kit/tables/context.h"

struct ScanWorld : ::testing::Test {
    struct Delivery {
        int32_t done, total, sampleRow;
        std::vector<uint8_t> pixels;
    };

    VlContext* ctx = nullptr;
    VlRenderView view{};
    std::vector<uint8_t> row;
    uint8_t* rowAddress = nullptr;
    VlRenderer* renderer = nullptr;
    std::vector<Delivery> deliveries;
    int32_t linesAnswer = 0;
    int32_t beginAnswer = 0;
    int32_t begins = 0, ends = 0;

    static ScanWorld*& current()
    {
        static ScanWorld* w = nullptr;
        return w;
    }

    void SetUp() override
    {
        ASSERT_EQ(createKitContext(&ctx), 0);
        current() = this;
        view.pixelWidth = view.pixelHeight = 1.0f;
        view.aaMode = 1;
        view.rtLevel = 1;
        view.rowBuffer = &rowAddress;
    }
    void TearDown() override
    {
        release();
        destroyKitContext(ctx);
        current() = nullptr;
    }
    void release()
    {
        if (renderer != nullptr) {
            vlRef(renderer);
            vlRelease(renderer);
        }
        renderer = nullptr;
    }

    static int32_t onBegin(VlRenderView*)
    {
        ++current()->begins;
        return current()->beginAnswer;
    }
    // Keeps the finished row and clears the buffer for the next one, as an
    // application must (pixels without a surface keep what the buffer held).
    static int32_t onLines(VlRenderView*, int32_t done, int32_t total)
    {
        ScanWorld* w = current();
        w->deliveries.push_back({done, total, w->renderer->skeleton->row, w->row});
        std::fill(w->row.begin(), w->row.end(), 0);
        return w->linesAnswer;
    }
    static int32_t onEnd(VlRenderView*)
    {
        ++current()->ends;
        return 0;
    }

    // Starts a scan-line renderer on a width x height view in the mode.
    int32_t start(int32_t width, int32_t height, int16_t mode, const char* options = nullptr,
                  VlCamera* camera = nullptr)
    {
        release();
        view.width = static_cast<uint16_t>(width);
        view.height = static_cast<uint16_t>(height);
        view.aaMode = mode;
        row.assign(static_cast<size_t>(width) * 4, 0);
        rowAddress = row.data();
        int32_t status = renderStart(ctx, kRenderScanLine, &renderer, nullptr, &view, camera, nullptr, options);
        if (status == 0)
            setOutputCallbacks(renderer, onBegin, onLines, onEnd);
        return status;
    }

    int32_t render()
    {
        deliveries.clear();
        return beginRenderCommon(renderer, nullptr);
    }

    // The delivered output rows as one image, top row first (rows not
    // delivered stay empty).
    std::vector<uint8_t> image() const
    {
        std::vector<uint8_t> out(static_cast<size_t>(view.width) * view.height * 4, 0);
        for (const Delivery& d : deliveries) {
            const int32_t k = d.done - 1;
            if (k >= 0 && k < view.height)
                std::memcpy(&out[static_cast<size_t>(k) * view.width * 4], d.pixels.data(), d.pixels.size());
        }
        return out;
    }
};
