// Makes examples/boxes.tvds: a floor, two boxes as polyface meshes (one of
// them the block CUBE, inserted twice), a sphere as a polygon mesh whose
// poles collapse, a spot light with a mapped shadow and a material on the
// sphere's layer, both made by the module's own functions, a view and a
// scene of that view and the light.
//
//   boxes_make <output.tvds>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "drawingdata/attachment.h"
#include "drawingdata/lights.h"
#include "drawingdata/materialentry.h"
#include "drawingdata/renderdata.h"
#include "drawingdata/scenes.h"
#include "drawingdata/shaderinserts.h"
#include "shell/dispatch.h"
#include "shell/functiontable.h"
#include "shell/recovery.h"
#include "tv/tvcore.h"
#include "tv/tved.h"
#include "tv/tvhost.h"
#include "tv/tvrx.h"
#include "tv/tvut.h"

extern "C" int tvrxEntryPoint(int message, void* packet);

namespace {

// A polyface mesh of an axis-aligned box of corner (x, y, z) and sides.
std::string boxMesh(const char* handle, const char* layer, int colour, double x, double y, double z, double w, double d,
                    double h)
{
    std::ostringstream o;
    o << "((0 . \"POLYLINE\") (5 . \"" << handle << "\") (8 . \"" << layer << "\") (62 . " << colour
      << ") (66 . 1) (70 . 64) (71 . 8) (72 . 6)\n   (sub";
    const double c[8][3] = {{x, y, z},
                            {x + w, y, z},
                            {x + w, y + d, z},
                            {x, y + d, z},
                            {x, y, z + h},
                            {x + w, y, z + h},
                            {x + w, y + d, z + h},
                            {x, y + d, z + h}};
    int n = 1;
    for (const auto& p : c)
        o << " ((0 . \"VERTEX\") (5 . \"" << handle << n++ << "\") (10 " << p[0] << " " << p[1] << " " << p[2]
          << ") (70 . 192))";
    // Faces outward: bottom, top, then the four sides.
    const int f[6][4] = {{1, 4, 3, 2}, {5, 6, 7, 8}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 4, 8, 7}, {4, 1, 5, 8}};
    for (const auto& q : f)
        o << " ((0 . \"VERTEX\") (5 . \"" << handle << n++ << "\") (10 0 0 0) (70 . 128) (71 . " << q[0] << ") (72 . "
          << q[1] << ") (73 . " << q[2] << ") (74 . " << q[3] << "))";
    o << " ((0 . \"SEQEND\") (5 . \"" << handle << n << "\"))))";
    return o.str();
}

// A sphere as an M x N polygon mesh closed around (flag 32), its first and
// last rows each one point (the poles).
std::string sphereMesh(const char* handle, const char* layer, double cx, double cy, double cz, double r)
{
    const int rows = 13, columns = 24;
    std::ostringstream o;
    o << "((0 . \"POLYLINE\") (5 . \"" << handle << "\") (8 . \"" << layer << "\") (66 . 1) (70 . 48) (71 . " << rows
      << ") (72 . " << columns << ")\n   (sub";
    int n = 1;
    for (int i = 0; i < rows; ++i) {
        double polar = M_PI * i / (rows - 1);
        for (int j = 0; j < columns; ++j) {
            double azimuth = 2 * M_PI * j / columns;
            double x = cx + r * std::sin(polar) * std::cos(azimuth);
            double y = cy + r * std::sin(polar) * std::sin(azimuth);
            double z = cz - r * std::cos(polar);
            if (i == 0 || i == rows - 1)
                x = cx, y = cy;
            o << " ((0 . \"VERTEX\") (5 . \"" << handle << std::hex << n++ << std::dec << "\") (10 " << x << " " << y
              << " " << z << ") (70 . 64))";
        }
    }
    o << " ((0 . \"SEQEND\") (5 . \"" << handle << std::hex << n << std::dec << "\"))))";
    return o.str();
}

std::string geometry()
{
    std::ostringstream o;
    o << "; The boxes scene: made by tests/e2e/boxes_make.cpp (see its head).\n"
         "(tvdrawing 1\n (header (CLAYER . \"0\"))\n (tables\n  (LAYER\n"
         "   ((5 . \"10\") (2 . \"0\") (62 . 7) (70 . 0))\n"
         "   ((5 . \"11\") (2 . \"FLOOR\") (62 . 8) (70 . 0))\n"
         "   ((5 . \"12\") (2 . \"BOXES\") (62 . 3) (70 . 0))\n"
         "   ((5 . \"13\") (2 . \"SPHERE\") (62 . 2) (70 . 0)))\n"
         "  (STYLE ((5 . \"14\") (2 . \"STANDARD\") (3 . \"txt\") (40 . 0.0) (41 . 1.0) (50 . 0.0) (70 . 0))))\n"
         " (blocks\n  (block ((5 . \"20\") (2 . \"CUBE\") (10 0.0 0.0 0.0) (70 . 0))\n   "
      << boxMesh("21", "0", 0, 0, 0, 0, 1, 1, 1)
      << "))\n (entities\n"
         "  ((0 . \"3DFACE\") (5 . \"30\") (8 . \"FLOOR\") (10 0 0 0) (11 20 0 0) (12 20 20 0) (13 0 20 0))\n  "
      << boxMesh("31", "BOXES", 256, 3, 3, 0, 3, 3, 3) << "\n"
      << "  ((0 . \"INSERT\") (5 . \"32\") (2 . \"CUBE\") (8 . \"BOXES\") (62 . 5) (10 11 4 0) (41 . 2.5) (42 . 2.5) "
         "(43 . 4.0))\n"
         "  ((0 . \"INSERT\") (5 . \"33\") (2 . \"CUBE\") (8 . \"BOXES\") (62 . 1) (10 5 12 0) (41 . 2.0) (42 . 2.0) "
         "(43 . 2.0) (50 . 0.5))\n  "
      << sphereMesh("34", "SPHERE", 14, 14, 3, 3) << ")\n (objects (named . \"1\") (dictionary (5 . \"1\"))))\n";
    return o.str();
}

tvResbuf* words(std::initializer_list<const char*> list)
{
    tvResbuf* head = nullptr;
    tvResbuf** tail = &head;
    for (const char* w : list) {
        *tail = tvutBuildList(TVT_STR, w, 0);
        tail = &(*tail)->next;
    }
    return head;
}

bool fail(const char* what)
{
    std::fprintf(stderr, "boxes_make: %s\n", what);
    return false;
}

bool make()
{
    // The spot light: above and aside, aimed at the boxes, a 512 map.
    LightPlacement& at = drawingData.lightPlacement;
    const double position[3] = {2.0, 1.0, 16.0}, target[3] = {9.0, 9.0, 0.0};
    for (int i = 0; i < 3; ++i) {
        at.position[i] = at.storedPosition[i] = position[i];
        at.target[i] = at.storedTarget[i] = target[i];
    }
    LightData light;
    light.name = "SPOT1";
    for (int i = 0; i < 3; ++i)
        light.target[i] = target[i];
    light.intensity = 15.0;
    light.flags = lightFlagsNew | lightFlagShadows;
    light.shadowMapSize = 512;
    light.coneHalfAngle = 40.0;
    light.coneDelta = 5.0;
    light.shadowSoftness = 1.0;
    tvResbuf* xdata = lightXdataMake(light);
    if (xdata == nullptr || lightInsertBlock("SH_SPOT", xdata) != TV_NORMAL)
        return fail("the spot light cannot be made");
    tvutRelRb(xdata);

    // The material on the sphere's layer: a gold diffuse colour, made as
    // the material dialog makes one, from a working entry.
    MaterialGlobals& g = materialGlobals();
    MaterialEntry* working = materialEntryNewLast();
    materialEntryUnlink(working);
    materialEntrySetName(working, "GOLD");
    const double gold[3] = {0.9, 0.7, 0.2};
    for (int i = 0; i < 3; ++i)
        working->colour[i] = gold[i];
    MaterialRecord* m = working->record;
    m->flags |= channelDiffuse | channelAmbient;
    for (int i = 0; i < 3; ++i) {
        m->diffuse.colour[i] = static_cast<float>(gold[i]);
        m->ambient.colour[i] = static_cast<float>(gold[i]);
    }
    m->diffuse.value = 1.0f;
    m->ambient.value = 0.3f;
    g.working = working;
    int appended = materialEntryAppend();
    g.working = nullptr;
    materialEntryFree(&working);
    if (appended == 0)
        return fail("the material cannot be made");
    if (materialAttachToLayer("SPHERE", "GOLD") == 0)
        return fail("the material cannot be attached");

    // The view and the scene of it with the light.
    if (tvedCommand(TVT_STR, "_.VIEW", TVT_STR, "_S", TVT_STR, "BOXVIEW", 0) != TV_NORMAL)
        return fail("the view cannot be saved");
    tvResbuf* scene = words({"N", "BOXES", "BOXVIEW"});
    tvResbuf* tail = scene;
    while (tail->next != nullptr)
        tail = tail->next;
    tail->next = tvutBuildList(TVT_LB, TVT_STR, "SPOT1", TVT_LE, 0);
    int status = dispatchFunction(fnScene, scene);
    tvutRelRb(scene);
    if (status != TV_T)
        return fail("the scene cannot be made");
    // The scene the preferences name.
    tvResbuf* current = words({"S", "BOXES"});
    status = dispatchFunction(fnScene, current);
    tvutRelRb(current);
    return status == TV_T ? true : fail("the scene cannot be made current");
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: boxes_make <output.tvds>\n");
        return 2;
    }
    namespace fs = std::filesystem;
    fs::path folder = fs::temp_directory_path() / ("boxes-make-" + std::to_string(::getpid()));
    fs::create_directories(folder / "program");
    for (const auto& entry : fs::directory_iterator(TAVREL_BIN_DIR))
        if (entry.is_regular_file() && entry.path().extension() != "" && entry.path().extension() != ".so")
            fs::copy_file(
                entry.path(), folder / "program" / entry.path().filename(), fs::copy_options::overwrite_existing);
    std::string geometryPath = (folder / "geometry.tvds").string();
    std::ofstream(geometryPath) << geometry();
    tvhost::Options options;
    options.programFolder = (folder / "program").string();
    options.profileFolder = (folder / "profile").string();
    std::string error;
    if (!tvhost::start(options, &error) || tvhost::newDocument(geometryPath, &error) == 0) {
        std::fprintf(stderr, "boxes_make: %s\n", error.c_str());
        return 1;
    }
    tvhost::setTranscriptSink([](std::string_view t) { std::fwrite(t.data(), 1, t.size(), stderr); });
    if (tvrxEntryPoint(TVRX_INITIALISE, nullptr) != 0 || tvrxEntryPoint(TVRX_DRAWING_LOADED, nullptr) != 0)
        return 1;
    tvResbuf dir{};
    dir.code = TVT_POINT3D;
    dir.value.point[0] = -0.8;
    dir.value.point[1] = -1.0;
    dir.value.point[2] = 0.9;
    tvhost::setViewVariable("VIEWDIR", &dir, &error);
    tvResbuf centre{};
    centre.code = TVT_POINT3D;
    centre.value.point[0] = 10.0;
    centre.value.point[1] = 10.0;
    centre.value.point[2] = 2.0;
    tvhost::setViewVariable("TARGET", &centre, &error);
    tvhost::setViewVariable("VIEWCTR", &centre, &error);
    tvResbuf size{};
    size.code = TVT_REAL;
    size.value.real = 26.0;
    tvhost::setViewVariable("VIEWSIZE", &size, &error);
    bool made = false;
    runAtRecoveryPoint([&] {
        renderInitDrawing();
        made = make();
    });
    if (!made || !tvhost::saveDrawing(argv[1], &error)) {
        std::fprintf(stderr, "boxes_make: %s\n", error.c_str());
        return 1;
    }
    tvrxEntryPoint(TVRX_UNLOAD, nullptr);
    tvhost::stop();
    fs::remove_all(folder);
    return 0;
}
