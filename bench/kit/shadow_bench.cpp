// What shadows cost: the shadow-volume build of a bumpy grid of about 10k
// and 100k triangles under an infinite light (caps, the edge table alone,
// the sides that include it, the near-plane polygons and the positions-only
// lists), the depth renderer's pass of one spot-light view at 256 x 256 and
// 1024 x 1024 over the same two grids (beside the pass of a light that asks
// for no map), and the map look-ups: one look-up alone, and in a 1920 x 1080
// render lit by the mapped spot against the same render without its map.
// Each figure is the quickest of three runs.
//
//   kit_shadow_bench
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench/kit/bench_scene.h"
#include "kit/core/prims/composites.h"
#include "kit/core/prims/instance.h"
#include "kit/core/prims/poly_list.h"
#include "kit/core/prims/polygon.h"
#include "kit/core/prims/primitives.h"
#include "kit/core/render/camera.h"
#include "kit/core/render/combine.h"
#include "kit/core/render/renderer.h"
#include "kit/core/render/renderers.h"
#include "kit/core/scan/shadow_edges.h"
#include "kit/core/scan/shadow_volumes.h"
#include "kit/core/system/matrix.h"
#include "kit/core/system/status.h"
#include "kit/procs/light_list.h"
#include "kit/procs/light_shadow.h"
#include "kit/procs/proc.h"
#include "kit/procs/proc_list.h"
#include "kit/tables/context.h"
#include "kit/tables/table.h"
#include "kit/tables/table_cache.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// The quickest of three runs of a step: the machine's other work only
// slows one.
double quickest(const std::function<double()>& run)
{
    // The step reads the clock itself and returns its seconds, so it can prepare and release
    // things outside the timed part.
    double best = run();
    for (int i = 0; i < 2; ++i)
        best = std::fmin(best, run());
    return best;
}

// Turns a status into a bool, so that steps chain as ok = ok && check(call): once ok is false, the
// call on the right is not made at all.
bool check(int32_t status, const char* what)
{
    if (status == 0)
        return true;
    std::fprintf(stderr, "%s failed: 0x%x\n", what, static_cast<unsigned>(status));
    return false;
}

// A grid of cells x cells squares, two triangles each, over [-half, half]^2
// in the first two coordinates given, with the bumps of height in the
// third: nine floats a triangle, (a, b, height) laid out by place.
std::vector<float> bumpyGrid(int32_t cells, float half, float height,
                             const std::function<void(float a, float b, float h, float* xyz)>& place)
{
    std::vector<float> tris;
    // Each cell gives 2 triangles of 9 floats, hence 18.
    tris.reserve(static_cast<size_t>(cells) * cells * 18);
    auto vertex = [&](int32_t i, int32_t j) {
        // Maps 0 to -half and cells to +half. A corner is worked out from its indices alone, so
        // neighbouring triangles get exactly the same floats for the corners they share and the
        // mesh has no cracks.
        const float a = -half + 2 * half * static_cast<float>(i) / static_cast<float>(cells);
        const float b = -half + 2 * half * static_cast<float>(j) / static_cast<float>(cells);
        float xyz[3];
        place(a, b, height * std::sin(1.1f * a) * std::cos(0.9f * b), xyz);
        tris.insert(tris.end(), xyz, xyz + 3);
    };
    for (int32_t i = 0; i < cells; ++i)
        for (int32_t j = 0; j < cells; ++j) {
            // Both triangles share the diagonal from (i, j) to (i + 1, j + 1) and wind the same
            // way round.
            vertex(i, j), vertex(i + 1, j), vertex(i + 1, j + 1);
            vertex(i, j), vertex(i + 1, j + 1), vertex(i, j + 1);
        }
    return tris;
}

// The grid cells of about n triangles.
int32_t cellsFor(int32_t n) { return static_cast<int32_t>(std::lround(std::sqrt(n / 2.0))); }

// ---- The shadow-volume build ---------------------------------------------------------

struct VolumeFigures {
    // The count actually built, which differs from the one asked for because the grid is square:
    // 10000 gives 71 cells a side and 10082 triangles, 100000 gives 224 cells and 100352.
    int32_t triangles = 0;
    double caps = 0, edgeTable = 0, sides = 0, nearPlane = 0, lists = 0;
    int32_t capCount = 0, sideCount = 0;
    // The edge table is left out because the time of the sides already includes building it;
    // adding both would count it twice.
    double whole() const { return caps + sides + nearPlane + lists; }
};

// The grid in camera space (the camera at the origin looking along +z),
// prepared with identity matrices, and each step of the build timed.
bool volumeBuild(int32_t n, VolumeFigures* f)
{
    VlContext* ctx = nullptr;
    if (!check(createKitContext(&ctx), "kit context"))
        return false;
    // No render is started on this renderer, only the build steps are called, so the row can stay
    // a null pointer.
    uint8_t* row = nullptr;
    VlRenderView view = benchView(1920, 1080, &row);
    VlCamera* camera = newDefaultCamera();
    camera->eye[2] = 0;
    camera->nearDist = 1;
    camera->farDist = 1000;
    VlRenderer* r = nullptr;
    bool ok = check(renderStart(ctx, kRenderScanLine, &r, nullptr, &view, nullptr, nullptr, "flags=2"), "renderer");
    if (ok)
        ok = check(setCamera(r, camera), "camera");
    // Reached on failure as well, so the camera is destroyed exactly once.
    destroyCamera(camera);
    // The objects this function holds a reference to, released together at the end whichever step
    // failed.
    std::vector<VlObject*> held;
    auto listOf = [&](const char* descriptor) {
        char* copy = newProcDesc(descriptor);
        ProcList* l = newProcListFromDescs(&copy, 1, nullptr, 0);
        vlRef(l);
        held.push_back(l);
        uint32_t mask;
        ProcInstance* p;
        // The look-up is made for its effect on the list: the mask and the instance it returns are
        // dropped, and the instance in entry 0 is read below to fill the light entry.
        getProcByIdx(l, &r->rc, 0, 0, &mask, &p);
        return l;
    };
    KitVector<VlPrim*> collection;
    LightList* lights = nullptr;
    ProcList* attrs = nullptr;
    if (ok) {
        attrs = listOf("flat");
        ProcList* lightProcs = listOf("infinite direction=0.6,0.4,-1 flags=1");
        lights = newLightList(1);
        vlRef(lights);
        held.push_back(lights);
        ok = check(fillLightEntry(r, r->rootState, lightProcs->entries[0].instance, lights), "light");
    }
    // The sheet faces the camera at z between 97 and 103, well within the near and far distances
    // of 1 and 1000.
    const std::vector<float> tris = bumpyGrid(
        cellsFor(n), 40, 3, [](float a, float b, float h, float* xyz) { xyz[0] = a, xyz[1] = b, xyz[2] = 100 + h; });
    f->triangles = static_cast<int32_t>(tris.size() / 9);
    // The grid is already in camera space, so the polygons are prepared with a transform that
    // leaves them as they are.
    VlXformPair identity;
    identity.flags = kXformIdentity;
    identityMatrix(&identity.point);
    identityMatrix(&identity.normal);
    for (size_t t = 0; ok && t < tris.size(); t += 9) {
        VlPrim* p = nullptr;
        ok = check(benchPolygon(ctx, &tris[t], 3, 0, &p), "polygon");
        if (!ok)
            break;
        // The error shader is shared by the whole grid, and each polygon takes its own reference
        // to it.
        vlRef(r->errorShader);
        p->surface = r->errorShader;  // two-sided, no variables
        p->mask = 0;
        // The collection's reference is taken before the preparation, so a polygon whose
        // preparation fails is still released by the loop at the end.
        vlRef(p);
        collection.push_back(p);
        ok = check(primPrepare(r, p, &identity), "preparation");
    }
    VlShdrContext* sc = ok ? r->rc.shading : nullptr;
    const double L = 64000, h = 1;
    ProcList* shadowProcs = nullptr;
    VlPrim* caps = nullptr;
    // Clears the pointer after the release and passes over null, so it can be called before each
    // run and again in the clean-up without releasing anything twice.
    auto release = [](auto*& o) {
        if (o != nullptr)
            vlRelease(o);
        o = nullptr;
    };
    if (ok)
        f->caps = quickest([&] {
            // The results of the previous run go before the clock starts. Those of the last run
            // are kept, because each later step works from these caps and most also need the
            // shadow procs.
            release(shadowProcs), release(caps);
            const auto t0 = Clock::now();
            ok = ok && check(VfShdCapPL(r, sc, collection, lights, attrs, &shadowProcs, &caps), "caps");
            return seconds(t0);
        });
    // Success without caps also ends the build here, since there is nothing for the later steps to
    // extend or clip.
    ok = ok && caps != nullptr;
    if (ok) {
        f->capCount = static_cast<VlPolyList*>(static_cast<VlOldIntfData*>(caps->data)->value)->polyCount;
        f->edgeTable = quickest([&] {
            // The table is made before the clock starts and destroyed after the time has been
            // read, so only the filling is measured.
            ShdEdgeTable table;
            const auto t0 = Clock::now();
            ok = ok && check(shdFillEdgeTable(r, caps, &table), "edge table");
            return seconds(t0);
        });
    }
    VlPrim* sides = nullptr;
    if (ok)
        f->sides = quickest([&] {
            // As with the caps, the last run's sides are kept, for the count and for the
            // positions-only lists.
            release(sides);
            const auto t0 = Clock::now();
            ok = ok && check(VfShdVolPL(r, sc, caps, lights, shadowProcs, L, &sides), "sides");
            return seconds(t0);
        });
    // A successful build may leave no sides; the count then stays 0.
    if (ok && sides != nullptr)
        f->sideCount = static_cast<VlPolyList*>(static_cast<VlOldIntfData*>(sides->data)->value)->polyCount;
    if (ok)
        f->nearPlane = quickest([&] {
            VlPrim* nearPolys = nullptr;
            const auto t0 = Clock::now();
            ok = ok && check(VfShdClpPL(r, sc, caps, lights, shadowProcs, h, L, &nearPolys), "near plane");
            // The time is read before the polygons are released, to keep the release out of the
            // figure.
            const double s = seconds(t0);
            release(nearPolys);
            return s;
        });
    if (ok)
        f->lists = quickest([&] {
            double s = 0;
            // The figure is the sum of two conversions, one for the caps and one for the sides.
            // The clock restarts for each, so the releases between them are not counted, and a
            // missing sides list is passed over.
            for (VlPrim* list : {caps, sides}) {
                if (list == nullptr)
                    continue;
                VlPolyList* out = nullptr;
                ProcList* outProcs = nullptr;
                const auto t0 = Clock::now();
                ok = ok && check(VfShdDirPL(list, shadowProcs, &out, &outProcs, 1), "positions-only list");
                s += seconds(t0);
                release(out), release(outProcs);
            }
            return s;
        });
    // The clean-up also serves failed builds: the built lists go first, then the polygons and the
    // held objects, then the renderer, and the context last.
    release(sides), release(caps), release(shadowProcs);
    for (VlPrim* p : collection)
        vlRelease(p);
    for (VlObject* o : held)
        vlRelease(o);
    // The renderer is null if it never started. No reference was taken above, so one is taken here
    // for the release to drop.
    if (r != nullptr) {
        vlRef(r);
        vlRelease(r);
    }
    destroyKitContext(ctx);
    return ok;
}

// ---- The depth pass and the look-ups -----------------------------------------------------

const char* const kSurface = "ADS ambColor=0.2,0.2,0.2 diffColor=0.7,0.7,0.7 specColor=0,0,0 shininess=0";
// The light stores its map in the cache under this name and maps() looks it up by the same one, so
// both must use this constant.
constexpr const char* kMapName = "kit_shadow_bench_map";

// The spot over the grid: with a map of res x res samples (res 0: none).
std::string spotLight(int32_t res)
{
    // The two forms of the light differ only in the map options, so the difference between a
    // render with res 1024 and one with res 0 is the cost of the map.
    std::string s = "spot position=6,12,-4 direction=-0.45,-0.9,0.3 color=1,1,1 inner=100 outer=120";
    if (res > 0)
        s += " flags=10 minBias=0.02 maxBias=0.04 sMapName=" + std::string(kMapName) + " xRes=" + std::to_string(res) +
             " yRes=" + std::to_string(res);
    return s;
}

// The samples the spot lights in a render, counted on its execute slot.
int64_t gSpotSamples = 0;
// The light's own execute function, saved when countingExecute takes its slot. There is one saved
// function and one counter for the whole program, so only one counted render may run at a time.
ProcExecuteFn gSpotExecute = nullptr;
int32_t countingExecute(ProcInstance* p, VlShdrContext* sc, void* out, int32_t count)
{
    // Adds the size of the batch, not 1, and passes the call on unchanged. The wrapper is in place
    // with and without the map, so its small cost cancels out when the two times are subtracted.
    gSpotSamples += count;
    return gSpotExecute(p, sc, out, count);
}

struct Render {
    int32_t status = 0;
    double seconds = 0;
    int64_t spotSamples = 0;
};

// One render of the world grid by the renderer of the kind: the depth pass
// into the cache, or the scan-line render at 1920 x 1080 (options "flags=1"
// with a map). Only the render itself is timed.
Render renderGrid(VlContext* ctx, TableCache* cache, const std::vector<float>& tris, int32_t kind, int32_t res)
{
    Render out;
    std::vector<uint8_t> row(1920 * 4, 0);
    uint8_t* rowAddress = row.data();
    VlRenderView view = benchView(1920, 1080, &rowAddress);
    const float eye[3] = {0, 12, -14}, target[3] = {0, 0, 0};
    VlCamera* camera = benchCamera(eye, target);
    VlRenderer* r = nullptr;
    const char* options = kind == kRenderScanLine && res > 0 ? "flags=1" : "";
    out.status = renderStart(ctx, kind, &r, nullptr, &view, camera, cache, options);
    destroyCamera(camera);
    // Only locals and the destroyed camera exist at this point; the context and the cache belong
    // to the caller.
    if (out.status != 0)
        return out;
    vlRef(r);
    setOutputCallbacks(
        r, nullptr, [](VlRenderView*, int32_t, int32_t) -> int32_t { return 0; }, nullptr);
    setCombineFunctions(r, combineOver, combineOver);
    // The light list below keeps a pointer into this string, so it needs a name and must not be a
    // temporary.
    const std::string spot = spotLight(res);
    const char* surfaces[] = {kSurface};
    const char* lights[] = {"ambient color=0.2,0.2,0.2", spot.c_str()};
    out.status = r->setAttrProcs(r, surfaces, 1, nullptr, 0);
    if (out.status == 0)
        out.status = r->setLightProcs(r, lights, 2, nullptr, 0);
    for (size_t t = 0; out.status == 0 && t < tris.size(); t += 9)
        out.status = benchAddPolygon(ctx, r, &tris[t], 3, 0);
    // The wrapper goes on after the lights are set, since only then is there an instance to
    // change. Index 1 is the spot's place in lights[]; putting another light before it would count
    // the wrong one.
    if (out.status == 0 && kind == kRenderScanLine) {
        uint32_t mask = 0;
        ProcInstance* light = nullptr;
        out.status = getProcByIdx(r->currentState->lightProcs, &r->rc, 0, 1, &mask, &light);
        if (out.status == 0) {
            // The original is saved before the slot is overwritten; the other way round,
            // countingExecute would call itself without end.
            gSpotExecute = light->slots.execute;
            light->slots.execute = countingExecute;
        }
    }
    // Cleared just before the clock starts, so the count covers this render alone.
    gSpotSamples = 0;
    const auto t0 = Clock::now();
    if (out.status == 0)
        out.status = beginRenderCommon(r, nullptr);
    out.seconds = seconds(t0);
    out.spotSamples = gSpotSamples;
    vlRelease(r);
    return out;
}

// All times are in seconds. The look-up figures, the map size and the two render times keep their
// zeros when their steps are not run.
struct MapFigures {
    int32_t triangles = 0;
    double noView = 0, view256 = 0, view1024 = 0;
    double lookup = 0;  // seconds a look-up alone
    int32_t mapWidth = 0, mapHeight = 0;
    double unmapped = 0, mapped = 0;
    int64_t lookups = 0;
};

// A look-up alone: random points of the map's rectangle at depths about the
// stored one, some lit and some shadowed.
double lookupAlone(const Table* map)
{
    ShadowCommon s;
    // The defaults come first, as they would overwrite the biases, and the preparation comes after
    // the biases are set. The biases are those of the spot light's description.
    shadowDefaults(&s);
    s.minBias = 0.02f, s.maxBias = 0.04f;
    shadowPrepare(&s, nullptr, kMaskRenderBit80, false, true);
    const int32_t w = map->sizes[0], h = map->sizes[1];
    // The map keeps only a rectangle of the full view, and these two words give its corner.
    // Look-ups take coordinates of the full view, so the corner is added to each point below.
    const float x0 = static_cast<float>(map->mipInfo.depth->words[0]);
    const float y0 = static_cast<float>(map->mipInfo.depth->words[1]);
    constexpr int32_t kPoints = 1 << 20;
    std::vector<float> points(3 * kPoints);
    uint32_t seed = 12345;
    // The low bits of such a generator repeat after short periods, so the lowest 8 are dropped
    // before the remainder and the single-bit test use the value.
    auto next = [&] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
    for (int32_t i = 0; i < kPoints; ++i) {
        const uint32_t x = next() % static_cast<uint32_t>(w), y = next() % static_cast<uint32_t>(h);
        float depth;
        // A sample takes 8 bytes, of which the first 4 hold the depth as a float. In a map 100
        // samples wide, sample (3, 2) starts at byte 8 * 203 = 1624.
        std::memcpy(&depth, map->texels + 8 * (static_cast<size_t>(y) * w + x), 4);
        points[3 * i] = x0 + static_cast<float>(x) + 0.5f;
        points[3 * i + 1] = y0 + static_cast<float>(y) + 0.5f;
        // Half a unit is far more than the largest bias of 0.04, so the side of the stored depth a
        // point falls on is not decided by the bias.
        points[3 * i + 2] = depth + ((next() & 1) ? 0.5f : -0.5f);
    }
    uint16_t rand = 1;
    // Storing the sum in a volatile keeps the compiler from removing the loop as unused work.
    volatile float sink = 0;
    const double t = quickest([&] {
        float sum = 0;
        const auto t0 = Clock::now();
        for (int32_t i = 0; i < kPoints; ++i)
            sum += shadowLookup(&s, map, points[3 * i], points[3 * i + 1], points[3 * i + 2], &rand, false);
        sink = sum;
        return seconds(t0);
    });
    (void)sink;
    // A quickest run of 0.05 s over the 1048576 points comes to about 48 ns a look-up.
    return t / kPoints;
}

bool maps(int32_t n, bool withLookups, MapFigures* f)
{
    VlContext* ctx = nullptr;
    if (!check(createKitContext(&ctx), "kit context"))
        return false;
    // All the renders of this call share one cache: the depth passes leave the map in it, and the
    // scan-line renders are given the same cache to find it.
    TableCache* cache = nullptr;
    bool ok = check(createTableCache(&cache), "table cache");
    // Here the height goes into y, so the sheet is a floor of 20 x 20 units under the spot, with
    // bumps of at most 0.4.
    const std::vector<float> tris = bumpyGrid(
        cellsFor(n), 10, 0.4f, [](float a, float b, float h, float* xyz) { xyz[0] = a, xyz[1] = h, xyz[2] = b; });
    f->triangles = static_cast<int32_t>(tris.size() / 9);
    auto depthPass = [&](int32_t res) {
        return quickest([&] {
            const Render d = renderGrid(ctx, cache, tris, kRenderDepth, res);
            ok = ok && check(d.status, "depth pass");
            return d.seconds;
        });
    };
    if (ok)
        f->noView = depthPass(0);
    if (ok)
        f->view256 = depthPass(256);
    // The 1024 pass must stay last. The passes share one map name, and the look-ups and the mapped
    // render below are meant for the map of this size.
    if (ok)
        f->view1024 = depthPass(1024);
    const Table* map = ok ? lookupTableCache(cache, kMapName, nullptr) : nullptr;
    if (ok && map != nullptr) {
        f->mapWidth = map->sizes[0];
        f->mapHeight = map->sizes[1];
    }
    // Without a map in the cache the look-up part is skipped and its figures stay 0.
    if (ok && withLookups && map != nullptr) {
        f->lookup = lookupAlone(map);
        // Gives the quickest time of three renders, but the sample count of the last one; the
        // scene is the same each time.
        auto scan = [&](int32_t res, int64_t* lookups) {
            return quickest([&] {
                const Render s = renderGrid(ctx, cache, tris, kRenderScanLine, res);
                ok = ok && check(s.status, "render");
                *lookups = s.spotSamples;
                return s.seconds;
            });
        };
        // The render without a map counts the spot's samples too, but nothing is looked up for
        // them, so that count is dropped.
        int64_t unused = 0;
        f->unmapped = scan(0, &unused);
        f->mapped = scan(1024, &f->lookups);
    }
    // The cache goes before the context, and only now, as the map read above belongs to it.
    destroyTableCache(cache);
    destroyKitContext(ctx);
    return ok;
}

}  // namespace

int main()
{
    std::printf("Shadow-volume build, infinite light, bumpy grid (ms)\n");
    std::printf("triangles   caps  edge table  sides (with the table)  near plane  lists   all    caps  sides\n");
    VolumeFigures v[2];
    // The second size is ten times the first, so the ratios printed below show how each cost
    // grows.
    const int32_t sizes[2] = {10000, 100000};
    for (int k = 0; k < 2; ++k) {
        if (!volumeBuild(sizes[k], &v[k]))
            return 1;
        const VolumeFigures& f = v[k];
        std::printf("%9d %7.2f %10.2f %13.2f %19.2f %7.2f %7.2f %6d %6d\n",
                    f.triangles,
                    f.caps * 1e3,
                    f.edgeTable * 1e3,
                    f.sides * 1e3,
                    f.nearPlane * 1e3,
                    f.lists * 1e3,
                    f.whole() * 1e3,
                    f.capCount,
                    f.sideCount);
    }
    // The triangle counts themselves differ by 100352 / 10082, or about 9.95. A step whose cost
    // grows in proportion to the triangles shows a ratio near that.
    std::printf("100k / 10k: edge table %.1fx, whole build %.1fx (triangles %.1fx)\n",
                v[1].edgeTable / v[0].edgeTable,
                v[1].whole() / v[0].whole(),
                static_cast<double>(v[1].triangles) / v[0].triangles);

    std::printf("\nDepth pass of one spot-light view (ms; the pass without a view: tree and bounds only)\n");
    std::printf("triangles  no view  256x256 (view)   1024x1024 (view)\n");
    MapFigures m[2];
    for (int k = 0; k < 2; ++k) {
        // Only the larger grid runs the look-ups and the two full renders; the summary at the end
        // reads them from m[1].
        if (!maps(sizes[k], k == 1, &m[k]))
            return 1;
        const MapFigures& f = m[k];
        // The figures in brackets subtract the pass without a view, which leaves the cost of
        // drawing the view itself.
        std::printf("%9d %8.2f %8.2f (%6.2f) %9.2f (%6.2f)\n",
                    f.triangles,
                    f.noView * 1e3,
                    f.view256 * 1e3,
                    (f.view256 - f.noView) * 1e3,
                    f.view1024 * 1e3,
                    (f.view1024 - f.noView) * 1e3);
    }
    const MapFigures& f = m[1];
    std::printf("\nMap look-ups, 1024x1024 map (%dx%d kept), 3x3 samples each\n", f.mapWidth, f.mapHeight);
    std::printf("a look-up alone: %.1f ns\n", f.lookup * 1e9);
    // The cost of a look-up is the extra time of the mapped render shared among its counted
    // samples: 0.2 s more over 2,000,000 samples is 100 ns. A count of 0 prints 0.0 instead of
    // dividing by it.
    std::printf("1920x1080 render of %d triangles: without the map %.3f s, with it %.3f s, %lld look-ups: "
                "%.1f ns a look-up\n",
                f.triangles,
                f.unmapped,
                f.mapped,
                static_cast<long long>(f.lookups),
                f.lookups > 0 ? (f.mapped - f.unmapped) / static_cast<double>(f.lookups) * 1e9 : 0.0);
    return 0;
}
