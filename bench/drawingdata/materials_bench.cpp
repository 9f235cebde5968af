// Resolving the materials of a drawing's entities and reading material
// objects, against the host in this process. 100k faces, a third attached
// to a material, a third of a colour bound to one, a third on a layer
// attached to one, resolved one after the other as the geometry gathering
// does, with the colour and layer caches off and on; and the records of
// 1000 material objects read from the drawing.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "drawingdata/attachment.h"
#include "drawingdata/materialstorage.h"
#include "drawingdata/renderdata.h"
#include "shell/memory.h"
#include "shell/msgcatalog.h"
#include "shell/recovery.h"
#include "tests/shell/tempdir.h"
#include "tv/tvdb.h"
#include "tv/tved.h"
#include "tv/tvhost.h"
#include "tv/tvut.h"

namespace {

// Shared by the fill loop and the items-per-second figure, so the rate stays per face when the
// count changes.
constexpr int entityCount = 100000;
constexpr int objectCount = 1000;

// Holds what materialForEntity is given, so the timed loop need not read colour or layer back from
// the drawing. The layer pointer is not owned: makeDrawing stores string literals in it, which
// outlive the list.
struct Face {
    tvdsName name;
    int colour;
    const char* layer;
};

std::vector<Face> faces;
std::vector<std::string> handles;

MaterialEntry* named(const char* name)
{
    int index = 0;
    return materialIndexByName(name, &index, nullptr);
}

// Ends the process, so callers go on without a status to hand back.
void fail(const char* what)
{
    std::fprintf(stderr, "materials_bench: %s\n", what);
    std::exit(1);
}

tvdsName makeFace(int colour, const char* layer)
{
    const double a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {1, 1, 0};
    // The third corner is given twice, as points 12 and 13, which makes the four-cornered 3DFACE a
    // triangle.
    tvResbuf* list =
        tvutBuildList(TVT_DXF0, "3DFACE", TVG_LAYER, layer, 10, a, 11, b, 12, c, 13, c, TVG_COLOR, colour, 0);
    if (tvdbEntMake(list) != TV_NORMAL)
        fail("a face cannot be made");
    tvutRelRb(list);
    tvdsName made{};
    // The name comes from the drawing's last entity, so nothing else may be made between
    // tvdbEntMake and this call.
    tvdbEntLast(&made);
    return made;
}

void attach(const tvdsName* entity, const MaterialEntry* material)
{
    tvResbuf* head = tvutBuildList(TVG_ENAME, entity, 0);
    // The extended data is hung behind the entity name as one chain, so the single tvutRelRb(head)
    // below releases both.
    head->next = finishXdataBuild(material);
    if (tvdbEntMod(head) != TV_NORMAL)
        fail("a face cannot take its material");
    tvutRelRb(head);
}

// M1 attached to a third of the faces (colour 1, layer 0), colour 5 bound
// to M2 (layer 0), layer LM attached to M3 (colour 256).
void makeDrawing()
{
    for (const char* name : {"M1", "M2", "M3"}) {
        MaterialRecord* r = materialSetDefaults(materialRecordNew());
        strReplace(&r->name, name);
        if (materialRecordToEntry(r) != 1)
            fail("a material cannot be made");
        materialRecordRelease(&r);
    }
    if (tvedCommand(TVT_STR, "_.LAYER", TVT_STR, "_NEW", TVT_STR, "LM", TVT_STR, "", 0) != TV_NORMAL)
        fail("the layer cannot be made");
    // Both bindings go by name, so the materials and layer LM have to be made first.
    if (tciBindMaterialByName(5, "M2") != 1 || materialAttachToLayer("LM", "M3") != 1)
        fail("the bindings cannot be made");
    const MaterialEntry* m1 = named("M1");
    for (int i = 0; i < entityCount; ++i) {
        Face f{};
        // The remainder fixes which material a face must resolve to: 0 gives M1, 1 gives M2, 2
        // gives M3. resolve() counts on this order. With 100000 faces the shares are 33334, 33333
        // and 33333.
        switch (i % 3) {
        case 0:
            f = {makeFace(1, "0"), 1, "0"};
            attach(&f.name, m1);
            break;
        case 1: f = {makeFace(5, "0"), 5, "0"}; break;
        default: f = {makeFace(colourByLayer, "LM"), colourByLayer, "LM"}; break;
        }
        faces.push_back(f);
    }
    for (int i = 0; i < objectCount; ++i) {
        MaterialRecord* r = materialSetDefaults(materialRecordNew());
        materialSetDiffuseMap(r, "brick.tga", 0.5f);
        strReplace(&r->name, ("R" + std::to_string(i)).c_str());
        if (materialRecordToEntry(r) != 1)
            fail("a material object cannot be made");
        materialRecordRelease(&r);
        // Takes the handle from the last entry of the material list, so it must follow the making
        // of this object directly.
        handles.push_back(materialGlobals().last->handle);
    }
}

void resolve(benchmark::State& state, bool cached)
{
    if (cached) {
        tciCacheOn();
        layerMaterialCacheOn();
    }
    // Looked up before timing starts, in the order of the remainders in makeDrawing.
    const MaterialRecord* want[3] = {named("M1")->record, named("M2")->record, named("M3")->record};
    for (auto _ : state) {
        // Starts again at 0 on every pass: the last face, 99999, has remainder 0 and leaves k at
        // 1, which would be wrong for face 0 of the next pass.
        int k = 0;
        for (const Face& f : faces) {
            int kind = 0;
            const MaterialRecord* got = materialForEntity(&f.name, &kind, f.colour, f.layer, 1);
            // Compares pointers, so the resolver must return the very record the material's entry
            // holds; an equal copy would fail.
            if (got != want[k])
                fail("an entity resolves to another material");
            k = k == 2 ? 0 : k + 1;
        }
    }
    // The library may call this function several times while it settles the iteration count, so
    // each call clears the caches it switched on.
    if (cached) {
        tciCacheClear();
        layerMaterialCacheClear();
    }
    state.SetItemsProcessed(state.iterations() * entityCount);
}

void BM_ResolveCachesOff(benchmark::State& state) { resolve(state, false); }
void BM_ResolveCachesOn(benchmark::State& state) { resolve(state, true); }

void BM_ReadMaterialObjects(benchmark::State& state)
{
    for (auto _ : state) {
        for (const std::string& handle : handles) {
            tvdsName entity{};
            MaterialRecord* record = nullptr;
            if (materialObjectRead(handle.c_str(), &entity, &record, nullptr) != 1)
                fail("a material object cannot be read");
            // Each read hands over a record that is released here, inside the timed loop, so the
            // measured time includes the release.
            materialRecordRelease(&record);
        }
    }
    state.SetItemsProcessed(state.iterations() * objectCount);
}

BENCHMARK(BM_ResolveCachesOff)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResolveCachesOn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadMaterialObjects)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    TempDir dir;
    tvhost::Options options;
    options.profileFolder = dir.file("profile");
    options.programFolder = TAVREL_BIN_DIR;
    std::string error;
    // Set before the host starts, so that its transcript text is dropped and does not mix with the
    // benchmark's report.
    tvhost::setTranscriptSink([](std::string_view) {});
    if (!tvhost::start(options, &error) || tvhost::newDocument("", &error) == 0)
        fail(error.c_str());
    if (xmfOpenCatalog(TAVREL_BIN_DIR "/render.xmx", catalogErrorAbort) != 0)
        fail("the catalogue cannot be opened");
    // The drawing is filled once, ahead of all benchmarks, which only loop over faces and handles;
    // a false result means the work was broken off.
    if (!runAtRecoveryPoint([] {
            renderInitDrawing();
            makeDrawing();
        }))
        fail("the drawing cannot be made");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    tvhost::stop();
    return 0;
}
