// Lights and surfaces of the basic renderer and its lighting model. Light
// colours are premultiplied by the intensity once per frame; flat and
// per-vertex shading evaluate basicShadePoint once per polygon or vertex.
#include "output/basiclights.h"

#include <cmath>
#include <cstring>

#include "output/basicframe.h"

namespace {

// Lights and surfaces for a frame are collected here and then evaluated point by point. Added
// lights go onto a linked list, which buildBasicLightRecords flattens into the array in basicFrame
// that basicShadePoint walks, so a light added after that build is not seen until the next one.
// Surfaces are interned in a chained hash table keyed on diffuse colour. Records and nodes come
// from blockTake, and basicLightsReset merely forgets the pointers to them.
struct BasicLightRecord {
    BasicLightInput light;
    BasicLightRecord* next;
};

struct SurfaceNode {
    BasicSurface* surface;
    SurfaceNode* next;
};

BasicLightRecord* lightList = nullptr;
int lightCount = 0;
SurfaceNode* surfaceTable[surfaceSlots];
int surfaceCount = 0;

constexpr double pi = 3.14159265358979323846;
// The smallest change of a colour channel that can change its byte.
constexpr float oneLevel = 1.0f / 256.0f;

float dot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The factor just under 8 keeps a channel of 1.0 in step 7: 7.9999 truncates to 7, and 0.5 gives
// 3.
int slotPart(float v)
{
    // Truncation toward zero; a channel outside 0..1 sends the surface to
    // the last slot through the unsigned comparison below.
    double t = 7.9999 * static_cast<double>(v);
    // Not-a-number fails both comparisons and lands here too, since casting it or a huge value to
    // int would be undefined.
    if (!(t > -1e9 && t < 1e9))
        return 1 << 20;
    return static_cast<int>(t);
}

}  // namespace

// Grows exponentially with shininess: 0 gives 0.001 and 1 gives about 0.5.
float highlightWidth(float shininess)
{
    return static_cast<float>(std::pow(10.0, 2.7 * static_cast<double>(shininess) - 3.0));
}

int basicSurfaceSlot(const float diffuse[3])
{
    // Blue weighs most: red 0.5, green 0, blue 1 gives 448 + 0 + 3 = 451. The sum is 64-bit
    // because a part may near 1e9, and 64 times that overflows an int.
    long long slot = 64LL * slotPart(diffuse[2]) + 8LL * slotPart(diffuse[1]) + slotPart(diffuse[0]);
    // In-range colours reach at most 511, so slot 512 is left for the rest.
    if (slot < 0 || slot >= surfaceSlots - 1)
        return surfaceSlots - 1;
    return static_cast<int>(slot);
}

void basicLightsReset()
{
    for (SurfaceNode*& slot : surfaceTable)
        slot = nullptr;
    surfaceCount = 0;
    lightList = nullptr;
    lightCount = 0;
    basicFrame.lightFlags = 0;
    basicFrame.lights = nullptr;
    basicFrame.lightRecords = 0;
    basicFrame.lightsBuilt = false;
}

int basicAddLight(const BasicLightInput* input)
{
    if (input->kind < basicLightAmbient || input->kind > basicLightSpot)
        return -1;
    // Success, yet neither the count nor the flags change.
    if (input->intensity == 0.0f)
        return 0;
    auto* record = static_cast<BasicLightRecord*>(blockTake(sizeof(BasicLightRecord)));
    if (record == nullptr)
        return -1;
    record->light = *input;
    // Pushing at the front means the records are later built in reverse order of adding.
    record->next = lightList;
    lightList = record;
    ++lightCount;
    if (input->kind == basicLightDistant)
        basicFrame.lightFlags |= lightFlagDistant;
    else if (input->kind != basicLightAmbient)
        basicFrame.lightFlags |= lightFlagLocal;
    return 0;
}

int basicLightCount() { return lightCount; }

std::uint32_t basicLightFlags() { return basicFrame.lightFlags; }

int buildBasicLightRecords()
{
    LightShadeRecord* records = nullptr;
    // With no lights the array stays null, but the build still counts as done.
    if (lightCount > 0) {
        records = static_cast<LightShadeRecord*>(blockTake(sizeof(LightShadeRecord) * lightCount));
        if (records == nullptr)
            return -1;
    }
    int n = 0;
    for (BasicLightRecord* l = lightList; l != nullptr; l = l->next, ++n) {
        LightShadeRecord& r = records[n];
        // Fields a kind does not use stay zero, so a distant light reads as attenuationNone.
        std::memset(&r, 0, sizeof r);
        const BasicLightInput& in = l->light;
        r.kind = in.kind;
        for (int k = 0; k < 3; ++k)
            r.colour[k] = in.colour[k] * in.intensity;
        if (in.kind == basicLightDistant)
            std::memcpy(r.direction, in.direction, sizeof r.direction);
        if (in.kind == basicLightPoint || in.kind == basicLightSpot) {
            std::memcpy(r.position, in.position, sizeof r.position);
            r.attenuation = in.attenuation;
        }
        if (in.kind == basicLightSpot) {
            std::memcpy(r.direction, in.direction, sizeof r.direction);
            // The input is a full cone angle in degrees, so dividing by 360 gives the half angle
            // in radians: 60 becomes cos 30°, about 0.866.
            r.cosHotspot = static_cast<float>(std::cos(static_cast<double>(in.hotspot) * pi / 360.0));
            r.cosFalloff = static_cast<float>(std::cos(static_cast<double>(in.falloff) * pi / 360.0));
            // Equal cones would divide by zero; they have no fading zone, so 0 serves.
            r.ramp = r.cosHotspot != r.cosFalloff ? 1.0f / (r.cosHotspot - r.cosFalloff) : 0.0f;
        }
    }
    basicFrame.lights = records;
    basicFrame.lightRecords = n;
    basicFrame.lightsBuilt = true;
    return 0;
}

BasicSurface* basicSurfaceLookup(const float values[surfaceValues], int* slotOut)
{
    int slot = basicSurfaceSlot(values + 3);
    *slotOut = slot;
    // Colours are compared bit for bit, so 0.0 and -0.0 make different surfaces. The slot is
    // reported on a miss as well, for basicInternSurface to link into.
    for (SurfaceNode* node = surfaceTable[slot]; node != nullptr; node = node->next) {
        const BasicSurface* s = node->surface;
        if (std::memcmp(s->diffuse, values + 3, sizeof s->diffuse) == 0 &&
            std::memcmp(s->specular, values + 6, sizeof s->specular) == 0 &&
            std::memcmp(s->ambient, values, sizeof s->ambient) == 0 && s->shininess == values[9])
            return node->surface;
    }
    return nullptr;
}

BasicSurface* basicInternSurface(const float values[surfaceValues])
{
    int slot = 0;
    if (BasicSurface* found = basicSurfaceLookup(values, &slot))
        return found;
    auto* s = static_cast<BasicSurface*>(blockTake(sizeof(BasicSurface)));
    auto* node = static_cast<SurfaceNode*>(blockTake(sizeof(SurfaceNode)));
    // Tested before anything is linked, so a failure leaves the table and count as they were.
    if (s == nullptr || node == nullptr)
        return nullptr;
    std::memcpy(s->ambient, values, sizeof s->ambient);
    std::memcpy(s->diffuse, values + 3, sizeof s->diffuse);
    std::memcpy(s->specular, values + 6, sizeof s->specular);
    s->shininess = values[9];
    s->highlightWidth = highlightWidth(s->shininess);
    ++surfaceCount;
    node->surface = s;
    node->next = surfaceTable[slot];
    surfaceTable[slot] = node;
    return s;
}

int basicSurfaceCount() { return surfaceCount; }

void setBasicCurrentSurface(const BasicSurface* surface) { basicFrame.surface = surface; }

int basicShadePoint(float colourOut[3])
{
    const BasicFrame& f = basicFrame;
    const BasicSurface& s = *f.surface;
    const float* N = f.normal;
    const float* V = f.view;
    float k = s.highlightWidth;
    // Twice the normal-view cosine, shared by every light's reflection term; ambient light alone
    // never needs it.
    float n = f.lightFlags != 0 ? 2.0f * dot(N, V) : 0.0f;
    float A[3] = {0, 0, 0};
    for (int i = 0; i < f.lightRecords; ++i) {
        const LightShadeRecord& l = f.lights[i];
        if (l.kind == basicLightAmbient) {
            for (int c = 0; c < 3; ++c)
                A[c] += l.colour[c] * s.ambient[c];
            continue;
        }
        float L[3];
        float a = 1.0f;
        if (l.kind == basicLightDistant) {
            std::memcpy(L, l.direction, sizeof L);
        } else {
            for (int c = 0; c < 3; ++c)
                L[c] = l.position[c] - f.point[c];
            double dist = vecNormalizeLength(L);
            if (l.attenuation == attenuationLinear)
                a = dist != 0 ? static_cast<float>(1.0 / dist) : 0.0f;
            else if (l.attenuation == attenuationSquare)
                a = dist != 0 ? static_cast<float>(1.0 / (dist * dist)) : 0.0f;
        }
        float d = dot(N, L);
        // Lights behind the surface add neither diffuse nor highlight.
        if (!(d > 0))
            continue;
        if (l.kind == basicLightSpot) {
            float q = dot(L, l.direction);
            if (!(q > l.cosFalloff))
                continue;
            // Between the cones the light fades linearly in the cosine: with cosines 0.866 and
            // 0.707 the ramp is about 6.29, so q = 0.75 keeps about 0.27.
            if (q < l.cosHotspot)
                a *= (q - l.cosFalloff) * l.ramp;
        }
        float D[3];
        for (int c = 0; c < 3; ++c)
            D[c] = a * d * s.diffuse[c];
        // The cosine between the view and the mirrored light direction, 2(N·L)(N·V) - V·L, found
        // without building the mirrored vector.
        float t = d * n - dot(V, L);
        if (t > 0) {
            // Gives 1 at t = 1 and drops faster for small k: at t = 0.9, k = 0.5 gives 0.75 but k
            // = 0.001 only about 0.009.
            float h = t * k / (k + 1 - t);
            // D already carries a in its diffuse part, so the highlight needs it separately; in
            // the cases skipped a is still 1.
            if (l.kind != basicLightDistant && (l.attenuation != attenuationNone || l.kind == basicLightSpot))
                h *= a;
            for (int c = 0; c < 3; ++c)
                D[c] += h * s.specular[c];
        }
        for (int c = 0; c < 3; ++c)
            A[c] += l.colour[c] * D[c];
    }
    float m = A[0] > A[1] ? A[0] : A[1];
    m = A[2] > m ? A[2] : m;
    for (int c = 0; c < 3; ++c) {
        // Dividing all channels by the largest keeps their ratios, where clamping would shift the
        // hue: (2, 1, 0.5) becomes (1, 0.5, 0.25).
        if (m > 1)
            A[c] /= m;
        colourOut[c] = A[c] > 0 ? A[c] : 0.0f;
    }
    return 0;
}

float specularCutoff(const float lightColour[3], const BasicSurface* surface)
{
    float m = surface->specular[0] * lightColour[0];
    for (int c = 1; c < 3; ++c)
        if (surface->specular[c] * lightColour[c] > m)
            m = surface->specular[c] * lightColour[c];
    float k = surface->highlightWidth;
    // Solves m·t·k / (k + 1 - t) = oneLevel for t, the highlight formula of basicShadePoint under
    // the strongest channel product m. With m = 1 and k = 0.5 the cutoff is about 0.012; with m =
    // 0 it is k + 1, which no cosine reaches.
    return (k + 1) * oneLevel / (m * k + oneLevel);
}
