// The host's faceting of a selection and the render cache that keeps the
// face file between renders.
#include <cstdio>
#include <cstring>

#include "drawingdata/renderdata.h"
#include "pipeline/callout.h"
#include "pipeline/capture.h"
#include "pipeline/facefile.h"
#include "pipeline/rendertimings.h"
#include "shell/memory.h"
#include "shell/msgprint.h"
#include "tv/kexi.h"
#include "tv/tved.h"

namespace {

// Runs the host's faceting call on a selection and decides what becomes of the file it writes:
// opened for the caller, kept by name for the cache, or deleted. One cache record is shared by the
// functions here; the two host variables stored in it are later compared with their current values
// to tell whether the faces are out of date.
RenderCache cache{};

// A variable that cannot be read, or is of another type, counts as 0.
double realVariable(const char* name)
{
    tvResbuf value{};
    if (tvedGetVar(name, &value) != TV_NORMAL)
        return 0.0;
    if (value.code == TVT_REAL)
        return value.value.real;
    if (value.code == TVT_SHORT)
        return value.value.i16;
    return 0.0;
}

std::int16_t shortVariable(const char* name)
{
    tvResbuf value{};
    if (tvedGetVar(name, &value) != TV_NORMAL || value.code != TVT_SHORT)
        return 0;
    return value.value.i16;
}

bool fileOpens(const char* name)
{
    std::FILE* f = std::fopen(name, "rb");
    if (f == nullptr)
        return false;
    std::fclose(f);
    return true;
}

}  // namespace

RenderCache& renderCache() { return cache; }

void cacheDiscard()
{
    // Makes a second call harmless: nothing is closed or removed twice.
    if (!cache.valid)
        return;
    cache.valid = false;
    // The file is closed before it is removed, and its name is freed only after the removal has
    // used it.
    faceFileClose(&cache.file);
    if (cache.name != nullptr)
        std::remove(cache.name);
    rendFreeNull(&cache.name);
}

void cacheRecordFacetSettings()
{
    cache.facetRes = realVariable("FACETRES");
    cache.splineSegs = shortVariable("SPLINESEGS");
}

bool cacheFacetSettingsChanged()
{
    return realVariable("FACETRES") != cache.facetRes ||
           static_cast<int>(shortVariable("SPLINESEGS")) != static_cast<int>(cache.splineSegs);
}

// On success without the callout the caller gets an open file and its name. With the callout the
// file stays null, and the name is set only when the cache is on. The caller then owns the name.
int entityToFaces(const tvdsName* set, bool useCallout, FaceFile** file, char** name, int facetingFlags)
{
    *file = nullptr;
    *name = nullptr;
    if (useCallout) {
        if (registerRenderCallout() == 0) {
            releaseRenderCallout();
            return TV_ERROR;
        }
        calloutCaptureReset();
    }
    char* hostName = nullptr;
    auto start = std::chrono::steady_clock::now();
    int status = kexi_ent2face(set, &hostName, facetingFlags);
    addElapsed(renderTimings().facetingCall, start);
    bool seen = !useCallout || calloutHeaderSeen();
    // Both callout results are read before the callout is released below.
    bool failed = useCallout && calloutFailed();
    if (useCallout) {
        releaseRenderCallout();
        facetScratchFree();
    }
    if (status != TV_NORMAL || !seen || failed) {
        if (hostName != nullptr) {
            std::remove(hostName);
            tvrl_free(hostName);
        }
        // An abort in an operation ends the render, as it would have had
        // the host not stood between.
        if (useCallout)
            calloutRaiseKept();
        return TV_ERROR;
    }
    bool cacheOn = drawingData.prefs.toggles[toggleCache] != 0;
    // The facets have already gone through the callout, so without a cache the host's file has no
    // further use.
    if (useCallout && !cacheOn) {
        if (hostName != nullptr) {
            std::remove(hostName);
            tvrl_free(hostName);
        }
        return TV_NORMAL;
    }
    if (hostName != nullptr && hostName[0] != '\0' && !fileOpens(hostName)) {
        msgPrint(70, 6, hostName);
        tvrl_free(hostName);
        // With the callout a lost file costs only the cache, so the call still succeeds; without
        // it the file was the result.
        return useCallout ? TV_NORMAL : TV_ERROR;
    }
    if (!useCallout) {
        if (openFaceFile(faceIndexMode, file, &hostName, nullptr) != TV_NORMAL) {
            if (hostName != nullptr)
                tvrl_free(hostName);
            return TV_ERROR;
        }
        *name = hostName;
        return TV_NORMAL;
    }
    *name = hostName;
    return TV_NORMAL;
}
