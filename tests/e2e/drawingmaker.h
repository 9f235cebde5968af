// The frame of the makers of the example drawings: a host of its own on a
// copy of the built program folder, the maker's geometry opened as a new
// document, the module started on it, the maker's own records made by the
// module's functions at the recovery point, and the drawing saved.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <string>
#include <unistd.h>

#include "drawingdata/attachment.h"
#include "drawingdata/lights.h"
#include "drawingdata/material.h"
#include "drawingdata/materialentry.h"
#include "drawingdata/renderdata.h"
#include "drawingdata/shaderinserts.h"
#include "shell/recovery.h"
#include "tv/tvcore.h"
#include "tv/tvhost.h"
#include "tv/tvrx.h"
#include "tv/tvut.h"

extern "C" int tvrxEntryPoint(int message, void* packet);

namespace drawingmaker {

// A list of strings, as a command's arguments.
inline tvResbuf* words(std::initializer_list<const char*> list)
{
    tvResbuf* head = nullptr;
    tvResbuf** tail = &head;
    for (const char* w : list) {
        *tail = tvutBuildList(TVT_STR, w, 0);
        tail = &(*tail)->next;
    }
    return head;
}

// A polyface mesh of an axis-aligned box of corner (x, y, z) and sides.
inline std::string boxMesh(const char* handle, const char* layer, int colour, double x, double y, double z, double w,
                           double d, double h)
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

inline const char* makerName = "maker";

inline bool fail(const char* what)
{
    std::fprintf(stderr, "%s: %s\n", makerName, what);
    return false;
}

inline void setPoint(const char* variable, double x, double y, double z)
{
    tvResbuf v{};
    v.code = TVT_POINT3D;
    v.value.point[0] = x;
    v.value.point[1] = y;
    v.value.point[2] = z;
    std::string error;
    tvhost::setViewVariable(variable, &v, &error);
}

inline void setReal(const char* variable, double value)
{
    tvResbuf v{};
    v.code = TVT_REAL;
    v.value.real = value;
    std::string error;
    tvhost::setViewVariable(variable, &v, &error);
}

// A light of the block (OVERHEAD, DIRECT, SH_SPOT) at the position, aimed
// at the light's target, made as LIGHT makes one.
inline bool makeLight(const char* block, const LightData& light, const double position[3])
{
    LightPlacement& at = drawingData.lightPlacement;
    for (int i = 0; i < 3; ++i) {
        at.position[i] = at.storedPosition[i] = position[i];
        at.target[i] = at.storedTarget[i] = light.target[i];
    }
    tvResbuf* xdata = lightXdataMake(light);
    bool made = xdata != nullptr && lightInsertBlock(block, xdata) == TV_NORMAL;
    if (xdata != nullptr)
        tvutRelRb(xdata);
    return made ? true : fail("the light cannot be made");
}

// A material made as the material dialog makes one, from a working
// entry: the colour as its diffuse colour (value 1) and its ambient colour
// (ambientValue), the channels in without switched off; attached to the
// layer.
inline bool makeMaterial(const char* name, const double colour[3], float ambientValue, unsigned without,
                         const char* layer)
{
    MaterialGlobals& g = materialGlobals();
    MaterialEntry* working = materialEntryNewLast();
    materialEntryUnlink(working);
    materialEntrySetName(working, name);
    for (int i = 0; i < 3; ++i)
        working->colour[i] = colour[i];
    MaterialRecord* m = working->record;
    m->flags |= channelDiffuse | channelAmbient;
    m->flags &= ~static_cast<std::int32_t>(without);
    for (int i = 0; i < 3; ++i) {
        m->diffuse.colour[i] = static_cast<float>(colour[i]);
        m->ambient.colour[i] = static_cast<float>(colour[i]);
    }
    m->diffuse.value = 1.0f;
    m->ambient.value = ambientValue;
    g.working = working;
    int appended = materialEntryAppend();
    g.working = nullptr;
    materialEntryFree(&working);
    if (appended == 0)
        return fail("the material cannot be made");
    if (materialAttachToLayer(layer, name) == 0)
        return fail("the material cannot be attached");
    return true;
}

// The maker's main: argv[1] is the drawing to write. beforeModule runs on
// the opened geometry before the module starts (the view), make once the
// drawing is prepared; 0 when the drawing was written.
inline int run(int argc, char** argv, const char* name, const std::string& geometry,
               const std::function<void()>& beforeModule, const std::function<bool()>& make)
{
    makerName = name;
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output.tvds>\n", name);
        return 2;
    }
    namespace fs = std::filesystem;
    fs::path folder = fs::temp_directory_path() / (std::string(name) + "-" + std::to_string(::getpid()));
    fs::create_directories(folder / "program");
    for (const auto& entry : fs::directory_iterator(TAVREL_BIN_DIR))
        if (entry.is_regular_file() && entry.path().extension() != "" && entry.path().extension() != ".so")
            fs::copy_file(
                entry.path(), folder / "program" / entry.path().filename(), fs::copy_options::overwrite_existing);
    std::string geometryPath = (folder / "geometry.tvds").string();
    std::ofstream(geometryPath) << geometry;
    tvhost::Options options;
    options.programFolder = (folder / "program").string();
    options.profileFolder = (folder / "profile").string();
    std::string error;
    if (!tvhost::start(options, &error) || tvhost::newDocument(geometryPath, &error) == 0) {
        std::fprintf(stderr, "%s: %s\n", name, error.c_str());
        return 1;
    }
    tvhost::setTranscriptSink([](std::string_view t) { std::fwrite(t.data(), 1, t.size(), stderr); });
    if (tvrxEntryPoint(TVRX_INITIALISE, nullptr) != 0 || tvrxEntryPoint(TVRX_DRAWING_LOADED, nullptr) != 0)
        return 1;
    if (beforeModule)
        beforeModule();
    bool made = false;
    runAtRecoveryPoint([&] {
        renderInitDrawing();
        made = make();
    });
    if (!made || !tvhost::saveDrawing(argv[1], &error)) {
        std::fprintf(stderr, "%s: %s\n", name, error.c_str());
        return 1;
    }
    tvrxEntryPoint(TVRX_UNLOAD, nullptr);
    tvhost::stop();
    fs::remove_all(folder);
    return 0;
}

}  // namespace drawingmaker
