// The table of the kit's 31 built-in procedures, in table order: a name and
// the procedure's slot set, which lives in the procedure's own file.
#include "kit/procs/proc.h"

// A const object at namespace scope is private to its file by default in C++. The procedure files
// therefore write extern on their definitions as well; without it the names declared here would
// not resolve at link time.
extern const ProcSlots kAdsSlots, kAmbientSlots, kBumpmapSlots, kCinterpSlots, kDiffuseSlots, kDirectedSlots,
    kEnvironmentSlots, kErrorShaderSlots, kFlatSlots, kFogSlots, kGraniteSlots, kGroovesSlots, kInfiniteSlots,
    kInsetSlots, kLirpSlots, kLocalSlots, kMarbleSlots, kMetalSlots, kOpacitySlots, kOverlaySlots, kPhongSlots,
    kRampSlots, kShadowSlots, kSelectSlots, kSpotSlots, kTextureSlots, kTrueFlatSlots, kTrueGouraudRSlots,
    kTrueGouraudRTSlots, kWoodSlots, kUserDefSlots;

// The entry with the null name ends the table, so new procedures go in above it. The names are not
// sorted: shadow stands before select and userDef after wood, so a binary search by name would
// miss entries. A new entry also needs its slot set declared in the list above.
const ProcTableEntry kBuiltinProcs[] = {
    {"ADS", 0, &kAdsSlots},
    {"ambient", 0, &kAmbientSlots},
    {"bumpmap", 0, &kBumpmapSlots},
    {"cinterp", 0, &kCinterpSlots},
    {"diffuse", 0, &kDiffuseSlots},
    {"directed", 0, &kDirectedSlots},
    {"environment", 0, &kEnvironmentSlots},
    {"errorShader", 0, &kErrorShaderSlots},
    {"flat", 0, &kFlatSlots},
    {"fog", 0, &kFogSlots},
    {"granite", 0, &kGraniteSlots},
    {"grooves", 0, &kGroovesSlots},
    {"infinite", 0, &kInfiniteSlots},
    {"inset", 0, &kInsetSlots},
    {"lirp", 0, &kLirpSlots},
    {"local", 0, &kLocalSlots},
    {"marble", 0, &kMarbleSlots},
    {"metal", 0, &kMetalSlots},
    {"opacity", 0, &kOpacitySlots},
    {"overlay", 0, &kOverlaySlots},
    {"phong", 0, &kPhongSlots},
    {"ramp", 0, &kRampSlots},
    {"shadow", 0, &kShadowSlots},
    {"select", 0, &kSelectSlots},
    {"spot", 0, &kSpotSlots},
    {"texture", 0, &kTextureSlots},
    {"trueFlat", 0, &kTrueFlatSlots},
    {"trueGouraudR", 0, &kTrueGouraudRSlots},
    {"trueGouraudRT", 0, &kTrueGouraudRTSlots},
    {"wood", 0, &kWoodSlots},
    {"userDef", 0, &kUserDefSlots},
    {nullptr, 0, nullptr},
};
