// RENDER of a generated drawing with the kit's scan-line renderer, timed
// from the command to the last row and split into faceting, gathering
// (material resolution included), feeding, the kit and the output; cold
// (the host facets through the render callout) and cached (the face file
// of the first render decoded); with the peak memory of the process.
//
//   render_bench [--faces N] [--meshes] [--width W] [--height H] [--mesh-out FILE] [--backgrounds]
//
// The drawing: N 3DFACEs on a grid of small quads (or polyface meshes of
// 10000 faces each with --meshes), in a view that frames them. Beside the
// two RENDERs the same triangles (two a quad) go straight to the kit as
// kitscene renders them, at the same size and anti-aliasing; --mesh-out
// writes them as a mesh file for kitscene --mesh. --backgrounds renders
// the cached scene once more over each background (solid, gradient, a
// fitted 4096 x 3072 image, merge with the viewport's picture) and prints
// what each adds to the solid render.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/kitscene/kitscene_lib.h"
#include "drawingdata/renderdata.h"
#include "output/imagebridge.h"
#include "pipeline/rendertimings.h"
#include "shell/dispatch.h"
#include "shell/functiontable.h"
#include "shell/msgcatalog.h"
#include "shell/recovery.h"
#include "tv/tvcore.h"
#include "tv/tvhost.h"
#include "tv/tvrx.h"
#include "tv/tvut.h"

// Times RENDER from the command to its end on a generated drawing and prints where the seconds go.
// main writes the drawing and copies the program files into a folder of its own, starts the host
// on them, sets the view and the preferences, and then renders twice, so that the second run can
// use what the first left behind. Each render in the module goes through dispatch, and report
// splits its time using the shared RenderTimings. After the host has stopped, the same quads,
// walked by forEachQuad, go to kitscene as triangles. writeDrawing and forEachQuad must therefore
// lay out the same grid.
extern "C" int tvrxEntryPoint(int message, void* packet);

namespace {

constexpr int renderFunction = fnRender;
constexpr int rprefFunction = fnRpref;
// Must stay equal to m * m in forEachQuad and writeDrawing, where m is 100: the number of meshes
// is worked out from this value and their contents from m.
constexpr int meshFaces = 10000;

// faces counts quads, so the kit gets twice as many triangles. With --meshes it is rounded up to
// whole meshes: 25000 gives 3 meshes and 30000 quads.
struct Options {
    long faces = 100000;
    bool meshes = false;
    int width = 1920, height = 1080;
    std::string meshOut;
    bool backgrounds = false;
};

// The anti-aliasing mode of the renders (the preferences' default).
constexpr int16_t antiAliasMode = 2;

// The height depends on the grid corner alone, so neighbouring quads meet without gaps, and the
// drawing and the direct triangles describe one surface. It stays within 0.3 of zero, small beside
// the cell size of 1.
double gridHeight(long i, long j) { return 0.3 * std::sin(i * 0.05) * std::cos(j * 0.07); }

// Every quad of the drawing by its corner (i, j) on the grid.
template <class Quad> void forEachQuad(const Options& o, Quad quad)
{
    if (!o.meshes) {
        // The smallest square that holds all faces, filled row by row: 100000 faces give a side of
        // 317, and f = 1000 lands at i = 49, j = 3. The last row may be partly filled.
        long side = static_cast<long>(std::ceil(std::sqrt(static_cast<double>(o.faces))));
        for (long f = 0; f < o.faces; ++f)
            quad(f % side, f / side);
        return;
    }
    const int m = 100;
    long meshes = (o.faces + meshFaces - 1) / meshFaces;
    // Meshes are tiled in the same way: 100000 faces make 10 meshes, 4 to a row, so mesh 5 starts
    // at i = 100, j = 100. This arithmetic has to match that of writeDrawing.
    long perRow = static_cast<long>(std::ceil(std::sqrt(static_cast<double>(meshes))));
    for (long k = 0; k < meshes; ++k)
        for (int j = 0; j < m; ++j)
            for (int i = 0; i < m; ++i)
                quad((k % perRow) * m + i, (k / perRow) * m + j);
}

// The drawing's quads as two triangles each.
std::vector<kitscene::Triangle> drawingTriangles(const Options& o)
{
    std::vector<kitscene::Triangle> tris;
    forEachQuad(o, [&](long i, long j) {
        auto corner = [&](long a, long b, float* v) {
            v[0] = static_cast<float>(a);
            v[1] = static_cast<float>(b);
            v[2] = static_cast<float>(gridHeight(a, b));
        };
        kitscene::Triangle t{};
        corner(i, j, t.v);
        corner(i + 1, j, t.v + 3);
        corner(i + 1, j + 1, t.v + 6);
        tris.push_back(t);
        // Corner 0 is kept from the first triangle, so only two corners change, giving (i, j), (i
        // + 1, j + 1), (i, j + 1). Both triangles share the diagonal and wind the same way.
        corner(i + 1, j + 1, t.v + 3);
        corner(i, j + 1, t.v + 6);
        tris.push_back(t);
    });
    return tris;
}

// A grid of side cells: each cell a quad (two triangles' worth of area) at
// a gently varying height, so that the faces overlap nothing.
void writeDrawing(const std::string& path, const Options& o, double* extent)
{
    std::ofstream out(path);
    long side = static_cast<long>(std::ceil(std::sqrt(static_cast<double>(o.faces))));
    *extent = static_cast<double>(side);
    out << "(tvdrawing 1\n (tables (LAYER ((5 . \"10\") (2 . \"0\") (62 . 7) (70 . 0)))\n  (STYLE ((5 . \"15\") (2 . "
           "\"STANDARD\") (3 . \"txt\") (40 . 0.0) (41 . 1.0) (50 . 0.0) (70 . 0))))\n (entities\n";
    // Entities are numbered on from 0x100, above the handles 10 and 15 of the two table records.
    // Each vertex and end record takes a number too, so no handle is used twice.
    long handle = 0x100;
    auto z = gridHeight;
    if (!o.meshes) {
        for (long f = 0; f < o.faces; ++f) {
            long i = f % side, j = f / side;
            // Handles are written in hexadecimal and the stream is set back to decimal at once;
            // otherwise the colour and the grid numbers after them would come out in hexadecimal
            // as well. Colours run from 1 to 7 and start over.
            out << "  ((0 . \"3DFACE\") (5 . \"" << std::hex << handle++ << std::dec << "\") (8 . \"0\") (62 . "
                << 1 + (f % 7) << ") (10 " << i << " " << j << " " << z(i, j) << ") (11 " << i + 1 << " " << j << " "
                << z(i + 1, j) << ") (12 " << i + 1 << " " << j + 1 << " " << z(i + 1, j + 1) << ") (13 " << i << " "
                << j + 1 << " " << z(i, j + 1) << "))\n";
        }
    } else {
        // Polyface meshes of 100 x 100 quads (meshFaces faces), tiled.
        const int m = 100;
        long meshes = (o.faces + meshFaces - 1) / meshFaces;
        long perRow = static_cast<long>(std::ceil(std::sqrt(static_cast<double>(meshes))));
        *extent = static_cast<double>(perRow * m);
        for (long k = 0; k < meshes; ++k) {
            long oi = (k % perRow) * m, oj = (k / perRow) * m;
            out << "  ((0 . \"POLYLINE\") (5 . \"" << std::hex << handle++ << std::dec
                << "\") (8 . \"0\") (66 . 1) (70 . 64) (71 . " << (m + 1) * (m + 1) << ") (72 . " << m * m
                << ")\n   (sub";
            for (int j = 0; j <= m; ++j)
                for (int i = 0; i <= m; ++i)
                    out << " ((0 . \"VERTEX\") (5 . \"" << std::hex << handle++ << std::dec << "\") (10 " << oi + i
                        << " " << oj + j << " " << z(oi + i, oj + j) << ") (70 . 192))";
            for (int j = 0; j < m; ++j)
                for (int i = 0; i < m; ++i) {
                    // Face records name their corners by position in the vertex list, counted from
                    // 1, with 101 vertices to a row. Quad (0, 0) gets 1, 2, 103, 102, which goes
                    // round the quad instead of crossing it.
                    int a = j * (m + 1) + i + 1;
                    out << " ((0 . \"VERTEX\") (5 . \"" << std::hex << handle++ << std::dec
                        << "\") (10 0 0 0) (70 . 128) (71 . " << a << ") (72 . " << a + 1 << ") (73 . " << a + m + 2
                        << ") (74 . " << a + m + 1 << "))";
                }
            out << " ((0 . \"SEQEND\") (5 . \"" << std::hex << handle++ << std::dec << "\"))))\n";
        }
    }
    out << " ))\n";
}

double seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

long peakKilobytes()
{
    // On Linux ru_maxrss is in kilobytes. It is the highest resident size the process has reached,
    // so it never falls, and a reading covers everything done up to then.
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

int dispatch(int code, tvResbuf* args)
{
    int status = 0;
    runAtRecoveryPoint([&] { status = dispatchFunction(code, args); });
    return status;
}

void report(const char* label, double total)
{
    const RenderTimings& t = renderTimings();
    // The stages are nested, so the inner time is taken out of the outer one. With a faceting call
    // of 5 s, 3 s of it in the callout and 1 s of that feeding, and nothing decoded, faceting is
    // 2, gathering 2 and feeding 1.
    double faceting = t.facetingCall - t.callout;
    double feeding = t.feeding;
    double gathering = (t.callout + t.decoding) - feeding;
    // The output is counted within the kit's render, so it is subtracted here and printed in its
    // own column. What remains as "other" comes down to total - facetingCall - decoding -
    // kitRender.
    double kit = t.kitRender - t.output;
    std::printf("%-7s total %7.3f s  faceting %7.3f  gathering %7.3f  feeding %7.3f  kit %7.3f  output %7.3f  "
                "other %7.3f\n",
                label,
                total,
                faceting,
                gathering,
                feeding,
                kit,
                t.output,
                total - faceting - gathering - feeding - kit - t.output);
}

// A 4096 x 3072 TGA of a pattern, written by the image engine.
std::string writeBackgroundImage(const std::filesystem::path& folder)
{
    constexpr int w = 4096, h = 3072;
    std::string path = (folder / "background.tga").string();
    ieLoadPlugins();
    IeImgRep* image = ieImgRepConstructor2(IeSize{w, h}, iePixTypRgba, csRgb, ieSizeAny);
    for (int y = 0; y < h; ++y) {
        uint8_t* row = image->row(y);
        for (int x = 0; x < w; ++x) {
            // The casts keep the low eight bits, so the red and green ramps repeat every 256
            // pixels: x = 300 gives 44. The last byte makes each pixel opaque.
            row[4 * x] = static_cast<uint8_t>(x);
            row[4 * x + 1] = static_cast<uint8_t>(y);
            row[4 * x + 2] = static_cast<uint8_t>(x ^ y);
            row[4 * x + 3] = 255;
        }
    }
    IeFileDesc* desc = ieFileDescConstructor2(path.c_str(), "TGA", 1);
    image->save(desc, 0);
    desc->release();
    image->release();
    return path;
}

// The cached render over each background; the output column holds the
// background rows.
void renderOverBackgrounds(const std::filesystem::path& folder)
{
    std::string image = writeBackgroundImage(folder);
    // A reference into the shared drawing data: what is set here stays set after the function
    // returns. The settings of all kinds are filled in once, and the loop then changes only the
    // kind.
    BackgroundRecord& b = drawingData.background;
    b.horizon = 0.5;
    b.height = 0.5;
    b.rotation = 20;
    const double c1[3] = {0.1, 0.2, 0.9}, c2[3] = {0.8, 0.8, 0.8}, c3[3] = {0.2, 0.5, 0.1};
    std::memcpy(b.gradientColour1, c1, sizeof c1);
    std::memcpy(b.gradientColour2, c2, sizeof c2);
    std::memcpy(b.gradientColour3, c3, sizeof c3);
    std::snprintf(b.imageName, sizeof b.imageName, "%s", image.c_str());
    b.fitToScreen = 1;
    b.useImageAspect = 1;
    b.useHostColour = 0;
    struct Kind {
        const char* label;
        int kind;
    };
    double solid = 0;
    // Solid has to come first, since the others are measured against its time. Its own line shows
    // 0.0 ms; with 1.200 s for solid and 1.350 s for image, the image line shows 150.0 ms.
    for (Kind k : {Kind{"solid", backgroundSolid},
                   Kind{"gradient", backgroundGradient},
                   Kind{"image", backgroundImage},
                   Kind{"merge", backgroundMerge}}) {
        b.kind = k.kind;
        auto a = std::chrono::steady_clock::now();
        dispatch(renderFunction, nullptr);
        double total = seconds(a, std::chrono::steady_clock::now());
        if (k.kind == backgroundSolid)
            solid = total;
        report(k.label, total);
        std::printf("%-7s adds %8.1f ms to the solid render\n", k.label, (total - solid) * 1000.0);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--faces" && i + 1 < argc)
            o.faces = std::atol(argv[++i]);
        else if (a == "--meshes")
            o.meshes = true;
        else if (a == "--width" && i + 1 < argc)
            o.width = std::atoi(argv[++i]);
        else if (a == "--height" && i + 1 < argc)
            o.height = std::atoi(argv[++i]);
        else if (a == "--mesh-out" && i + 1 < argc)
            o.meshOut = argv[++i];
        else if (a == "--backgrounds")
            o.backgrounds = true;
        else {
            std::fprintf(
                stderr,
                "usage: %s [--faces N] [--meshes] [--width W] [--height H] [--mesh-out FILE] [--backgrounds]\n",
                argv[0]);
            return 2;
        }
    }
    namespace fs = std::filesystem;
    fs::path folder = fs::temp_directory_path() / ("render-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder / "program");
    for (const char* f : {"render.dcl",
                          "render.lli",
                          "base.dcl",
                          "render.xmx",
                          "simplex.shx",
                          "direct.tvd",
                          "overhead.tvd",
                          "rm_sdb.tvd",
                          "sh_spot.tvd"})
        fs::copy_file(fs::path(TAVREL_BIN_DIR) / f, folder / "program" / f, fs::copy_options::overwrite_existing);
    double extent = 0;
    std::string drawing = (folder / "bench.tvds").string();
    writeDrawing(drawing, o, &extent);

    tvhost::Options options;
    options.programFolder = (folder / "program").string();
    options.profileFolder = (folder / "profile").string();
    std::string error;
    if (!tvhost::start(options, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    tvhost::setTranscriptSink([](std::string_view t) {
        if (std::getenv("RENDER_BENCH_TRANSCRIPT") != nullptr)
            std::fwrite(t.data(), 1, t.size(), stderr);
    });
    tvhost::setDefaultViewportSize(o.width, o.height);
    auto t0 = std::chrono::steady_clock::now();
    if (tvhost::newDocument(drawing, &error) == 0) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    auto t1 = std::chrono::steady_clock::now();
    tvhost::setViewportSize(o.width, o.height);
    if (tvrxEntryPoint(TVRX_INITIALISE, nullptr) != 0 || tvrxEntryPoint(TVRX_DRAWING_LOADED, nullptr) != 0) {
        std::fprintf(stderr, "the module does not start\n");
        return 1;
    }
    // A view from above and aside that frames the grid.
    {
        double c = extent / 2;
        tvResbuf vs{};
        vs.code = TVT_REAL;
        // A tenth more than the grid's side leaves a margin: an extent of 317 gives a view size of
        // 348.7 around the centre (158.5, 158.5).
        vs.value.real = extent * 1.1;
        tvhost::setViewVariable("VIEWSIZE", &vs, &error);
        tvResbuf dir{};
        dir.code = TVT_POINT3D;
        dir.value.point[0] = 0.4;
        dir.value.point[1] = -0.6;
        dir.value.point[2] = 1.0;
        tvhost::setViewVariable("VIEWDIR", &dir, &error);
        tvResbuf ctr{};
        ctr.code = TVT_POINT3D;
        ctr.value.point[0] = c;
        ctr.value.point[1] = c;
        ctr.value.point[2] = 0.0;
        tvhost::setViewVariable("TARGET", &ctr, &error);
        tvhost::setViewVariable("VIEWCTR", &ctr, &error);
    }
    runAtRecoveryPoint([] { renderInitDrawing(); });
    auto words = [](std::initializer_list<const char*> list) {
        tvResbuf* head = nullptr;
        tvResbuf** tail = &head;
        for (const char* w : list) {
            *tail = tvutBuildList(TVT_STR, w, 0);
            tail = &(*tail)->next;
        }
        return head;
    };
    // All four lists are built before the first dispatch, and each is released after its own. The
    // preferences must be in place before the first timed render, as the CACHE toggle is what the
    // second one relies on.
    for (auto list : {words({"STYPE", "LSCAN"}),
                      words({"TOGGLE", "SKIPRDLG", "ON"}),
                      words({"TOGGLE", "CACHE", "ON"}),
                      words({"TOGGLE", "SMOOTH", "OFF"})}) {
        dispatch(rprefFunction, list);
        tvutRelRb(list);
    }
    std::printf("drawing: %ld faces%s, %d x %d; loading %.3f s\n",
                o.faces,
                o.meshes ? " in polyface meshes" : "",
                o.width,
                o.height,
                seconds(t0, t1));
    // The order matters: the cold render leaves the face file that the cached one reads, and
    // nothing in the drawing is changed between them.
    for (const char* label : {"cold", "cached"}) {
        auto a = std::chrono::steady_clock::now();
        dispatch(renderFunction, nullptr);
        auto b = std::chrono::steady_clock::now();
        report(label, seconds(a, b));
    }
    if (o.backgrounds)
        renderOverBackgrounds(folder);
    // Taken before the direct kit run below, so its triangles do not count in this figure; the
    // background renders, when asked for, do.
    std::printf("peak memory %ld MB\n", peakKilobytes() / 1024);
    tvrxEntryPoint(TVRX_UNLOAD, nullptr);
    tvhost::stop();
    fs::remove_all(folder);

    // The same triangles straight to the kit, as kitscene --mesh renders
    // them (its camera fitted to them, flat shaded).
    std::vector<kitscene::Triangle> tris = drawingTriangles(o);
    if (!o.meshOut.empty()) {
        std::FILE* f = std::fopen(o.meshOut.c_str(), "w");
        if (f == nullptr) {
            std::fprintf(stderr, "%s cannot be written\n", o.meshOut.c_str());
            return 1;
        }
        for (const kitscene::Triangle& t : tris)
            std::fprintf(f,
                         "%g %g %g %g %g %g %g %g %g\n",
                         t.v[0],
                         t.v[1],
                         t.v[2],
                         t.v[3],
                         t.v[4],
                         t.v[5],
                         t.v[6],
                         t.v[7],
                         t.v[8]);
        std::fclose(f);
    }
    kitscene::Options k;
    k.width = o.width;
    k.height = o.height;
    // Only kitscene is given the mode here; the module's renders take it from their preferences,
    // so the two runs compare only while that default is the same.
    k.aaMode = antiAliasMode;
    k.fitCamera = true;
    kitscene::Image image;
    kitscene::Result r = kitscene::render(tris, k, &image);
    std::printf("kitscene %zu triangles: status %d  setup %7.3f s  render %7.3f  tear-down %7.3f  kit peak %lld MB\n",
                tris.size(),
                r.status,
                r.setupSeconds,
                r.renderSeconds,
                r.teardownSeconds,
                static_cast<long long>(r.peakBytes >> 20));
    return 0;
}
