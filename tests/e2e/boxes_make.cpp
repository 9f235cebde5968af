// Makes examples/boxes.tvds: a floor, two boxes as polyface meshes (one of
// them the block CUBE, inserted twice), a sphere as a polygon mesh whose
// poles collapse, a spot light with a mapped shadow and a material on the
// sphere's layer, both made by the module's own functions, a view and a
// scene of that view and the light.
//
//   boxes_make <output.tvds>
#include <cmath>
#include <sstream>
#include <string>

#include "drawingdata/attachment.h"
#include "drawingdata/lights.h"
#include "drawingdata/materialentry.h"
#include "drawingdata/renderdata.h"
#include "drawingdata/scenes.h"
#include "drawingdata/shaderinserts.h"
#include "drawingmaker.h"
#include "shell/dispatch.h"
#include "shell/functiontable.h"
#include "tv/tved.h"

namespace {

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
      << drawingmaker::boxMesh("21", "0", 0, 0, 0, 0, 1, 1, 1)
      << "))\n (entities\n"
         "  ((0 . \"3DFACE\") (5 . \"30\") (8 . \"FLOOR\") (10 0 0 0) (11 20 0 0) (12 20 20 0) (13 0 20 0))\n  "
      << drawingmaker::boxMesh("31", "BOXES", 256, 3, 3, 0, 3, 3, 3) << "\n"
      << "  ((0 . \"INSERT\") (5 . \"32\") (2 . \"CUBE\") (8 . \"BOXES\") (62 . 5) (10 11 4 0) (41 . 2.5) (42 . 2.5) "
         "(43 . 4.0))\n"
         "  ((0 . \"INSERT\") (5 . \"33\") (2 . \"CUBE\") (8 . \"BOXES\") (62 . 1) (10 5 12 0) (41 . 2.0) (42 . 2.0) "
         "(43 . 2.0) (50 . 0.5))\n  "
      << sphereMesh("34", "SPHERE", 14, 14, 3, 3) << ")\n (objects (named . \"1\") (dictionary (5 . \"1\"))))\n";
    return o.str();
}

using drawingmaker::fail;
using drawingmaker::words;

bool make()
{
    // The spot light: above and aside, aimed at the boxes, a 512 map.
    const double position[3] = {2.0, 1.0, 16.0}, target[3] = {9.0, 9.0, 0.0};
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
    if (!drawingmaker::makeLight("SH_SPOT", light, position))
        return false;

    // The material on the sphere's layer: a gold diffuse colour.
    const double gold[3] = {0.9, 0.7, 0.2};
    if (!drawingmaker::makeMaterial("GOLD", gold, 0.3f, 0, "SPHERE"))
        return false;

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
    auto view = [] {
        drawingmaker::setPoint("VIEWDIR", -0.8, -1.0, 0.9);
        drawingmaker::setPoint("TARGET", 10.0, 10.0, 2.0);
        drawingmaker::setPoint("VIEWCTR", 10.0, 10.0, 2.0);
        drawingmaker::setReal("VIEWSIZE", 26.0);
    };
    return drawingmaker::run(argc, argv, "boxes_make", geometry(), view, make);
}
