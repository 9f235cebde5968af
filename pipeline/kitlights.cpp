// Light descriptors and shadow-map names.
#include "pipeline/kitlights.h"

#include <cctype>
#include <cmath>
#include <cstdio>

#include "drawingdata/renderdata.h"
#include "kit/kit.h"
#include "kit/procs/shadow_views.h"
#include "pipeline/lighttable.h"
#include "shell/extents.h"
#include "shell/memory.h"
#include "shell/msgformat.h"
#include "shell/msgprint.h"
#include "shell/sysvars.h"
#include "tv/tved.h"

namespace {

// Turns light table entries into descriptor texts, the ambient light first, and hands them to the
// renderer. emitLights gets the texts from lightDescriptors, which passes the table to
// lightDescriptorsOf; that adds shadowOptions to lights with mapped shadows. The passes share
// mapsNamed, the count of map names given out since the last build. endShadowMaps deletes that
// many files, so it must run before descriptors are built again, or the restarted count loses
// track of the earlier maps.
constexpr int shadowFlag = 1;
constexpr int flagsNoShadow = 4;
constexpr int flagsMappedShadow = 14;
constexpr int flagsScanShadow = 5;
constexpr int flagsRayShadow = 36;
// Of the flag words above only 14 (8+4+2) contains this bit; 4, 5 (4+1) and 36 (32+4) do not, so
// the test picks out mapped shadows alone.
constexpr int mappedShadowBit = 2;
constexpr float smallestDistance = 1e-6f;
constexpr double biasDivisor = 350.0;
constexpr int pointLightMaps = 6;
constexpr std::size_t bytesPerMapTexel = 8;

int mapsNamed = 0;

bool shadowOn() { return drawingData.prefs.toggles[toggleShadow] != 0; }

// Starts from the scene's box and replaces it with the extents of the light's bounding objects, if
// a selection is set and its extents can be found. Otherwise the scene's box stands.
void shadowBox(const LightTableEntry* light, float out[6])
{
    double box[6];
    sceneBoxGet(box);
    if (light->boundingObjects.w[0] != 0 || light->boundingObjects.w[1] != 0) {
        double own[6];
        if (getSelectionExtents(&light->boundingObjects, own))
            for (int i = 0; i < 6; ++i)
                box[i] = own[i];
    }
    // The kit's frame: z negated, so the box's z bounds swap.
    out[0] = static_cast<float>(box[0]);
    out[1] = static_cast<float>(box[1]);
    // With z running from 2 to 5, out[2] becomes -5 and out[5] becomes -2, so the minimum stays
    // below the maximum.
    out[2] = static_cast<float>(-box[5]);
    out[3] = static_cast<float>(box[3]);
    out[4] = static_cast<float>(box[4]);
    out[5] = static_cast<float>(-box[2]);
}

// Expects position and direction in the kit's frame, z already negated. It only ever sets
// outOfMemory to true, so the caller clears it once and one large map among many lights is
// remembered. The text is completed even then.
std::string shadowOptions(const LightTableEntry* light, char type, const double position[3], const double direction[3],
                          const VlCamera* camera, const VlRenderView* view, bool* outOfMemory)
{
    float box[6];
    shadowBox(light, box);
    float p[3] = {static_cast<float>(position[0]), static_cast<float>(position[1]), static_cast<float>(position[2])};
    float d[3] = {static_cast<float>(direction[0]), static_cast<float>(direction[1]), static_cast<float>(direction[2])};
    float hither = 0.0f, yon = smallestDistance;
    int size = static_cast<int>(light->shadowMapSize);
    // A softness of 1 gives noise 0; a softness of 3 gives noise 0.2 and resFactor 3.
    std::string s = formatText(" noise=%g xRes=%d yRes=%d resFactor=%g",
                               (light->shadowSoftness - 1.0) * 0.1,
                               size,
                               size,
                               light->shadowSoftness);
    // The size is squared as size_t, so large maps do not overflow an int. A map of 1024 asks for
    // 1024 * 1024 * 8 bytes, which is 8 MiB.
    if (!memoryAvailable(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * bytesPerMapTexel))
        *outOfMemory = true;
    // A point light takes six names in a row: after one spot light that used smap0.map, it gets
    // smap1.map to smap6.map.
    if (type == 'P') {
        std::string names[pointLightMaps];
        for (std::string& n : names)
            n = shadowMapName(mapsNamed++);
        localShadowView(camera, box, p, &hither, &yon);
        s += formatText(" sMapName0=%s sMapName1=%s sMapName2=%s sMapName3=%s sMapName4=%s sMapName5=%s",
                        names[0],
                        names[1],
                        names[2],
                        names[3],
                        names[4],
                        names[5]);
        s += formatText(" hither=%g yon=%g", hither, yon);
    } else if (type == 'D') {
        std::string name = shadowMapName(mapsNamed++);
        float plane = 0.0f, origin[3] = {0, 0, 0};
        infiniteShadowView(camera, view, box, d, &hither, &yon, &plane, origin);
        s += formatText(" sMapName=%s hither=%g yon=%g camOrigin=%g,%g,%g projPlaneSize=%g",
                        name,
                        hither,
                        yon,
                        origin[0],
                        origin[1],
                        origin[2],
                        plane);
    } else {
        std::string name = shadowMapName(mapsNamed++);
        spotShadowView(camera, view, box, p, d, &hither, &yon);
        // The distances go into a spot light's text only when bounding objects are set. Without
        // them they still feed the bias below.
        bool bounded = light->boundingObjects.w[0] != 0 || light->boundingObjects.w[1] != 0;
        // Tidied here as well as below, because the spot light's text is built before the common
        // clean-up is reached.
        if (std::fabs(hither) < smallestDistance)
            hither = 0.0f;
        if (std::fabs(yon) < smallestDistance)
            yon = smallestDistance;
        s +=
            bounded ? formatText(" sMapName=%s hither=%g yon=%g", name, hither, yon) : formatText(" sMapName=%s", name);
    }
    if (std::fabs(hither) < smallestDistance)
        hither = 0.0f;
    if (std::fabs(yon) < smallestDistance)
        yon = smallestDistance;
    // The biases grow with the depth that the map covers. With hither 10 and yon 710 the span is
    // 700, and a minBias option of 2 is written as 700 * 2 / 350 = 4. The lower limit keeps equal
    // distances from making both biases zero.
    double span = std::fabs(static_cast<double>(hither) - static_cast<double>(yon));
    if (span < smallestDistance)
        span = smallestDistance;
    s += formatText(" minBias=%g maxBias=%g",
                    span * drawingData.options.minBias / biasDivisor,
                    span * drawingData.options.maxBias / biasDivisor);
    return s;
}

}  // namespace

// The order of the tests matters: a light with a map size above 0 gets a mapped shadow even when
// ray tracing, and rayTrace decides only for lights without one.
int lightFlagsWord(const LightTableEntry* light, bool rayTrace)
{
    if (!shadowOn() || (light->flags & shadowFlag) == 0)
        return flagsNoShadow;
    if (light->shadowMapSize > 0)
        return flagsMappedShadow;
    return rayTrace ? flagsRayShadow : flagsScanShadow;
}

// Mode 1 gives " falloff=0,1,0" and mode 2 gives " falloff=0,0,1". A higher mode gives two zeros.
std::string falloffOption(int mode)
{
    if (mode < 1)
        return {};
    return formatText(" falloff=0,%g,%g", mode == 1 ? 1.0 : 0.0, mode == 2 ? 1.0 : 0.0);
}

// The name depends only on n and the folder setting. endShadowMaps relies on this: it rebuilds the
// names to delete the files, so the folder must not change in between.
std::string shadowMapName(int n)
{
    const char* folder = getHostEnv("TempDirectory");
    if (folder == nullptr || *folder == '\0')
        return formatText("smap%d.map", n);
    std::string f = folder;
    // One trailing separator is dropped because one is added below: both "C:\temp" and "C:\temp\"
    // lead to "C:\temp\smap0.map".
    if (!f.empty() && (f.back() == '\\' || f.back() == '/'))
        f.pop_back();
    // The host takes either separator; a folder given with slashes keeps
    // them.
    char separator = f.find('/') != std::string::npos && f.find('\\') == std::string::npos ? '/' : '\\';
    return f + separator + formatText("smap%d.map", n);
}

std::vector<std::string> lightDescriptors(const VlCamera* camera, const VlRenderView* view, bool rayTrace,
                                          bool* outOfMemory)
{
    int n = lightTableCount();
    // An empty table passes null with a count of 0, so entry 0 is not asked for when it does not
    // exist.
    return lightDescriptorsOf(n > 0 ? lightTableEntry(0) : nullptr, n, camera, view, rayTrace, outOfMemory);
}

std::vector<std::string> lightDescriptorsOf(const LightTableEntry* lights, int count, const VlCamera* camera,
                                            const VlRenderView* view, bool rayTrace, bool* outOfMemory)
{
    std::vector<std::string> out;
    *outOfMemory = false;
    const PrefSettings& p = drawingData.prefs;
    out.push_back(formatText("ambient color=%g,%g,%g",
                             p.ambientColor[0] * p.ambientIntensity,
                             p.ambientColor[1] * p.ambientIntensity,
                             p.ambientColor[2] * p.ambientIntensity));
    // Names start again at 0 with every build, so a later build reuses the file names of the one
    // before.
    mapsNamed = 0;
    for (int i = 0; i < count; ++i) {
        const LightTableEntry* e = &lights[i];
        int flags = lightFlagsWord(e, rayTrace);
        // The letter counts in either case. The cast to unsigned char is needed because toupper is
        // undefined for negative values other than EOF.
        char type = static_cast<char>(std::toupper(static_cast<unsigned char>(e->type[0])));
        double colour[3] = {e->colour[0] * e->intensity, e->colour[1] * e->intensity, e->colour[2] * e->intensity};
        // The kit's z axis runs the other way: a light at 1,2,3 is written at 1,2,-3.
        double position[3] = {e->position[0], e->position[1], -e->position[2]};
        double direction[3] = {0, 0, 0};
        std::string s;
        if (type == 'D') {
            // A distant light's direction runs from the target back to the light, the reverse of a
            // spot light's. With the light at z 10 and the target at z 0, this gives z -10, where
            // the spot branch gives 10.
            direction[0] = e->position[0] - e->target[0];
            direction[1] = e->position[1] - e->target[1];
            direction[2] = -(e->position[2] - e->target[2]);
            s = formatText("infinite direction=%g,%g,%g color=%g,%g,%g flags=%d",
                           direction[0],
                           direction[1],
                           direction[2],
                           colour[0],
                           colour[1],
                           colour[2],
                           flags);
        } else if (type == 'S') {
            direction[0] = e->target[0] - e->position[0];
            direction[1] = e->target[1] - e->position[1];
            direction[2] = -(e->target[2] - e->position[2]);
            // The table holds half angles and the descriptor takes full ones: a half angle of 30
            // with a cone difference of 5 gives inner=50 and outer=60.
            s = formatText("spot position=%g,%g,%g, direction=%g,%g,%g color=%g,%g,%g inner=%g outer=%g flags=%d",
                           position[0],
                           position[1],
                           position[2],
                           direction[0],
                           direction[1],
                           direction[2],
                           colour[0],
                           colour[1],
                           colour[2],
                           2.0 * (e->falloffHalfAngle - e->coneDifference),
                           2.0 * e->falloffHalfAngle,
                           flags);
            s += falloffOption(e->falloffMode);
        } else {
            // Any other letter is treated as a point light. Setting the type here makes
            // shadowOptions take its six-map branch too.
            type = 'P';
            s = formatText("local position=%g,%g,%g color=%g,%g,%g flags=%d",
                           position[0],
                           position[1],
                           position[2],
                           colour[0],
                           colour[1],
                           colour[2],
                           flags);
            s += falloffOption(e->falloffMode);
        }
        if (shadowOn() && (flags & mappedShadowBit) != 0)
            s += shadowOptions(e, type, position, direction, camera, view, outOfMemory);
        out.push_back(std::move(s));
    }
    return out;
}

int emitLights(VlRenderer* renderer, const VlCamera* camera, const VlRenderView* view, bool rayTrace)
{
    bool outOfMemory = false;
    std::vector<std::string> texts = lightDescriptors(camera, view, rayTrace, &outOfMemory);
    // These pointers refer into texts, which must stay alive and unchanged until setLightProcs
    // returns.
    std::vector<const char*> list;
    for (const std::string& t : texts)
        list.push_back(t.c_str());
    int status = renderer->setLightProcs(renderer, list.data(), static_cast<int32_t>(list.size()), nullptr, 0);
    // The lights have been handed over by now. The memory shortage still takes precedence over the
    // renderer's own status.
    if (shadowOn() && outOfMemory) {
        msgPrint(60, 17);
        return 4;
    }
    return status;
}

// Results of remove are ignored, so a map that was named but not written does no harm. Zeroing the
// count makes a second call do nothing.
void endShadowMaps()
{
    for (int i = 0; i < mapsNamed; ++i)
        std::remove(shadowMapName(i).c_str());
    mapsNamed = 0;
}

int shadowMapsNamed() { return mapsNamed; }
