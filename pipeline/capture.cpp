// The capture's state, its scratch buffers and the face normal.
#include "pipeline/capture.h"

#include <cmath>
#include <cstring>

#include "drawingdata/renderdata.h"
#include "shell/memory.h"
#include "shell/msgprint.h"

namespace {

CaptureState state{};

// Three points of a face count as distinct when they differ by this much
// in some coordinate.
constexpr double distinctPoint = 1e-6;
// Normal components below this are taken as zero.
constexpr double tinyComponent = 1e-30;

bool distinct(const double* a, const double* b)
{
    return std::fabs(a[0] - b[0]) >= distinctPoint || std::fabs(a[1] - b[1]) >= distinctPoint ||
           std::fabs(a[2] - b[2]) >= distinctPoint;
}

// Grows a buffer to bytes; false after 66/22.
bool grow(void** buffer, std::size_t* capacity, std::size_t want, std::size_t bytes)
{
    if (*buffer != nullptr && *capacity >= want)
        return true;
    rendFreeNull(buffer);
    *capacity = 0;
    const bool before = mayFail();
    setMayFail(true);
    *buffer = rendMalloc(bytes);
    setMayFail(before);
    if (*buffer == nullptr) {
        msgPrint(66, 22);
        return false;
    }
    *capacity = want;
    return true;
}

}  // namespace

CaptureState& capture() { return state; }

bool captureKitMode() { return state.mode == captureScanLine || state.mode == captureRayTracer; }

bool facetScratchReserve(std::size_t n)
{
    return grow(reinterpret_cast<void**>(&state.facet), &state.facetCapacity, n, facetBytes(n));
}

bool normalScratchReserve(std::size_t n)
{
    return grow(reinterpret_cast<void**>(&state.normals), &state.normalsCapacity, n, normalsBytes(n));
}

// A new run starts with nothing held: what an earlier run left is let go
// here rather than forgotten, so that nothing leaks.
void facetScratchForget() { facetScratchFree(); }

void facetScratchFree()
{
    rendFreeNull(&state.facet);
    rendFreeNull(&state.normals);
    state.facetCapacity = 0;
    state.normalsCapacity = 0;
}

FacetRecord* copyPolygonRecord(const FacetRecord* facet)
{
    if (facet == nullptr)
        return nullptr;
    std::size_t n = facetBytes(static_cast<std::size_t>(facet->vertexCount > 0 ? facet->vertexCount : 0));
    auto* copy = static_cast<FacetRecord*>(rendMalloc(n));
    std::memcpy(copy, facet, n);
    return copy;
}

NormalsRecord* copyNormalRecord(const NormalsRecord* normals)
{
    if (normals == nullptr)
        return nullptr;
    std::size_t n = normalsBytes(static_cast<std::size_t>(normals->count > 0 ? normals->count : 0));
    auto* copy = static_cast<NormalsRecord*>(rendMalloc(n));
    std::memcpy(copy, normals, n);
    return copy;
}

double smoothingCosine() { return std::cos(drawingData.prefs.smoothingAngle * M_PI / 180.0); }

void faceNormal(const double* vertices, const std::int32_t* indices, int count, double out[3])
{
    out[0] = out[1] = out[2] = 0.0;
    // Three pairwise distinct points, scanning in order.
    int a = -1, b = -1;
    bool flat = true;
    for (int i = 0; i < count && flat; ++i) {
        const double* p = vertices + 3 * static_cast<std::size_t>(indices[i]);
        if (a < 0)
            a = i;
        else if (b < 0) {
            if (distinct(p, vertices + 3 * static_cast<std::size_t>(indices[a])))
                b = i;
        } else if (distinct(p, vertices + 3 * static_cast<std::size_t>(indices[a])) &&
                   distinct(p, vertices + 3 * static_cast<std::size_t>(indices[b])))
            flat = false;
    }
    if (flat)
        return;
    double sum[3] = {0.0, 0.0, 0.0};
    for (int i = 0; i < count; ++i) {
        const double* p = vertices + 3 * static_cast<std::size_t>(indices[i]);
        const double* q = vertices + 3 * static_cast<std::size_t>(indices[(i + 1) % count]);
        for (int c = 0; c < 3; ++c) {
            int bc = (c + 1) % 3, ac = (c + 2) % 3;
            sum[c] += (p[ac] + q[ac]) * (p[bc] - q[bc]);
        }
    }
    double length = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
    for (int c = 0; c < 3; ++c) {
        out[c] = length > 0.0 ? sum[c] / length : 0.0;
        if (std::fabs(out[c]) < tinyComponent)
            out[c] = 0.0;
    }
}
