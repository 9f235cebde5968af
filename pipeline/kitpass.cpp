// The kit render passes.
#include "pipeline/kitpass.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstring>

#include "drawingdata/colormodels.h"
#include "drawingdata/renderdata.h"
#include "kit/kit.h"
#include "output/backgrounds.h"
#include "output/filedriver.h"
#include "output/imagebridge.h"
#include "output/kitimageformat.h"
#include "output/outputdriver.h"
#include "output/outputrequest.h"
#include "output/outputstage.h"
#include "pipeline/capture.h"
#include "pipeline/feeder.h"
#include "pipeline/gather.h"
#include "pipeline/kitlights.h"
#include "pipeline/kitoutput.h"
#include "pipeline/lighttable.h"
#include "pipeline/mapsearch.h"
#include "pipeline/materialtranslate.h"
#include "pipeline/pipeline.h"
#include "pipeline/rendercommand.h"
#include "pipeline/rendertimings.h"
#include "pipeline/statistics.h"
#include "pipeline/view.h"
#include "shell/drawingtables.h"
#include "shell/extents.h"
#include "shell/memory.h"
#include "shell/msgcatalog.h"
#include "shell/msgprint.h"
#include "shell/programnames.h"
#include "shell/report.h"
#include "shell/scopeguard.h"
#include "tv/tvut.h"

namespace {

// One record serves the whole render: renderWithKit clears it, preparePass clears it again for
// each pass but carries the kind and the context over, and the output callbacks reach it through
// passState().
PassState pass{};
// The application's table cache that carries shadow maps kept in memory
// from the shadow-map pass to the main pass; the renderers' own caches go
// with them.
TableCache* shadowMapCache = nullptr;
// It lives at file scope because pass.view and the renderer's start take its address, which has to
// outlast the functions that fill it. Both create functions rebuild it from zero.
VlRenderView kitView{};
// The entities are selected once per render and serve both the shadow-map pass and the main pass,
// so the two gather from the same set. renderWithKit resets the flag and the name before the first
// pass.
tvdsName passSelection{};
bool selectionMade = false;

constexpr int adaptiveFlag = 0x200;
constexpr int kitCroppedFlag = 0x10;
// The same number as the failure answer of renderWithKit, so endRenderPass takes it for a plain
// failure and prints no kit error text after message 60/6.
constexpr int statusNothingFed = -5001;
constexpr int kitSphericalEnvironment = 1;

// Installed as the kit's error callback; the answer 0 lets the render go on whatever the code.
int32_t answerZero(int32_t, int32_t) { return 0; }
int32_t perNodeZero(VlRenderer*, VlNode) { return 0; }
int32_t destroyPrim(VlPrim* prim) { return primFree(prim); }

// The entry is also stored under its phase, so other code can find it through statisticsPhase. The
// caller closes it with statElapsed.
StatisticsEntry* startPhase(int phase, int labelNumber)
{
    StatisticsEntry* e = statStart(statisticsList(), msgGet(60, labelNumber), statKeyPhase);
    statisticsPhase(phase) = e;
    return e;
}

bool shadowOn() { return drawingData.prefs.toggles[toggleShadow] != 0; }

// The kit camera of the current view, field by field.
VlCamera* kitCameraRecord()
{
    // This copies what setKitCamera worked out, so that call has to come first. The caller owns
    // the record and hands it to destroyCamera.
    const KitCamera& k = kitCamera();
    VlCamera* c = newCamera();
    if (c == nullptr)
        return nullptr;
    c->kind = static_cast<uint16_t>(k.kind);
    c->flags = 0;
    std::memcpy(c->eye, k.from, sizeof c->eye);
    std::memcpy(c->second, k.to, sizeof c->second);
    std::memcpy(c->up, k.up, sizeof c->up);
    c->fov = k.fieldOfView;
    c->viewWidth = k.viewHeight;
    c->nearDist = k.hither;
    c->farDist = k.yon;
    return c;
}

void makeSelection()
{
    // Whichever pass comes first makes the selection and takes the scene extents from it; a later
    // pass of the same render returns here.
    if (selectionMade)
        return;
    selectRenderEntities(&passSelection);
    selectionMade = true;
    getSceneExtents(&passSelection);
}

int installOutputCallbacks()
{
    // The kind must be set before the pass is prepared, since it alone decides between the depth
    // rows and the picture rows.
    if (pass.kind == passShadowMap)
        return installPassCallbacks(shadowPassBegin, shadowPassLine, shadowPassEnd);
    return installPassCallbacks(passOutputBegin, passOutputLine, passOutputEnd);
}

int createShadowPassRenderer()
{
    // This pass runs before the main pass's preparation: the kit camera
    // below needs this render's view transform, not the last render's.
    if (viewTransformSetup(currentViewRecord()) == 0)
        return TV_ERROR;
    if (int32_t s = createKitContext(&pass.context); s != 0)
        return s;
    // The main pass keeps this context: it reads the image engine's
    // pictures as textures too.
    registerIeImageReader(pass.context);
    const OutputDeviceDesc* d = outputDrivers().currentDeviceDesc;
    // The depth view has the device's full size, without sub-sampling or crop. The main pass
    // rebuilds the record, so nothing set here reaches it.
    kitView = VlRenderView{};
    kitView.width = static_cast<uint16_t>(d->width);
    kitView.height = static_cast<uint16_t>(d->height);
    kitView.pixelWidth = 1.0f;
    kitView.pixelHeight = 1.0f;
    kitView.aaMode = 0;
    kitView.rtLevel = 1;
    pass.view = &kitView;
    makeSelection();
    setKitCamera();
    VlCamera* camera = kitCameraRecord();
    // The cache is made on first need and survives the end of the shadow pass. The main pass then
    // finds it here and starts its renderer with the same cache, which is how the maps get across.
    int32_t s = shadowMapCache == nullptr ? createTableCache(&shadowMapCache) : 0;
    if (s == 0)
        s = renderStart(pass.context, kRenderDepth, &pass.renderer, nullptr, &kitView, camera, shadowMapCache, nullptr);
    if (s == 0)
        shadowPassStart();
    // The camera record is given back whether or not the renderer started, so the error path needs
    // no release of its own.
    destroyCamera(camera);
    return s;
}

// An image of the background or the environment as the kit's spherical
// environment, when the map search finds it and the image engine reads
// it; else message 60/14 and none.
std::string environmentImage(const char* name)
{
    const char* found = mapFindFile(name);
    // A search without result becomes an empty path, so a missing file and an unreadable one end
    // in the same message and an empty descriptor.
    std::string path = found != nullptr ? found : "";
    if (path.empty() || canReadImageFile(path.c_str()) == 0) {
        msgPrint(60, 14, name);
        return {};
    }
    return formatText("environment name=\"%s\" flip=1 type=%d", path.c_str(), kitSphericalEnvironment);
}

}  // namespace

std::string backgroundDescriptor(const BackgroundRecord& bg)
{
    // With the lock set, the environment is the background itself; without it, the separately
    // named environment image is used. An unlocked gradient with an environment name therefore
    // leaves the switch by its break and ends in environmentImage at the bottom, while an unlocked
    // record without a name has already returned empty.
    const bool lock = bg.lockEnvironment != 0;
    if (!lock && bg.environmentName[0] == '\0')
        return {};
    switch (bg.kind) {
    case backgroundSolid:
        if (lock) {
            // The descriptor takes components from 0 to 1. The host colour comes as bytes from
            // pass.background, so 128 is written as 0.501961; fillPassBackgroundColour has to run
            // before this.
            double c[3] = {bg.solidColour[0], bg.solidColour[1], bg.solidColour[2]};
            if (bg.useHostColour != 0)
                for (int i = 0; i < 3; ++i)
                    c[i] = pass.background[i] / 255.0;
            return formatText("flat color=%f,%f,%f,1.0", c[0], c[1], c[2]);
        }
        break;
    case backgroundGradient:
        if (lock)
            return formatText("environment name=%s flip=1 type=%d", kitGradientName, kitSphericalEnvironment);
        break;
    case backgroundImage:
        if (lock)
            return environmentImage(bg.imageName);
        break;
    case backgroundMerge:
        // The output callbacks lay the merged picture under the rows.
        if (lock || bg.environmentName[0] == '\0')
            return {};
        break;
    default: return {};
    }
    return environmentImage(bg.environmentName);
}

namespace {

int createPassRenderer(bool rayTrace)
{
    const RendererOptions& o = drawingData.options;
    // A factor below 1 is raised to 1, because the sizes below are divided by it.
    int subSampling = std::max<int>(1, drawingData.prefs.subSampling);
    AntiAliasChoice aa = antiAliasChoice(o.antiAliasing, o.adaptive, subSampling);
    // After a shadow-map pass the context is already there and has its image reader, so both steps
    // are left out.
    if (pass.context == nullptr) {
        if (int32_t s = createKitContext(&pass.context); s != 0)
            return s;
        // The kit reads every picture the image engine opens.
        registerIeImageReader(pass.context);
    }
    const OutputDeviceDesc* d = outputDrivers().currentDeviceDesc;
    bool viewport = outputData.outputToDevice == 0;
    const ViewportOutputState& v = viewportOutputState();
    int deviceWidth = viewport ? v.width : d->width;
    int deviceHeight = viewport ? v.height : d->height;
    kitView = VlRenderView{};
    // The kit renders the reduced picture and the output callbacks enlarge it again. The division
    // drops the remainder: 1023 device pixels at factor 2 give 511 kit pixels. A tiny device still
    // gets one pixel.
    kitView.width = static_cast<uint16_t>(std::max(1, deviceWidth / subSampling));
    kitView.height = static_cast<uint16_t>(std::max(1, deviceHeight / subSampling));
    const CurrentViewRecord* cv = currentViewRecord();
    // A viewport prefers the aspect of the current view and falls back to its own size when that
    // is not positive; a device uses its size. 800 by 600 gives 1.333333 against a pixelHeight of
    // 1.
    double aspect = viewport ? (cv->aspect > 0 ? cv->aspect : double(deviceWidth) / std::max(1, deviceHeight))
                             : double(deviceWidth) / std::max(1, deviceHeight);
    kitView.pixelWidth = static_cast<float>(aspect);
    kitView.pixelHeight = 1.0f;
    kitView.aaMode = static_cast<int16_t>(aa.mode);
    // Adaptive sampling and a fixed ray sample mode exclude each other. Option 4 with adaptive 1
    // and no sub-sampling gives aaMode 7 and rtLevel 1; without adaptive it gives aaMode 4 and
    // rtLevel 2.
    kitView.rtLevel = static_cast<int16_t>(rayTrace && !aa.adaptive ? raySampleMode(o.antiAliasing) : 1);
    pass.width = kitView.width;
    pass.height = kitView.height;
    pass.subSampling = subSampling;
    pass.cropped = cropActive() != 0;
    if (pass.cropped) {
        // The crop is computed against the reduced kit size, so cropX to cropHeight count kit
        // pixels and have to be multiplied by subSampling for the device.
        PixelCrop c = cropToPixels(cropWindow(), *cv, kitView.width, kitView.height);
        pass.cropX = c.x1;
        pass.cropY = c.y1;
        pass.cropWidth = c.x2 - c.x1;
        pass.cropHeight = c.y2 - c.y1;
        kitView.flags = kitCroppedFlag;
    } else {
        pass.cropX = pass.cropY = 0;
        pass.cropWidth = kitView.width;
        pass.cropHeight = kitView.height;
    }
    kitView.subX = static_cast<int16_t>(pass.cropX);
    kitView.subY = static_cast<int16_t>(pass.cropY);
    kitView.subW = static_cast<int16_t>(pass.cropWidth);
    kitView.subH = static_cast<int16_t>(pass.cropHeight);
    // The buffer holds a full kit row of 4-byte pixels even when a crop is active, plus 4 bytes
    // beyond the row. The view gets the address of pass.rowBuffer, not its value, so the field
    // must stay in place while the renderer lives.
    pass.rowBuffer = static_cast<unsigned char*>(rendMalloc(static_cast<std::size_t>(kitView.width) * 4 + 4));
    std::memset(pass.rowBuffer, 0, static_cast<std::size_t>(kitView.width) * 4);
    kitView.rowBuffer = &pass.rowBuffer;
    pass.view = &kitView;
    // This must come before backgroundDescriptor below, which reads pass.background when the host
    // colour is wanted.
    fillPassBackgroundColour();
    makeSelection();
    setKitCamera();
    std::string options = passOptionString(pass.flags, rayTrace, aa);
    VlCamera* camera = kitCameraRecord();
    // The application's cache carries the shadow maps and the materials'
    // decal tables to the renderer.
    int32_t s = shadowMapCache == nullptr ? createTableCache(&shadowMapCache) : 0;
    if (s == 0)
        s = renderStart(
            pass.context, kRenderScanLine, &pass.renderer, nullptr, &kitView, camera, shadowMapCache, options.c_str());
    // endRenderPass takes this setting back with null pointers before it destroys the cache, and
    // it runs for a failed start too.
    setDecalTables(pass.context, shadowMapCache);
    if (s != 0) {
        destroyCamera(camera);
        return s;
    }
    const FogRecord& fog = drawingData.fog;
    if (fog.enable != 0) {
        // The fog distances are fractions of the depth between the clipping planes: with hither 1,
        // yon 101 and nearDistance 0.25 the fog begins at 26.
        double hither = kitCamera().hither, yon = kitCamera().yon;
        std::string f = formatText("fog color=%f,%f,%f,1.0 nearDist=%f farDist=%f nearPct=%f farPct=%f",
                                   fog.colour[0],
                                   fog.colour[1],
                                   fog.colour[2],
                                   hither + (yon - hither) * fog.nearDistance,
                                   hither + (yon - hither) * fog.farDistance,
                                   fog.nearPercentage,
                                   fog.farPercentage);
        const char* list[] = {f.c_str()};
        s = pass.renderer->setFogProcs(pass.renderer, list, 1);
    }
    // A fog failure skips the background, and its status goes back to the caller. An empty
    // descriptor sets no background in the kit.
    if (s == 0) {
        std::string b = backgroundDescriptor(drawingData.background);
        if (!b.empty()) {
            const char* list[] = {b.c_str()};
            s = pass.renderer->setBackgroundProcs(pass.renderer, list, 1);
        }
    }
    destroyCamera(camera);
    return s;
}

int preparePass(bool rayTrace)
{
    // Everything of the previous pass is dropped except the kind, set by the caller, and the
    // context, which the shadow-map pass leaves for the main one. Its renderer and row buffer were
    // released by endRenderPass, so clearing their pointers loses nothing.
    int kind = pass.kind;
    VlContext* keptContext = pass.context;
    pass = PassState{};
    pass.kind = kind;
    pass.context = keptContext;
    pass.flags = rayTrace ? passRayTrace : 0;
    // With shadows on, the ray tracer gets ray shadows without a count of lights, while the
    // scan-line renderer needs at least one light that asks for them. A ray trace with a
    // shadow-map light ends up with 16 + 8 + 1 = 25.
    if (shadowOn()) {
        if (rayTrace)
            pass.flags |= passRayShadows;
        else if (countRayShadowLights() > 0)
            pass.flags |= passScanShadows;
        if (countShadowMapLights() > 0)
            pass.flags |= passHasShadowMaps;
    }
    int s = 0;
    if (kind != passShadowMap) {
        if (prepareRender(rayTrace ? rendererKindRayTracer : rendererKindScanLine) != 0)
            return TV_ERROR;
        s = createPassRenderer(rayTrace);
    } else {
        s = createShadowPassRenderer();
    }
    if (s != 0)
        return s;
    // The callbacks go onto the renderer made just above, so this cannot come earlier. A kit
    // status from it counts as a failed preparation.
    return installOutputCallbacks();
}

int buildPassScene(bool rayTrace)
{
    // The gathering works through callbacks: entities go to prepareFacetTexturing and facets to
    // feedPolygon, which pass them to the feeder. The capture state and the feeder target must
    // both be set before collectSceneGeometry starts.
    CaptureState& c = capture();
    c.mode = rayTrace ? captureRayTracer : captureScanLine;
    c.facetCallback = feedPolygon;
    c.entityCallback = prepareFacetTexturing;
    feederStart(FeederTarget{pass.context, pass.renderer, rayTrace, false});
    int s = collectSceneGeometry(&passSelection);
    // The ray tracer's polygons reach it as one group; the renderer holds
    // it from now on, also when the gathering failed.
    if (int handed = feederHandOverGroup(); s == 0)
        s = handed;
    if (s != 0) {
        feederScratchFree();
        freeTranslatedMaterials();
        // A kit status that stopped the gathering is the pass's, so that
        // its text is shown.
        return feederKitStatus() != 0 ? feederKitStatus() : s;
    }
    // A scene without facets is an error of its own: the lights and materials are skipped and the
    // kit never renders.
    if (feederFacetCount() == 0) {
        msgPrint(60, 6);
        feederScratchFree();
        freeTranslatedMaterials();
        return statusNothingFed;
    }
    VlCamera* camera = kitCameraRecord();
    s = emitLights(pass.renderer, camera, pass.view, rayTrace);
    destroyCamera(camera);
    if (s == 0) {
        // The materials are handed over after the gathering, as one list of pointers to the
        // translated descriptors. The translations may be freed only after setAttrProcs has
        // returned, and an empty list fails the pass.
        std::vector<const char*> list = translatedDescriptors();
        s = list.empty() ? TV_ERROR
                         : pass.renderer->setAttrProcs(
                               pass.renderer, list.data(), static_cast<int32_t>(list.size()), nullptr, 0);
    }
    feederScratchFree();
    freeTranslatedMaterials();
    return s;
}

// Releases what the pass holds, each thing once.
void endRenderPass(int status)
{
    // A shadow-map pass gives up its renderer and row buffer but leaves the context, the table
    // cache and the maps for the main pass. With another kind, passNone included, everything goes.
    bool shadowPass = pass.kind == passShadowMap;
    if (pass.renderer != nullptr) {
        // The renderer goes first, because it was started with the context and the cache that are
        // destroyed below.
        vlRelease(pass.renderer);
        pass.renderer = nullptr;
    }
    if (!shadowPass) {
        // The link to the cache is cut before the cache is destroyed, so no pointer to freed
        // tables stays behind.
        setDecalTables(nullptr, nullptr);
        ieReleaseCachedImages();
        if (shadowMapCache != nullptr) {
            destroyTableCache(shadowMapCache);
            shadowMapCache = nullptr;
        }
        if (pass.context != nullptr) {
            // The image formats are restored while the context still exists; the next call
            // destroys it.
            restoreKitImageFormats(pass.context);
            destroyKitContext(pass.context);
            pass.context = nullptr;
        }
        endShadowMaps();
    }
    rendFreeNull(&pass.rowBuffer);
    kitView.rowBuffer = nullptr;
    // A busy state still set here means the user broke the render off. The break has its own
    // message, so the local status is zeroed to keep a kit error text from following it. The
    // caller's status does not change.
    if (!shadowPass && renderBusy() != 0) {
        msgPrint(60, 2);
        status = 0;
    }
    clearRenderBusy();
    if (status != 0 && status != TV_ERROR && !shadowPass)
        tvutPrintf("%s\n", kitErrorText(status).c_str());
}

int shadowMapPass()
{
    // The depth pass is prepared and fed as a scan-line pass even when the main pass will trace
    // rays. endRenderPass follows success and failure alike.
    int s = preparePass(false);
    if (s == 0) {
        msgPrint(60, 3);
        s = buildPassScene(false);
        if (s == 0)
            s = runKitRender();
    }
    endRenderPass(s);
    return s;
}

// The rendered picture into the viewport. A crop window's render shows
// only its rows and columns, so that the rest of the picture stays.
void showViewportPicture()
{
    // With a merged background the whole picture is shown even when a crop is active.
    if (!pass.cropped || drawingData.background.kind == backgroundMerge) {
        displayViewportImage();
        return;
    }
    // Kit rows count from the top but the viewport's from the bottom. With 300 kit rows, cropY 100
    // and factor 2, the first row shown is (300 - 100) * 2 - 1 = 399 of 600; a cropX of 50 becomes
    // column 100.
    const int s = pass.subSampling;
    displayViewportImageRect(
        pass.cropX * s, (pass.height - pass.cropY) * s - 1, pass.cropWidth * s, pass.cropHeight * s);
}

}  // namespace

PassState& passState() { return pass; }

int installPassCallbacks(VlOutputBegin begin, VlOutputLines lines, VlOutputEnd end)
{
    // Both the renderer and the context have to be in the pass state already.
    VlRenderer* r = pass.renderer;
    setOutputCallbacks(r, begin, lines, end);
    setErrorCallback(pass.context, answerZero);
    setCombineFunctions(r, combineOver, combineOver);
    setPrimCallbacks(r, perNodeZero, destroyPrim);
    Matrix4f identity;
    identityMatrix(&identity);
    return r->setTransform(r, &identity);
}

void fillPassBackgroundColour()
{
    short index = 0, red = 0, green = 0, blue = 0;
    paletteSetBackground(&index, &red, &green, &blue);
    const OutputDeviceDesc* d = outputDrivers().currentDeviceDesc;
    // A missing device or a maximum that is not positive counts as 255, which avoids a division by
    // zero. With a maximum of 63, a red of 21 becomes 21 * 255 / 63 = 85; values outside the range
    // are clamped before they are cut to a byte.
    int most = d != nullptr && d->maxIntensity > 0 ? d->maxIntensity : 255;
    pass.background[0] = static_cast<unsigned char>(std::clamp(red * 255 / most, 0, 255));
    pass.background[1] = static_cast<unsigned char>(std::clamp(green * 255 / most, 0, 255));
    pass.background[2] = static_cast<unsigned char>(std::clamp(blue * 255 / most, 0, 255));
    pass.background[3] = 0;
}

int runKitRender()
{
    // The whole floating-point environment is saved and put back, so exception flags raised by the
    // render do not reach the host. The exceptions are cleared before the restore.
    std::fenv_t saved;
    std::fegetenv(&saved);
    // Underflow is masked for the kit's arithmetic; the other masks stay.
    std::feclearexcept(FE_UNDERFLOW);
    auto start = std::chrono::steady_clock::now();
    int s = beginRenderCommon(pass.renderer, nullptr);
    // The time is added, not stored, so the shadow-map pass and the main pass sum up in one
    // figure.
    addElapsed(renderTimings().kitRender, start);
    std::feclearexcept(FE_ALL_EXCEPT);
    std::fesetenv(&saved);
    return s;
}

RenderTimings& renderTimings()
{
    static RenderTimings timings{};
    return timings;
}

AntiAliasChoice antiAliasChoice(int optionMode, int adaptiveOption, int subSampling)
{
    // Sub-sampling forces mode 2, which lies outside 3 to 5 and so switches adaptive off as well.
    // Modes 3 to 5 with adaptive move to 6 to 8: option 4 with adaptive 1 gives 7 at factor 1, but
    // plain 2 at factor 2.
    AntiAliasChoice c{subSampling > 1 ? 2 : optionMode, adaptiveOption == 1 || adaptiveOption == 2};
    if (c.adaptive && c.mode >= 3 && c.mode <= 5)
        c.mode += 3;
    else
        c.adaptive = false;
    // Options out of range, such as 0 or 9, fall back to mode 1.
    if (c.mode < 1 || c.mode > 8)
        c.mode = 1;
    return c;
}

int raySampleMode(int optionMode)
{
    if (optionMode == 3 || optionMode == 4)
        return 2;
    if (optionMode == 5)
        return 3;
    return 1;
}

std::string passOptionString(int flags, bool rayTrace, const AntiAliasChoice& aa)
{
    const RendererOptions& o = drawingData.options;
    // The kit reads the contrast threshold under its full name.
    if (!rayTrace)
        return aa.adaptive ? formatText("flags=%d aaaContrastTolerance=%g", flags, o.contrastThreshold)
                           : formatText("flags=%d", flags);
    // Adaptive option 2 differs from option 1 by one extra flag alone: pass flags of 24 become 24
    // + 512 = 536.
    if (aa.adaptive)
        return formatText(
            "flags=%d rayTreeDepth=%d rayTraceEpsMode=1  rayTracePruningThreshold=%g aaaContrastTolerance=%g",
            flags | (o.adaptive == 2 ? adaptiveFlag : 0),
            o.rayDepth,
            o.rayThreshold,
            o.contrastThreshold);
    return formatText(
        "flags=%d rayTreeDepth=%d rayTraceEpsMode=1  rayTracePruningThreshold=%g", flags, o.rayDepth, o.rayThreshold);
}

PixelCrop cropToPixels(const CropWindow& crop, const CurrentViewRecord& view, int width, int height)
{
    double a[3], b[3];
    transPointChecked(crop.first, 0, 2, 0, a);
    transPointChecked(crop.second, 0, 2, 0, b);
    // A view height that is not positive is replaced by 1, since the scale divides by it.
    double vh = view.viewHeight > 0 ? view.viewHeight : 1.0;
    double vw = view.aspect * vh;
    double sx = width / (view.aspect * vh), sy = height / vh;
    double ox = vw / 2, oy = vh / 2;
    // The transformed corners are shifted so that the picture's lower left corner becomes the
    // origin. A parallel view also takes off the target's position, which puts the target in the
    // middle of the picture.
    if (view.perspective == 0) {
        double t[3];
        transPointChecked(view.target, 0, 2, 0, t);
        ox -= t[0];
        oy -= t[1];
    }
    auto px = [&](double x) { return static_cast<int>(std::trunc((x + ox) * sx + 0.5)); };
    // Rows are flipped to count from the top. In a 200 by 100 picture of a view 10 high with
    // aspect 2 and the target at 0,0, the corner (-5, 2) becomes column 50 and row 100 - 70 = 30.
    auto py = [&](double y) { return height - static_cast<int>(std::trunc((y + oy) * sy + 0.5)); };
    PixelCrop c{px(a[0]), py(a[1]), px(b[0]), py(b[1])};
    // The user may give the corners in any order, and the flip of the rows reverses y besides.
    // After sorting and clamping, a window wholly beside the picture has a width or height of 0.
    if (c.x1 > c.x2)
        std::swap(c.x1, c.x2);
    if (c.y1 > c.y2)
        std::swap(c.y1, c.y2);
    // Corners outside the picture are brought onto its edge.
    c.x1 = std::clamp(c.x1, 0, width);
    c.x2 = std::clamp(c.x2, 0, width);
    c.y1 = std::clamp(c.y1, 0, height);
    c.y2 = std::clamp(c.y2, 0, height);
    // Every call adds these two lines to the statistics.
    statAddText(statisticsList(), msgGet(64, 37), statKeyCrop, msgFormat(64, 46, c.x1, c.x2).c_str());
    statAddText(statisticsList(), msgGet(64, 38), statKeyCrop, msgFormat(64, 46, c.y1, c.y2).c_str());
    return c;
}

std::string kitErrorText(int code)
{
    struct Range {
        int first, last, message;
    };
    // Each range maps a run of codes onto a run of messages: code 43 lies in 41 to 44, which
    // starts at message 8, so it gives 10. The ranges do not overlap, so their order does not
    // matter.
    static constexpr Range ranges[] = {
        {0, 0, 93},     {1, 6, 2},      {41, 44, 8},    {46, 47, 12},   {51, 51, 14},   {90, 91, 15},   {94, 107, 17},
        {119, 130, 31}, {131, 132, 45}, {133, 134, 43}, {140, 148, 47}, {155, 156, 57}, {160, 164, 59}, {170, 173, 64},
        {180, 183, 68}, {190, 190, 72}, {195, 195, 56}, {202, 203, 73}, {210, 224, 75}, {230, 230, 90}, {330, 331, 91},
    };
    int message = 94;
    // The upper bits of the code are ignored, so 0x1002B is looked up as 43. A code in no range
    // keeps message 94.
    int low = code & 0xFFFF;
    for (const Range& r : ranges)
        if (low >= r.first && low <= r.last) {
            message = r.message + (low - r.first);
            break;
        }
    return msgFormat(61, 1, displayName(), msgGet(61, message));
}

int renderWithKit(int rayTrace)
{
    const OutputDeviceDesc* d = outputDrivers().currentDeviceDesc;
    if (d == nullptr || (d->flags & devicePixelFormat) == 0) {
        printAlert(msgGet(60, 8));
        return TV_ERROR;
    }
    // The test holds for device output alone; a render into the viewport passes whatever the
    // device's pixel size.
    if (outputData.outputToDevice != 0 && pixelFormatBytes(d->flags) == 1) {
        // A palette device needs the quantiser, which the kit passes do
        // not have.
        msgPrint(60, 19);
        return TV_ERROR;
    }
    bool isRay = rayTrace != 0;
    // This forgets pointers without releasing them, so the render before must have gone through
    // endRenderPass.
    pass = PassState{};
    renderTimings() = RenderTimings{};
    // The main pass's preparation clears the counts again; a render that
    // stops before it counts its own facets, not the last render's.
    clearStatisticsCounters();
    selectionMade = false;
    passSelection = tvdsName{};
    int status = 0;
    bool rendered = false;
    const char* fileName = nullptr;
    // An abort on the way (an internal error, a failed allocation) ends the
    // pass as a failure does: the kit's renderer, context and caches go
    // (the next render starts its pass afresh and would only forget them),
    // and so does the viewport's picture; the render road gives a pending
    // file up.
    ScopeGuard endOnAbort([] {
        // The kind is forced to passMain so that an abort inside the shadow-map pass also releases
        // the context, the cache and the maps. TV_ERROR keeps a kit error text from being printed.
        pass.kind = passMain;
        endRenderPass(TV_ERROR);
        freeViewportImage();
        pass.kind = passNone;
    });
    if (openRenderOutputFile(&fileName) != 0) {
        if (shadowOn() && countShadowMapLights() > 0) {
            StatisticsEntry* e = startPhase(phaseShadow, 18);
            pass.kind = passShadowMap;
            status = shadowMapPass();
            // With the kind back at passNone, a failed shadow-map pass still gets its full release
            // below, because the context it left is not null. That later call also prints the kit
            // error, which the shadow pass's own clean-up leaves out.
            pass.kind = passNone;
            statElapsed(e);
        }
        if (status == 0) {
            pass.kind = passMain;
            StatisticsEntry* prep = startPhase(phasePreparation, 10);
            status = preparePass(isRay);
            if (status == 0 && outputData.outputToDevice == 0) {
                const ViewportOutputState& v = viewportOutputState();
                // The picture has the viewport's full size, not the sub-sampled one, since the
                // rows are enlarged before they are stored. It is allocated before the scene is
                // built, so a failure costs no gathering.
                status = allocViewportImage(static_cast<std::size_t>(std::max<int>(0, v.width)) *
                                            static_cast<std::size_t>(std::max<int>(0, v.height)));
            }
            statElapsed(prep);
            if (status == 0) {
                if (fileName != nullptr)
                    statAddText(statisticsList(), msgGet(60, 15), statKeyScene, fileName);
                if ((pass.flags & passScanShadows) != 0)
                    msgPrint(60, 7);
                StatisticsEntry* build = startPhase(phaseBuilding, 11);
                status = buildPassScene(isRay);
                statElapsed(build);
                if (status == 0) {
                    StatisticsEntry* run = startPhase(phaseRendering, 12);
                    status = runKitRender();
                    statElapsed(run);
                    // This must be read before the clean-up, because endRenderPass clears the busy
                    // state that marks a break.
                    rendered = status == 0 && renderBusy() == 0;
                    // The picture is shown after a failed or broken render too, with whatever rows
                    // have arrived.
                    if (outputData.outputToDevice == 0)
                        showViewportPicture();
                    statRestart(statisticsList(), statisticsPhase(phaseOverall), nullptr, statKeyOverall);
                }
            }
        }
    }
    // From here the ordinary clean-up does the releasing; a guard still armed would run it a
    // second time on return.
    endOnAbort.dismiss();
    StatisticsEntry* clean = startPhase(phaseCleanUp, 13);
    if (pass.kind == passMain || pass.renderer != nullptr || pass.context != nullptr)
        endRenderPass(status);
    statElapsed(clean);
    freeViewportImage();
    if (selectionMade)
        selectionMade = false;
    pass.kind = passNone;
    // A pass that failed or was broken off leaves no picture pending for
    // a later close to write over the earlier file.
    if (!rendered)
        closeExportFile(1);
    return rendered ? TV_NORMAL : TV_ERROR;
}
