// Rays per second of a ray-traced scene (the scan-line renderer with option
// flags 16 | 8) by kind, at ray-tree depths 1 to 4: a mirror, a glass and a
// matt sphere and a box on a half-reflecting floor under a spot, an
// infinite and a local light that cast shadow rays. The eye rays come from
// the scan; the rays counted are the secondary ones. Prints one line per
// depth, after the time of the same render without rays.
//
//   kit_ray_bench [WIDTH HEIGHT]     (1920 1080 by default)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/kit/bench_scene.h"
#include "kit/core/prims/polygon.h"
#include "kit/core/prims/primitives.h"
#include "kit/core/prims/sphere.h"
#include "kit/core/render/camera.h"
#include "kit/core/render/combine.h"
#include "kit/core/render/renderer.h"
#include "kit/core/render/renderers.h"
#include "kit/core/system/status.h"
#include "kit/tables/context.h"

namespace {

// Takes the finished lines and drops them, so that no output cost enters the timing.
int32_t onLines(VlRenderView*, int32_t, int32_t) { return 0; }

int32_t addPolygon(VlContext* ctx, VlRenderer* r, const std::vector<float>& xyz, int16_t attribute)
{
    // Three floats make a vertex: a box face of 12 floats goes in as 4 vertices.
    return benchAddPolygon(ctx, r, xyz.data(), static_cast<int32_t>(xyz.size() / 3), attribute);
}

int32_t addSphere(VlContext* ctx, VlRenderer* r, float x, float y, float z, float radius, int16_t attribute)
{
    void* data = nullptr;
    int32_t status = primNewData(ctx, kClassSphere, nullptr, &data);
    if (status != 0)
        return status;
    auto* sd = static_cast<VlSphereData*>(data);
    sd->centre[0] = x, sd->centre[1] = y, sd->centre[2] = z;
    sd->radius = radius;
    sd->pole[0] = 0, sd->pole[1] = 1, sd->pole[2] = 0;
    sd->seam[0] = 1, sd->seam[1] = 0, sd->seam[2] = 0;
    sd->attribute = attribute;
    sd->tessellation = 24;
    sd->expandFlags = kSphereNormals;
    VlPrim* p = nullptr;
    // Until the primitive exists the sphere data belongs to this function, so a failed creation
    // must free it here. After success it goes with the primitive and must not be freed
    // separately.
    if ((status = primCreate(ctx, &p, data, kClassSphere)) != 0) {
        classFreeData(ctx, kClassSphere, data);
        return status;
    }
    p->flags |= kPrimKitMade;
    // The bounds are the low corner, then the high one. The mirror sphere at (-2.5, 1.5, 1) with
    // radius 1.5 gives (-4, 0, -0.5) to (-1, 3, 2.5).
    float box[6] = {x - radius, y - radius, z - radius, x + radius, y + radius, z + radius};
    return r->addPrim(r, p, box);
}

// The six outward faces of an axis-aligned box.
int32_t addBox(VlContext* ctx, VlRenderer* r, const float lo[3], const float hi[3], int16_t attribute)
{
    const float x0 = lo[0], y0 = lo[1], z0 = lo[2], x1 = hi[0], y1 = hi[1], z1 = hi[2];
    // Each face lists its corners so that the right-hand rule gives the outward normal. On the -z
    // face the first two edges run along +y and +x, whose cross product is -z. A new face must
    // keep to this order.
    const std::vector<std::vector<float>> faces = {
        {x0, y0, z0, x0, y1, z0, x1, y1, z0, x1, y0, z0},  // -z
        {x0, y0, z1, x1, y0, z1, x1, y1, z1, x0, y1, z1},  // +z
        {x0, y0, z0, x0, y0, z1, x0, y1, z1, x0, y1, z0},  // -x
        {x1, y0, z0, x1, y1, z0, x1, y1, z1, x1, y0, z1},  // +x
        {x0, y0, z0, x1, y0, z0, x1, y0, z1, x0, y0, z1},  // -y
        {x0, y1, z0, x0, y1, z1, x1, y1, z1, x1, y1, z0},  // +y
    };
    for (const std::vector<float>& f : faces)
        if (int32_t status = addPolygon(ctx, r, f, attribute))
            return status;
    return 0;
}

// The time and the ray counts mean something only when status is 0. The counts are indexed by ray
// kind, in the order of the render context's own counters.
struct Figures {
    int32_t status = 0;
    double seconds = 0;
    int64_t rays[kRayCountKinds] = {};
};

// Depth 0: the same scene without rays (option flags 0), the scan's share.
Figures renderAt(int32_t width, int32_t height, int32_t depth)
{
    Figures f;
    VlContext* ctx = nullptr;
    if ((f.status = createKitContext(&ctx)) != 0)
        return f;
    // The view receives the address of rowAddress, not the buffer itself, so both locals have to
    // live until the renderer is released.
    std::vector<uint8_t> row(static_cast<size_t>(width) * 4, 0);
    uint8_t* rowAddress = row.data();
    VlRenderView view = benchView(width, height, &rowAddress);
    const float eye[3] = {0, 4, -12}, target[3] = {0, 1, 0};
    VlCamera* camera = benchCamera(eye, target);
    // The value 24 is flags 16 and 8 together; depth 2 gives "flags=24 rayTreeDepth=2".
    const std::string options = depth > 0 ? "flags=24 rayTreeDepth=" + std::to_string(depth) : "";
    VlRenderer* r = nullptr;
    f.status = renderStart(ctx, kRenderScanLine, &r, nullptr, &view, camera, nullptr, options.c_str());
    // The camera is done with once the renderer has started, and is destroyed before the status is
    // tested so that the failure path covers it too.
    destroyCamera(camera);
    if (f.status != 0) {
        destroyKitContext(ctx);
        return f;
    }
    // This reference keeps the renderer alive past the render, until its counters have been read.
    vlRef(r);
    setOutputCallbacks(r, nullptr, onLines, nullptr);
    setCombineFunctions(r, combineOver, combineOver);
    // The position in this list is the attribute number given to the shapes below: 0 the floor, 1
    // the mirror, 2 the glass, 3 the matt sphere and the box. Reordering it changes which shape
    // gets which surface.
    const char* surfaces[] = {
        "ADS ambColor=0.7,0.7,0.7 diffColor=0.7,0.7,0.7 specColor=0,0,0 shininess=0 reflBlend=0.3",
        "ADS ambColor=0.1,0.1,0.1 diffColor=0.2,0.2,0.2 specColor=1,1,1 shininess=0.3 reflBlend=0.8",
        "ADS ambColor=0,0,0 diffColor=0.1,0.1,0.1 specColor=1,1,1 shininess=0.3 transparency=0.9 transBlend=1 "
        "ior=0.67",
        "diffuse color=0.8,0.3,0.2,1",
    };
    const char* lights[] = {
        "ambient color=0.1,0.1,0.1",
        "spot position=0,10,-2 direction=0,-1,0.2 color=1,1,1 inner=40 outer=50 flags=32",
        "infinite direction=-0.3,1,-0.5 color=0.5,0.5,0.5 flags=32",
        "local position=5,6,-5 color=0.6,0.6,0.6 falloff=1,0,0 flags=32",
    };
    // From here each step runs only if those before it succeeded. The first failure keeps its
    // status and falls through to the common clean-up at the end.
    f.status = r->setAttrProcs(r, surfaces, 4, nullptr, 0);
    if (f.status == 0)
        f.status = r->setLightProcs(r, lights, 4, nullptr, 0);
    const float lo[3] = {2.0f, 0.0f, 1.0f}, hi[3] = {4.0f, 2.0f, 3.0f};
    if (f.status == 0)
        f.status = addPolygon(ctx, r, {-20, 0, -20, -20, 0, 20, 20, 0, 20, 20, 0, -20}, 0);
    if (f.status == 0)
        f.status = addSphere(ctx, r, -2.5f, 1.5f, 1.0f, 1.5f, 1);
    if (f.status == 0)
        f.status = addSphere(ctx, r, 0.5f, 1.2f, -1.5f, 1.2f, 2);
    if (f.status == 0)
        f.status = addSphere(ctx, r, -0.5f, 1.0f, 4.0f, 1.0f, 3);
    if (f.status == 0)
        f.status = addBox(ctx, r, lo, hi, 3);
    // The clock starts after the scene is built, so only the render itself is timed.
    const auto t0 = std::chrono::steady_clock::now();
    if (f.status == 0)
        f.status = beginRenderCommon(r, nullptr);
    f.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // The counters live in the renderer, so they are copied before it is released. The copy takes
    // its size from f.rays, so both arrays must keep the same element type and length.
    std::memcpy(f.rays, r->rc.raysCast, sizeof f.rays);
    vlRelease(r);
    destroyKitContext(ctx);
    return f;
}

// The quickest of three renders: the machine's other work only slows one.
Figures bestOf3(int32_t width, int32_t height, int32_t depth)
{
    Figures best = renderAt(width, height, depth);
    // A failed render replaces the best whatever its time and ends the loop, so an error is never
    // hidden by an earlier good run. Times of 0.50, 0.42 and 0.47 s give the second render, with
    // its own ray counts.
    for (int i = 0; i < 2 && best.status == 0; ++i) {
        const Figures f = renderAt(width, height, depth);
        if (f.status != 0 || f.seconds < best.seconds)
            best = f;
    }
    return best;
}

bool failed(const Figures& f)
{
    if (f.status == 0)
        return false;
    std::fprintf(stderr, "render failed: 0x%x\n", static_cast<unsigned>(f.status));
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    int32_t width = 1920, height = 1080;
    // Both sizes or neither: a single argument falls through to the usage text. Text that is not a
    // number becomes 0 in atoi and is refused by the lower bound.
    if (argc == 3) {
        width = std::atoi(argv[1]);
        height = std::atoi(argv[2]);
    }
    if ((argc != 1 && argc != 3) || width < 1 || height < 1 || width > 8192 || height > 8192) {
        std::fprintf(stderr, "usage: kit_ray_bench [WIDTH HEIGHT]\n");
        return 2;
    }
    std::printf("%dx%d, flags 16|8, three shadow-ray lights\n", width, height);
    renderAt(width, height, 1);  // warms the allocator's pools and the caches
    // The baseline for the last column: its time is subtracted from that of each depth to leave
    // the cost of the rays.
    const Figures scan = bestOf3(width, height, 0);
    if (failed(scan))
        return 1;
    std::printf("without rays: %.3f s\n", scan.seconds);
    std::printf("depth  seconds  reflection rays (/s)    refraction rays (/s)    shadow rays (/s)        "
                "all rays/s (beyond the render without rays)\n");
    for (int32_t depth = 1; depth <= 4; ++depth) {
        const Figures f = bestOf3(width, height, depth);
        if (failed(f))
            return 1;
        int64_t all = 0;
        std::printf("%5d  %7.3f", depth, f.seconds);
        // The kinds print in array order, so the column headings above must follow the order of
        // the counters. 3,000,000 rays in 1.5 s print as 2M.
        for (int64_t n : f.rays) {
            all += n;
            std::printf("  %9lld (%9.3gM)", static_cast<long long>(n), n / f.seconds / 1e6);
        }
        // With 6 million rays in 1.5 s and a scan of 0.5 s, the first figure is 4M rays a second
        // and the one in brackets 6M, over the extra second alone.
        std::printf("  %9.3gM (%.3gM)\n", all / f.seconds / 1e6, all / (f.seconds - scan.seconds) / 1e6);
    }
    return 0;
}
