// The preview renderer. It borrows the pass state of the kit passes (kind
// 3) so that the background rows and the feeder work as in a render, and
// keeps what only a preview has here: the dialog and tile, the row of
// colour numbers and the cameras and lights of its two kinds. A tile is a
// few thousand pixels; the cost is the kit's set-up and the sample's 450
// quads, not the rows.
#include "pipeline/preview.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "drawingdata/material.h"
#include "drawingdata/renderdata.h"
#include "kit/kit.h"
#include "output/backgrounds.h"
#include "output/kitimageformat.h"
#include "output/output.h"
#include "output/outputdriver.h"
#include "output/outputrequest.h"
#include "output/outputstage.h"
#include "output/quantiser.h"
#include "pipeline/capture.h"
#include "pipeline/feeder.h"
#include "pipeline/kitoutput.h"
#include "pipeline/kitpass.h"
#include "pipeline/mapchannels.h"
#include "pipeline/materialtranslate.h"
#include "pipeline/previewscene.h"
#include "pipeline/rendercommand.h"
#include "shell/memory.h"
#include "shell/msgprint.h"
#include "tv/tvut.h"

namespace {

// The spinner index wraps at 4, the number of characters here.
constexpr char spinnerCharacters[] = "|/-\\";
// A tile cell no row has drawn yet.
constexpr std::uint16_t notDrawn = 65521;
constexpr int progressEvery = 10;
constexpr int paletteColours = 256;
constexpr int quantStrength = 127;
constexpr int defaultAntiAlias = 2;
constexpr int defaultSampling = 2;
constexpr int statusNothingFed = -5001;
constexpr const char* errorTile = "error";

constexpr float sampleEye[3] = {30.0f, 30.0f, -50.0f};
constexpr float sampleUp[3] = {0.0f, 1.0f, 0.0f};
constexpr float sampleFieldOfView = 25.0f, sampleNear = 1.0f, sampleFar = 100.0f;
constexpr float objectsFieldOfView = 40.0f;
constexpr int ambientLightFlags = 4;
constexpr const char* sampleLights[] = {
    "infinite direction=0.0,4.0,-5.0 color=1.0,1.0,1.0 flags=8",
    "infinite direction=3.0,-2.0,1.0 color=0.7,0.7,0.7 flags=8",
};

// What the kit's callbacks share with the set-up code, since they are handed no more than the
// view. There is one instance, so one preview can run at a time.
struct PreviewState {
    kex_hdlg dialog = nullptr;
    std::string tileKey;
    // Set for the span of renderPreviewTile; previewRunning reports it.
    bool quiet = false;
    TableCache* cache = nullptr;
    VlRenderView view{};
    // Owned here. The view and the pass state point at it, so tearDown clears their pointers when
    // it frees the row.
    unsigned char* outputRow = nullptr;
    int materialIndex = 0;
    // Sixteen bits a cell, so that notDrawn lies outside the 256 colour numbers the quantiser
    // yields in indexes.
    std::vector<std::uint16_t> tileRow;
    std::vector<std::uint8_t> indexes;
    unsigned char red[paletteColours], green[paletteColours], blue[paletteColours];
    int spinner = 0;
    // The objects preview's view and light, set before its tile renders.
    ObjectsPreviewView objects{};
    bool eyeAhead = false;
};
PreviewState preview;

// Asks for the tile's value just to learn whether the dialog has such a tile; the text itself is
// not used.
bool hasErrorTile()
{
    char value[4];
    return kex_get_tile(preview.dialog, errorTile, value, sizeof value) == TV_NORMAL;
}

// Progress and the end go to the "error" tile, else to the command line.
void showProgress(const std::string& text)
{
    if (hasErrorTile())
        kex_set_tile(preview.dialog, errorTile, text.c_str());
    else
        tvutPrintf("\r%s", text.c_str());
}

// The colour is multiplied by the intensity here, as the descriptor has no intensity of its own: a
// component of 0.5 at intensity 0.6 is written as 0.3.
std::string ambientDescriptor(bool withFlags)
{
    const PrefSettings& p = drawingData.prefs;
    double c[3];
    for (int i = 0; i < 3; ++i)
        c[i] = p.ambientColor[i] * p.ambientIntensity;
    return withFlags ? formatText("ambient color=%g,%g,%g flags=%d", c[0], c[1], c[2], ambientLightFlags)
                     : formatText("ambient color=%g,%g,%g", c[0], c[1], c[2]);
}

// The pointer list borrows the strings of the caller, which must keep them alive during the call.
int addLights(const std::vector<std::string>& lights)
{
    std::vector<const char*> list;
    for (const std::string& l : lights)
        list.push_back(l.c_str());
    VlRenderer* r = passState().renderer;
    return r->setLightProcs(r, list.data(), static_cast<int32_t>(list.size()), nullptr, 0);
}

// Null when no camera can be had; otherwise the caller destroys it.
VlCamera* sampleCamera()
{
    VlCamera* c = newCamera();
    if (c == nullptr)
        return nullptr;
    c->kind = kCameraPerspective;
    c->flags = 0;
    std::memcpy(c->eye, sampleEye, sizeof c->eye);
    std::memcpy(c->up, sampleUp, sizeof c->up);
    c->fov = sampleFieldOfView;
    c->nearDist = sampleNear;
    c->farDist = sampleFar;
    identityMatrix(&c->own);
    return c;
}

// Reads preview.objects, so renderLightPreview has to fill that in before the render is set up.
VlCamera* objectsCamera()
{
    VlCamera* c = newCamera();
    if (c == nullptr)
        return nullptr;
    const ObjectsPreviewView& v = preview.objects;
    c->kind = 1;
    c->flags = kCameraPremultiply;
    std::memcpy(c->eye, v.eye, sizeof c->eye);
    std::memcpy(c->second, v.target, sizeof c->second);
    std::memcpy(c->up, v.up, sizeof c->up);
    c->fov = objectsFieldOfView;
    c->viewWidth = objectsPreviewViewWidth;
    c->nearDist = 0.0f;
    c->farDist = v.farDist;
    identityMatrix(&c->own);
    // The indexes 0, 5 and 10 are the diagonal of the 4 x 4 matrix. The eye, target and far
    // distance were already multiplied by the same scale in objectsPreviewView, so camera and
    // geometry agree.
    for (int i = 0; i < 3; ++i)
        c->own.m[5 * i] = v.scale;
    return c;
}

// Readies the row buffers, the palette and the quantiser before the first row arrives. A negative
// result reports that the quantiser could not be set up.
int32_t previewBegin(VlRenderView* view)
{
    int w = view->width;
    preview.tileRow.assign(static_cast<std::size_t>(w), notDrawn);
    preview.indexes.assign(static_cast<std::size_t>(w), 0);
    const OutputDeviceDesc* display = outputDrivers().displayDeviceDesc;
    // Scales the display's intensities to 0..255: a highest intensity of 63 gives a factor of
    // about 4.05. Without a usable value 255 is assumed, which gives 1.
    int most = display != nullptr && display->maxIntensity > 0 ? display->maxIntensity : 255;
    double scale = 255.0 / most;
    if (display != nullptr && (display->flags & devicePixelFormat) == pixelBytes1)
        readDisplayPalette(preview.red, preview.green, preview.blue, static_cast<float>(scale));
    else
        paletteFromTci(preview.red, preview.green, preview.blue, scale);
    // The rows come as blue, green, red and a fourth byte once their red
    // and blue are swapped.
    if (showImageWithPalette(paletteColours, preview.red, preview.green, preview.blue, w, quantStrength, 1, 1) < 1)
        return -1;
    preview.spinner = 0;
    PassState& p = passState();
    // The first row needs its background before anything is rendered into it. Background rows are
    // numbered from the bottom here, so the top row of a tile 100 high is 99.
    fillBackgroundRow(p.rowBuffer, p.width, p.height, 1, p.height - 1);
    return 0;
}

// Row r of the tile (0 the top) as runs of one colour number.
void drawTileRow(int r)
{
    // A tile that cannot be opened costs this row and does not stop the render.
    if (kex_start_image(preview.dialog, preview.tileKey.c_str()) != TV_NORMAL)
        return;
    int w = static_cast<int>(preview.tileRow.size());
    // Equal neighbours are drawn as one line: a row of 7 7 7 9 becomes one line from 0 to 2 in
    // colour 7 and another from 3 to 3 in colour 9.
    for (int x = 0; x < w;) {
        std::uint16_t c = preview.tileRow[static_cast<std::size_t>(x)];
        int end = x + 1;
        while (end < w && preview.tileRow[static_cast<std::size_t>(end)] == c)
            ++end;
        if (c != notDrawn)
            kex_vector_image(x, r, end - 1, r, c);
        x = end;
    }
    kex_end_image();
}

// Takes one finished row from the kit: swap the bytes, quantise, keep the colour numbers, lay the
// background for the next row, then draw. The buffer is reused, so the numbers must be taken from
// it before the background overwrites it. A negative result reports a break.
int32_t previewLines(VlRenderView*, int32_t rowsDone, int32_t rows)
{
    PassState& p = passState();
    int w = p.width, h = rows;
    // rowsDone already includes this row, so the first call, with 1, draws tile row 0.
    int r = rowsDone - 1;
    unsigned char* row = p.rowBuffer;
    // Must come before quantMapRow, which was set up for the swapped byte order.
    for (int i = 0; i < w; ++i)
        std::swap(row[4 * i], row[4 * i + 2]);
    quantMapRow(row, preview.indexes.data(), w);
    std::copy(preview.indexes.begin(), preview.indexes.end(), preview.tileRow.begin());
    // The last row has no successor. In a tile of 100 rows the call with rowsDone 1 lays
    // background row 98, and the one with 99 lays row 0.
    if (rowsDone < rows)
        fillBackgroundRow(row, w, p.height, 1, rows - rowsDone - 1);
    if (r % progressEvery == 0) {
        // The integer division truncates the part still to do, so the percentage rounds up: row 10
        // of 64 has 54 * 100 / 64 = 84 left and shows 16.
        int percent = 100 - (h - r) * 100 / h;
        showProgress(msgFormat(60, 4, percent, r + 1, h, std::string(1, spinnerCharacters[preview.spinner])));
        preview.spinner = (preview.spinner + 1) % 4;
    }
    drawTileRow(r);
    // The user's break ends the preview as it ends a render.
    return renderBusy() != 0 ? -1 : 0;
}

// Releases the quantiser that previewBegin set up.
int32_t previewEnd(VlRenderView* view)
{
    int h = view->height;
    // Rows report at intervals of ten, so the full count is shown here separately.
    showProgress(msgFormat(60, 5, h, h));
    preview.tileRow.clear();
    preview.indexes.clear();
    quantRelease();
    return 0;
}

// Measures the tile, then makes the context, view, row buffer, cache and renderer and installs the
// callbacks, in that order because the later ones need the earlier. On failure it returns at once
// and leaves what it has made to tearDown, which its caller runs in every case.
int setUpKit(bool sample)
{
    PassState& p = passState();
    short w = 0, h = 0;
    if (int s = kex_dimensions_tile(preview.dialog, preview.tileKey.c_str(), &w, &h); s != TV_NORMAL)
        return s;
    // An empty tile would leave nothing to render and no row to allocate.
    if (w < 1 || h < 1)
        return TV_ERROR;
    fillPassBackgroundColour();
    if (p.context == nullptr) {
        if (int32_t s = createKitContext(&p.context); s != 0)
            return s;
        registerIeImageReader(p.context);
    }
    const OutputDeviceDesc* display = outputDrivers().displayDeviceDesc;
    // A display that gives no aspect counts as having square pixels.
    double ax = display != nullptr && display->aspectNumerator > 0 ? display->aspectNumerator : 1;
    double ay = display != nullptr && display->aspectDenominator > 0 ? display->aspectDenominator : 1;
    preview.view = VlRenderView{};
    preview.view.width = static_cast<uint16_t>(w);
    preview.view.height = static_cast<uint16_t>(h);
    preview.view.pixelWidth = static_cast<float>(w * ax);
    preview.view.pixelHeight = static_cast<float>(h * ay);
    // Zero means that no choice was made, and the preview then takes its default of 2.
    int aa = drawingData.options.antiAliasing;
    preview.view.aaMode = static_cast<int16_t>(aa == 0 ? defaultAntiAlias : aa);
    preview.view.rtLevel = 1;
    // Four bytes a pixel and four to spare: a tile 100 wide gets 404 bytes, of which the 400 of
    // its pixels are cleared.
    preview.outputRow = static_cast<unsigned char*>(rendMalloc(static_cast<std::size_t>(w) * 4 + 4));
    std::memset(preview.outputRow, 0, static_cast<std::size_t>(w) * 4);
    // The view holds the address of the pointer, not of the row. That address stays good because
    // preview is static.
    preview.view.rowBuffer = &preview.outputRow;
    // The pass state mirrors the view, since the callbacks and the background code take the size
    // and row from there. The crop is the whole tile and there is no subsampling.
    p.view = &preview.view;
    p.rowBuffer = preview.outputRow;
    p.width = w;
    p.height = h;
    p.subSampling = 1;
    p.cropWidth = w;
    p.cropHeight = h;
    VlCamera* camera = sample ? sampleCamera() : objectsCamera();
    if (camera == nullptr)
        return kVlNoMemory;
    int32_t s = preview.cache == nullptr ? createTableCache(&preview.cache) : 0;
    if (s == 0)
        s = renderStart(
            p.context, kRenderScanLine, &p.renderer, nullptr, &preview.view, camera, preview.cache, nullptr);
    // The camera is given up here whether or not the render started, so both outcomes share one
    // release.
    destroyCamera(camera);
    if (s != 0)
        return s;
    return installPassCallbacks(previewBegin, previewLines, previewEnd);
}

// The order matters: the texturing is set before the material is translated, and the translation
// sets preview.materialIndex, which the polygons carry. The first failing step ends the sample
// with its status.
int renderSample(MaterialRecord* material, int shape)
{
    int channel = 0;
    int activeMap = materialActiveMap(material, 0, &channel);
    // The sample is laid out here, not by an entity's mapping: the map's
    // own placement.
    setRunTexturing(channel, activeMap, Placement{1.0f, 0.0f, 0, 1.0f, 0.0f, 0, 0.0f, 0});
    if (int s = previewTranslateMaterial(material); s != 0)
        return s;
    if (int s = addLights({ambientDescriptor(true), sampleLights[0], sampleLights[1]}); s != 0)
        return s;
    // The surface decides which values a vertex carries, so it is worked out before the shape is
    // built.
    PreviewSurface surface = previewSurface(material, activeMap, channel);
    std::vector<PreviewPolygon> polygons = shape == previewShapeCube ? previewCube(surface) : previewSphere(surface);
    PassState& p = passState();
    if (int s = addPreviewPolygons(p.context, p.renderer, polygons, preview.materialIndex); s != 0)
        return s;
    return runKitRender();
}

// The light direction comes from preview.objects, so it turns with the viewing vectors. Lights go
// in before the facets, and the render runs once both were accepted.
int renderList(PreviewFacetNode* list)
{
    const float* d = preview.objects.lightDirection;
    std::string infinite = formatText("infinite direction=%g,%g,%g color=1,1,1", d[0], d[1], d[2]);
    if (int s = addLights({ambientDescriptor(false), infinite}); s != 0)
        return s;
    if (int s = renderFacetList(list); s != 0)
        return s;
    return runKitRender();
}

// Undoes setUpKit from any point it reached: what may not have been made is tested for null first.
// The renderer goes before the context and the cache it was started with.
void tearDown()
{
    PassState& p = passState();
    if (p.renderer != nullptr) {
        vlRelease(p.renderer);
        p.renderer = nullptr;
    }
    ieReleaseCachedImages();
    if (p.context != nullptr) {
        // Needs the context, so it comes before the context is destroyed.
        restoreKitImageFormats(p.context);
        destroyKitContext(p.context);
        p.context = nullptr;
    }
    if (preview.cache != nullptr) {
        destroyTableCache(preview.cache);
        preview.cache = nullptr;
    }
    rendFreeNull(&preview.outputRow);
    preview.view.rowBuffer = nullptr;
    p.rowBuffer = nullptr;
    p.view = nullptr;
    // The break is asked about before the busy state is cleared below.
    if (renderBreakSeen() != 0)
        msgPrint(60, 2);
    clearRenderBusy();
}

}  // namespace

bool previewRunning() { return preview.quiet; }

// The choice stays in force for later previews until it is set again.
void setObjectsPreviewEyeAhead(bool ahead) { preview.eyeAhead = ahead; }

// Runs a whole preview on a blank pass state and puts the former one back at the end. When both a
// list and a material are given, the list wins; with neither, the result is TV_ERROR.
int renderPreviewTile(PreviewFacetNode* list, MaterialRecord* material, kex_hdlg dialog, const char* tileKey, int shape)
{
    preview.dialog = dialog;
    preview.tileKey = tileKey != nullptr ? tileKey : "";
    preview.quiet = true;
    // The default goes into the shared options, where it remains after the preview.
    if (drawingData.options.textureSampling == 0)
        drawingData.options.textureSampling = defaultSampling;
    // A copy of the state, whereas p below refers to the live one that setUpKit and the callbacks
    // use.
    PassState saved = passState();
    PassState& p = passState();
    p = PassState{};
    p.kind = passPreview;
    // No list means the sample's camera; a list means the objects' camera.
    int s = setUpKit(list == nullptr);
    if (s == 0) {
        if (list == nullptr && material != nullptr)
            s = renderSample(material, shape);
        else if (list != nullptr)
            s = renderList(list);
        else
            s = TV_ERROR;
    }
    // Must run before the saved state returns, because it finds the renderer and context to
    // release through the live pass state.
    tearDown();
    p = saved;
    // Set after the restore, so the kind ends as passNone whatever was saved.
    p.kind = passNone;
    if (hasErrorTile())
        kex_set_tile(dialog, errorTile, "");
    preview.quiet = false;
    return s;
}

int renderMaterialPreview(MaterialRecord* material, kex_hdlg dialog, const char* tileKey, int shape)
{
    BitmapSlot* scaled = nullptr;
    float uSize = 0.0f, vSize = 0.0f;
    // The scaling applies when the diffuse map's main slot is a bitmap without the tile flag;
    // otherwise scaled stays null and nothing is put back.
    if (material != nullptr && material->diffuse.map1 != nullptr &&
        material->diffuse.map1->main.kind == mapSlotBitmap &&
        (material->diffuse.map1->main.bitmap.flags & mapFlagTile) == 0) {
        scaled = &material->diffuse.map1->main.bitmap;
        uSize = scaled->u.tileSize;
        vSize = scaled->v.tileSize;
        auto factor = static_cast<float>(drawingData.prefs.previewMapScale);
        // This changes the caller's material record itself. A tile size of 1.5 with a scale of 2
        // is 3 during the render.
        scaled->u.tileSize *= factor;
        scaled->v.tileSize *= factor;
    }
    int s = renderPreviewTile(nullptr, material, dialog, tileKey, shape);
    // Runs whatever the status was. The kept sizes are used because dividing by the factor could
    // round differently, or fail for a factor of zero.
    if (scaled != nullptr) {
        scaled->u.tileSize = uSize;
        scaled->v.tileSize = vSize;
    }
    return s;
}

int renderLightPreview(PreviewFacetNode* list, const double corner1[3], const double corner2[3], int axisMode,
                       int projectionKind, const double p[3], const double q[3], const double r[3], kex_hdlg dialog,
                       const char* tileKey)
{
    // The view has to be ready first: the camera and the light are both built from it during the
    // render.
    preview.objects = objectsPreviewView(corner1, corner2, axisMode, projectionKind, p, q, r, preview.eyeAhead);
    CaptureState& c = capture();
    // The mode is kept and restored around the render, so the caller's capture goes on as before.
    int mode = c.mode;
    c.mode = capturePreview;
    int s = renderPreviewTile(list, nullptr, dialog, tileKey, 0);
    c.mode = mode;
    return s;
}

int renderFacetList(PreviewFacetNode* list)
{
    // The counts are kept and put back at the end, so the facets fed here do not show in the
    // totals.
    long facets = feederFacetCount(), triangles = feederTriangleCount();
    PassState& p = passState();
    CaptureState& c = capture();
    c.facetCallback = feedPolygon;
    if (p.kind != passPreview)
        c.entityCallback = prepareFacetTexturing;
    feederStart(FeederTarget{p.context, p.renderer, false, preview.quiet});
    int s = 0;
    // Stops at the first facet that fails. The flags travel to the feeder through the capture
    // state, so they are set before the call.
    for (PreviewFacetNode* node = list; node != nullptr && s == 0; node = node->next) {
        c.texFlags = node->texFlags;
        c.runFlags = node->runFlags;
        s = feedPolygon(node->facet, node->normals);
    }
    // The descriptors are collected after the loop, once the facets have been fed. When nothing
    // was fed there is nothing to hand over.
    if (s == 0 && feederFacetCount() > 0) {
        std::vector<const char*> descriptors = translatedDescriptors();
        s = p.renderer->setAttrProcs(
            p.renderer, descriptors.data(), static_cast<int32_t>(descriptors.size()), nullptr, 0);
    } else if (s == 0) {
        msgPrint(60, 6);
        s = statusNothingFed;
    }
    // The clean-up from here on runs on success and failure alike, after the renderer has been
    // given the descriptors.
    freeTranslatedMaterials();
    feederScratchFree();
    feederRestoreCounts(facets, triangles);
    return s;
}

int previewTranslateMaterial(MaterialRecord* material)
{
    int index = materialTranslate(previewColourIndex, material, -1.0f, -1.0f, -1.0f);
    // A negative index means the translation failed; whatever it left behind is freed before
    // returning.
    if (index < 0) {
        freeTranslatedMaterials();
        return TV_ERROR;
    }
    // Kept for renderSample, which gives it to the sample's polygons.
    preview.materialIndex = index;
    std::vector<const char*> descriptors = translatedDescriptors();
    VlRenderer* r = passState().renderer;
    int s = r->setAttrProcs(r, descriptors.data(), static_cast<int32_t>(descriptors.size()), nullptr, 0);
    // Freed after the call above, since the list points at the translated descriptors.
    freeTranslatedMaterials();
    return s;
}
