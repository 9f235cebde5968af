// The basic renderer's lights and surfaces: a light list of ambient,
// distant, point and spot lights, surfaces interned in a small hash table so
// that equal materials share one record, and the local lighting model with
// its rational highlight.
#pragma once

#include <cstdint>

enum BasicLightKind : std::uint32_t {
    basicLightAmbient = 1,
    basicLightDistant = 2,
    basicLightPoint = 3,
    basicLightSpot = 4,
};

enum BasicAttenuation : std::uint32_t {
    attenuationNone = 0,
    attenuationLinear = 1,
    attenuationSquare = 2,
};

struct BasicLightInput {
    std::uint32_t kind;
    float colour[3];
    float intensity;
    float position[3];   // point and spot
    float direction[3];  // distant and spot: unit, toward the light
    std::uint32_t attenuation;
    float hotspot;  // spot: full cone angles in degrees
    float falloff;
};

struct BasicSurface {
    float ambient[3];
    float diffuse[3];
    float specular[3];
    float shininess;
    float highlightWidth;
};

inline constexpr int surfaceSlots = 513;
inline constexpr int surfaceValues = 10;

// 0, or -1 for a kind outside 1..4 or when no record can be had; a light of
// intensity 0 is left out.
int basicAddLight(const BasicLightInput* input);
int buildBasicLightRecords();
// The record holding exactly these ten values (ambient, diffuse, specular,
// shininess), made when there is none; null when memory is short.
BasicSurface* basicInternSurface(const float values[surfaceValues]);
// The surface the next polygons take.
void setBasicCurrentSurface(const BasicSurface* surface);
BasicSurface* basicSurfaceLookup(const float values[surfaceValues], int* slotOut);
int basicSurfaceSlot(const float diffuse[3]);
int basicSurfaceCount();
float highlightWidth(float shininess);

// The colour of the current point (Part of the frame: surface, point,
// normal and view vector set by the scan conversion).
int basicShadePoint(float colourOut[3]);
// The smallest reflection cosine whose highlight can change a colour byte.
float specularCutoff(const float lightColour[3], const BasicSurface* surface);

// The light flags: distant lights, point or spot lights.
enum BasicLightFlag : std::uint32_t { lightFlagDistant = 1, lightFlagLocal = 2 };
std::uint32_t basicLightFlags();
int basicLightCount();
