// RENDER on the whole road: a drawing of polyface meshes holding the
// triangles of kitscene's seeded scene (or of a --mesh file), seen through
// kitscene's perspective camera and lit by an ambient, a distant and a
// point light, rendered into the viewport with the basic renderer (type 30)
// in shading modes 1 to 3 and with the kit's scan-line renderer (type 50,
// anti-aliasing 2). Each render prints its wall time from the command to
// the shown picture and the statistics lines the render recorded
// (preparation, gathering, delivery). The first render of a drawing facets
// it through the render callout; the others read the face file it left.
//
//   basic_road [--mesh FILE] [--counts 10000,100000,1000000] [--sizes 1024x768,1920x1080] [--no-kit]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/kitscene/kitscene_lib.h"
#include "pipeline/rendertimings.h"
#include "pipeline/statistics.h"
#include "shell/dispatch.h"
#include "shell/functiontable.h"
#include "tests/e2e/drawingmaker.h"

namespace {

constexpr double eyeDistance = 16384.0;  // kitscene's camera, on the drawing's z axis
constexpr double lensDegrees = 53.13;    // kitscene's lens over the smaller side
constexpr double filmDiagonal = 42.0;    // the host's film, in millimetres
constexpr double filmUnit = 25.4;
constexpr std::size_t meshTriangles = 10000;

struct Size {
    int w, h;
};

struct Options {
    std::string mesh;
    std::vector<long> counts = {10000, 100000, 1000000};
    std::vector<Size> sizes = {{1024, 768}, {1920, 1080}};
    bool kit = true;
};

double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// The triangles as polyface meshes of meshTriangles each (the drawing
// keeps a mesh's vertex indices in 16 bits): three position vertices and
// one face record a triangle. The kit's z runs into the screen, the
// drawing's out of it, so z changes sign.
void writeDrawing(const std::string& path, const std::vector<kitscene::Triangle>& tris)
{
    std::ofstream out(path);
    out << "(tvdrawing 1\n (tables (LAYER ((5 . \"10\") (2 . \"0\") (62 . 7) (70 . 0)))\n  (STYLE ((5 . \"15\") (2 . "
           "\"STANDARD\") (3 . \"txt\") (40 . 0.0) (41 . 1.0) (50 . 0.0) (70 . 0))))\n (entities\n";
    long handle = 0x100;
    char line[160];
    for (std::size_t first = 0; first < tris.size(); first += meshTriangles) {
        std::size_t n = std::min(meshTriangles, tris.size() - first);
        out << "  ((0 . \"POLYLINE\") (5 . \"" << std::hex << handle++ << std::dec
            << "\") (8 . \"0\") (62 . 3) (66 . 1) (70 . 64) (71 . " << 3 * n << ") (72 . " << n << ")\n   (sub";
        for (std::size_t i = first; i < first + n; ++i)
            for (int v = 0; v < 3; ++v) {
                const float* p = tris[i].v + 3 * v;
                std::snprintf(line,
                              sizeof line,
                              "\n    ((0 . \"VERTEX\") (5 . \"%lx\") (10 %.7g %.7g %.7g) (70 . 192))",
                              handle++,
                              p[0],
                              p[1],
                              -p[2]);
                out << line;
            }
        for (std::size_t i = 0; i < n; ++i) {
            long a = static_cast<long>(3 * i + 1);
            std::snprintf(
                line,
                sizeof line,
                "\n    ((0 . \"VERTEX\") (5 . \"%lx\") (10 0 0 0) (70 . 128) (71 . %ld) (72 . %ld) (73 . %ld))",
                handle++,
                a,
                a + 1,
                a + 2);
            out << line;
        }
        out << "\n    ((0 . \"SEQEND\") (5 . \"" << std::hex << handle++ << std::dec << "\"))))\n";
    }
    out << " ))\n";
}

int dispatch(int code, tvResbuf* args)
{
    int status = 0;
    runAtRecoveryPoint([&] { status = dispatchFunction(code, args); });
    return status;
}

// RPREF with the words and, when given, a number.
void rpref(std::initializer_list<const char*> words, int number = -1)
{
    tvResbuf* list = drawingmaker::words(words);
    if (number >= 0) {
        tvResbuf* tail = list;
        while (tail->next != nullptr)
            tail = tail->next;
        tail->next = tvutBuildList(TVT_SHORT, number, 0);
    }
    dispatch(fnRpref, list);
    tvutRelRb(list);
}

// kitscene's camera: from (0, 0, 16384) toward the origin, its lens over
// the smaller side of the viewport.
void setCamera(Size size)
{
    double a = static_cast<double>(size.w) / size.h;
    double smaller = filmDiagonal / (2.0 * std::sqrt(a * a + 1.0)) / filmUnit;
    if (a < 1)
        smaller *= a;
    double lens = filmUnit * smaller / std::tan(lensDegrees * M_PI / 360.0);
    drawingmaker::setPoint("TARGET", 0, 0, 0);
    drawingmaker::setPoint("VIEWCTR", 0, 0, 0);
    drawingmaker::setPoint("VIEWDIR", 0, 0, eyeDistance);
    drawingmaker::setReal("LENSLENGTH", lens);
    tvResbuf mode{};
    mode.code = TVT_SHORT;
    mode.value.i16 = 1;
    std::string error;
    tvhost::setViewVariable("VIEWMODE", &mode, &error);
}

bool makeLights()
{
    LightData sun;
    sun.name = "SUN";
    sun.intensity = 0.8;
    const double sunAt[3] = {3000, 5000, 8100};  // toward the light from the origin
    if (!drawingmaker::makeLight("DIRECT", sun, sunAt))
        return false;
    LightData lamp;
    lamp.name = "LAMP";
    lamp.intensity = 0.6;
    lamp.flags = lightFlagsNew & ~lightFalloffMask;
    const double lampAt[3] = {4000, 3000, -2000};
    for (int i = 0; i < 3; ++i)
        lamp.target[i] = lampAt[i];
    lamp.target[2] -= 1;
    return drawingmaker::makeLight("OVERHEAD", lamp, lampAt);
}

// The render's statistics: its timed phases to the millisecond and its
// counts.
void printStatistics()
{
    std::string line = "   ";
    for (const StatisticsEntry* e = *statisticsList(); e != nullptr; e = e->next) {
        if (e->label == nullptr || e->label[0] == '\0')
            continue;
        char item[160];
        if (e->kind == statDuration)
            std::snprintf(item, sizeof item, " | %s %.3f", e->label, e->seconds);
        else if (e->key == statKeyCounts)
            std::snprintf(item, sizeof item, " | %s %s", e->label, e->text != nullptr ? e->text : "");
        else
            continue;
        line += item;
    }
    std::printf("%s\n", line.c_str());
}

struct Render {
    const char* name;
    const char* type;
    int mode;  // basic: shading mode; kit: anti-aliasing
};

void renderOnce(const Render& r, long triangles, Size size)
{
    rpref({"STYPE", r.type});
    if (std::strcmp(r.type, "LRENDER") == 0) {
        rpref({"TOGGLE", "SMOOTH", r.mode >= 2 ? "ON" : "OFF"});
        rpref({"ROPT", "LRENDER"}, r.mode == 3 ? 1 : 0);
    } else {
        rpref({"TOGGLE", "SMOOTH", "ON"});
        rpref({"ROPT", "LSCAN"}, r.mode);
    }
    renderTimings() = RenderTimings{};
    double t0 = now();
    dispatch(fnRender, nullptr);
    double t1 = now();
    // The face file's reading runs the facet callback: for type 30 it
    // holds the rasteriser, for type 50 the feeder.
    const RenderTimings& t = renderTimings();
    std::printf("%8ld  %4dx%-4d  %-18s  %8.3f s  (faceting %.3f, face file %.3f)\n",
                triangles,
                size.w,
                size.h,
                r.name,
                t1 - t0,
                t.facetingCall - t.callout,
                t.decoding);
    printStatistics();
    std::fflush(stdout);
}

int run(const Options& o, long count, Size size, const std::string& folder)
{
    std::vector<kitscene::Triangle> tris;
    if (!o.mesh.empty()) {
        std::string error;
        if (!kitscene::readMesh(o.mesh, &tris, &error)) {
            std::fprintf(stderr, "basic_road: %s\n", error.c_str());
            return 1;
        }
    } else {
        tris = kitscene::syntheticScene(count, 1, size.w, size.h);
    }
    std::string drawing = folder + "/road.tvds";
    double t0 = now();
    writeDrawing(drawing, tris);
    std::string error;
    tvhost::setDefaultViewportSize(size.w, size.h);
    int document = tvhost::newDocument(drawing, &error);
    if (document == 0) {
        std::fprintf(stderr, "basic_road: %s\n", error.c_str());
        return 1;
    }
    tvhost::setViewportSize(size.w, size.h);
    if (tvrxEntryPoint(TVRX_DRAWING_LOADED, nullptr) != 0)
        return 1;
    setCamera(size);
    bool lit = false;
    runAtRecoveryPoint([&] {
        renderInitDrawing();
        lit = makeLights();
    });
    if (!lit)
        return 1;
    rpref({"TOGGLE", "SKIPRDLG", "ON"});
    rpref({"TOGGLE", "CACHE", "ON"});
    std::printf("drawing of %zu triangles written and opened in %.3f s\n", tris.size(), now() - t0);
    const Render renders[] = {{"basic mode 1 cold", "LRENDER", 1},
                              {"basic mode 1", "LRENDER", 1},
                              {"basic mode 2", "LRENDER", 2},
                              {"basic mode 3", "LRENDER", 3},
                              {"kit scan-line AA 2", "LSCAN", 2}};
    for (const Render& r : renders)
        if (o.kit || std::strcmp(r.type, "LSCAN") != 0)
            renderOnce(r, static_cast<long>(tris.size()), size);
    tvrxEntryPoint(TVRX_DRAWING_UNLOADED, nullptr);
    tvhost::closeDocument(document);
    return 0;
}

bool parseList(const char* text, std::vector<long>* counts, std::vector<Size>* sizes)
{
    std::string s = text;
    std::size_t at = 0;
    while (at <= s.size()) {
        std::size_t comma = s.find(',', at);
        std::string item = s.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        if (counts != nullptr) {
            counts->push_back(std::atol(item.c_str()));
        } else {
            Size z{};
            if (std::sscanf(item.c_str(), "%dx%d", &z.w, &z.h) != 2 || z.w < 1 || z.h < 1)
                return false;
            sizes->push_back(z);
        }
        if (comma == std::string::npos)
            break;
        at = comma + 1;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        bool ok = true;
        if (a == "--mesh" && i + 1 < argc) {
            o.mesh = argv[++i];
            o.counts = {0};
        } else if (a == "--counts" && i + 1 < argc) {
            o.counts.clear();
            ok = parseList(argv[++i], &o.counts, nullptr);
        } else if (a == "--sizes" && i + 1 < argc) {
            o.sizes.clear();
            ok = parseList(argv[++i], nullptr, &o.sizes);
        } else if (a == "--no-kit") {
            o.kit = false;
        } else {
            ok = false;
        }
        if (!ok) {
            std::fprintf(stderr,
                         "usage: %s [--mesh FILE] [--counts 10000,100000,1000000] [--sizes 1024x768,1920x1080] "
                         "[--no-kit]\n",
                         argv[0]);
            return 2;
        }
    }
    namespace fs = std::filesystem;
    fs::path folder = fs::temp_directory_path() / ("basic-road-" + std::to_string(::getpid()));
    fs::create_directories(folder / "program");
    for (const auto& entry : fs::directory_iterator(TAVREL_BIN_DIR))
        if (entry.is_regular_file() && entry.path().extension() != "" && entry.path().extension() != ".so")
            fs::copy_file(
                entry.path(), folder / "program" / entry.path().filename(), fs::copy_options::overwrite_existing);
    tvhost::Options options;
    options.programFolder = (folder / "program").string();
    options.profileFolder = (folder / "profile").string();
    std::string error;
    if (!tvhost::start(options, &error)) {
        std::fprintf(stderr, "basic_road: %s\n", error.c_str());
        return 1;
    }
    tvhost::setTranscriptSink([](std::string_view t) {
        if (std::getenv("BASIC_ROAD_TRANSCRIPT") != nullptr)
            std::fwrite(t.data(), 1, t.size(), stderr);
    });
    if (tvrxEntryPoint(TVRX_INITIALISE, nullptr) != 0) {
        std::fprintf(stderr, "basic_road: the module does not start\n");
        return 1;
    }
    int status = 0;
    for (long count : o.counts)
        for (Size size : o.sizes)
            if (status == 0)
                status = run(o, count, size, folder.string());
    tvrxEntryPoint(TVRX_UNLOAD, nullptr);
    tvhost::stop();
    fs::remove_all(folder);
    return status;
}
