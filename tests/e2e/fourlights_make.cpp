// Makes examples/fourlights.tvds, the drawing on which the basic renderer's
// tests check pixels against the lighting model: a floor and a face turned
// away from a viewer above (3DFACEs), a box (a polyface mesh), and a
// distant, a point and a spot light, each of one primary colour, beside
// the ambient light of the preferences; materials of a known diffuse and
// ambient colour and no highlight on every layer. The lights and the
// materials are made by the module's own functions.
//
//   fourlights_make <output.tvds>
#include <sstream>
#include <string>

#include "drawingdata/lights.h"
#include "drawingdata/material.h"
#include "drawingmaker.h"
#include "fourlights.h"

namespace {

std::string face(const char* handle, const char* layer, const double (&p)[4][3])
{
    std::ostringstream o;
    o << "  ((0 . \"3DFACE\") (5 . \"" << handle << "\") (8 . \"" << layer << "\")";
    for (int i = 0; i < 4; ++i)
        o << " (1" << i << " " << p[i][0] << " " << p[i][1] << " " << p[i][2] << ")";
    o << ")\n";
    return o.str();
}

std::string geometry()
{
    using namespace fourlights;
    std::ostringstream o;
    o << "; The four lights drawing: made by tests/e2e/fourlights_make.cpp (see its head).\n"
         "(tvdrawing 1\n (header (CLAYER . \"0\"))\n (tables\n  (LAYER\n"
         "   ((5 . \"10\") (2 . \"0\") (62 . 7) (70 . 0))\n"
         "   ((5 . \"11\") (2 . \"FLOOR\") (62 . 8) (70 . 0))\n"
         "   ((5 . \"12\") (2 . \"BOX\") (62 . 3) (70 . 0))\n"
         "   ((5 . \"13\") (2 . \"BACK\") (62 . 1) (70 . 0)))\n"
         "  (STYLE ((5 . \"14\") (2 . \"STANDARD\") (3 . \"txt\") (40 . 0.0) (41 . 1.0) (50 . 0.0) (70 . 0))))\n"
         " (blocks)\n (entities\n"
      << face("30", "FLOOR", floorFace) << face("31", "BACK", backFace) << "  "
      << drawingmaker::boxMesh("32",
                               "BOX",
                               256,
                               box[0][0],
                               box[0][1],
                               box[0][2],
                               box[1][0] - box[0][0],
                               box[1][1] - box[0][1],
                               box[1][2] - box[0][2])
      << ")\n (objects (named . \"1\") (dictionary (5 . \"1\"))))\n";
    return o.str();
}

bool light(const char* block, const char* name, const fourlights::Light& l, int falloff)
{
    LightData d;
    d.name = name;
    for (int i = 0; i < 3; ++i) {
        d.target[i] = l.target[i];
        d.colour[i] = l.colour[i];
    }
    d.intensity = l.intensity;
    d.flags = (lightFlagsNew & ~lightFalloffMask) | falloff << lightFalloffShift;
    d.coneHalfAngle = l.coneHalfAngle;
    d.coneDelta = l.coneDelta;
    return drawingmaker::makeLight(block, d, l.position);
}

bool make()
{
    using namespace fourlights;
    const unsigned noHighlight = channelSpecular | channelShininess;
    return light("DIRECT", "SUN", distant, 0) && light("OVERHEAD", "LAMP", point, pointFalloff) &&
           light("SH_SPOT", "SPOT", spot, spotFalloff) &&
           drawingmaker::makeMaterial("WHITE", white.colour, white.ambientValue, noHighlight, "FLOOR") &&
           drawingmaker::makeMaterial("CLAY", clay.colour, clay.ambientValue, noHighlight, "BOX") &&
           (materialAttachToLayer("BACK", "CLAY") != 0 || drawingmaker::fail("the material cannot be attached"));
}

}  // namespace

int main(int argc, char** argv) { return drawingmaker::run(argc, argv, "fourlights_make", geometry(), nullptr, make); }
