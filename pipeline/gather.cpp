// Which entities a render sees, and their geometry: the providers first,
// then the face file kept from the last render or the host's faceting
// through the render callout.
#include "pipeline/gather.h"

#include <cstring>

#include "drawingdata/attachment.h"
#include "drawingdata/renderdata.h"
#include "pipeline/capture.h"
#include "pipeline/entitydecode.h"
#include "pipeline/facedecode.h"
#include "pipeline/facefile.h"
#include "pipeline/hostframe.h"
#include "pipeline/pipeline.h"
#include "pipeline/providers.h"
#include "pipeline/rendercommand.h"
#include "pipeline/rendertimings.h"
#include "pipeline/viewrecords.h"
#include "shell/bracket.h"
#include "shell/dispatch.h"
#include "shell/drawingtables.h"
#include "shell/memory.h"
#include "shell/msgprint.h"
#include "shell/programnames.h"
#include "shell/report.h"
#include "shell/scopeguard.h"
#include "shell/sysvars.h"
#include "tv/kexi.h"
#include "tv/tvdb.h"
#include "tv/tved.h"
#include "tv/tvut.h"

namespace {

// Chooses the set of entities for a render and turns it into geometry. The set comes from the
// user's pick, from a whole-drawing search, or from the set kept in pipelineData.renderSelection;
// provider entities are then handed to their applications, and the rest is decoded from the cached
// face file or faceted again. Selection has to run before gathering, because gathering compares
// its set with the stored one to decide who frees it, and stores the set at the end. The
// drawing-changed flag and the refresh requests decide whether the stored set and the face file
// may be used again.
constexpr int selectAll = 10;
constexpr int selectAsk = 20;
constexpr const char* moduleBlocks = "DIRECT,OVERHEAD,SH_SPOT,RM_SDB,RM_RCB,LMV_RENDER,LMV_GLOBAL";

// Set when the user is asked for a selection and cleared at the end of a successful gathering, so
// after a failed or stopped render the next one still counts as forced.
bool askedRefresh = false;

bool isNull(const tvdsName& n) { return n.w[0] == 0 && n.w[1] == 0; }

// Zeroes the name after freeing it, so a second call does nothing; the failure paths rely on this.
void releaseSelection()
{
    tvdsName& s = pipelineData.renderSelection;
    if (!isNull(s)) {
        tvedSSFree(&s);
        s = tvdsName{};
    }
}

// Takes every insert of the module's blocks out of the set.
void removeModuleInserts(const tvdsName* set)
{
    // The blocks are searched for on their own, so a deletion is tried even for an insert that the
    // set does not hold, and its status is ignored. The loop may run forwards because it shortens
    // the other set, not the one it indexes.
    tvdsName blocks{};
    if (ssgetBlocks(moduleBlocks, &blocks) == 0)
        return;
    std::int32_t n = 0;
    tvedSSLength(&blocks, &n);
    for (std::int32_t i = 0; i < n; ++i) {
        tvdsName e{};
        if (tvedSSName(&blocks, i, &e) == TV_NORMAL)
            tvedSSDel(&e, set);
    }
    tvedSSFree(&blocks);
}

tvdsName copySelection(const tvdsName* from)
{
    tvdsName copy{};
    std::int32_t n = 0;
    tvedSSLength(from, &n);
    for (std::int32_t i = 0; i < n; ++i) {
        tvdsName e{};
        // The first entity goes in with a null set name, which starts a new set; later ones join
        // it. An empty source leaves the copy null.
        if (tvedSSName(from, i, &e) == TV_NORMAL)
            tvedSSAdd(&e, isNull(copy) ? nullptr : &copy, &copy);
    }
    return copy;
}

bool refreshForced() { return askedRefresh || renderRefreshFlag() != 0; }

// The provider entities of the selection, handed to their applications.
// 0, or -5001.
int runProviders(tvdsName* set)
{
    if (!tableHasEntry("APPID", "LMV_INVOKE"))
        return 0;
    // The search covers the whole drawing for entities with this application's extended data; the
    // loop below cuts the result down to the render's selection.
    tvResbuf* filter = tvutBuildList(TVG_XDATA, TVG_XD_APP, "LMV_INVOKE", 0);
    if (filter == nullptr) {
        msgPrint(67, 5);
        tvedSSFree(set);
        *set = tvdsName{};
        return TV_ERROR;
    }
    tvdsName providers{};
    int status = tvedSSGet("_X", nullptr, nullptr, filter, &providers);
    tvutRelRb(filter);
    if (status != TV_NORMAL)
        return 0;
    // A provider's batch goes to the render, whose feed can end the call,
    // as can the messages: the providers' set is let go then too.
    ScopeGuard release([&providers] { tvedSSFree(&providers); });
    std::int32_t n = 0;
    tvedSSLength(&providers, &n);
    // Runs from the end because a deletion moves later members down: with members 0, 1, 2,
    // deleting 1 in a forward loop would put the last one at 1 and skip it.
    for (std::int32_t i = n - 1; i >= 0; --i) {
        tvdsName e{};
        if (tvedSSName(&providers, i, &e) == TV_NORMAL && tvedSSMemb(&e, set) != TV_NORMAL)
            tvedSSDel(&e, &providers);
    }
    tvedSSLength(&providers, &n);
    int result = 0;
    if (n > 0) {
        result = invokeGeometryProviders(&providers, set);
        reportProviderFailure(nullptr);
    }
    release.run();
    if (result < 0) {
        tvedSSFree(set);
        *set = tvdsName{};
        return TV_ERROR;
    }
    return 0;
}

// On true, the cache's file is open and its offset is at the first record; the caller reads it and
// closes it. Apart from the switched-off cache, a refusal discards nothing here, and the caller
// does that before faceting.
bool cacheReusable()
{
    RenderCache& c = renderCache();
    if (drawingData.prefs.toggles[toggleCache] == 0) {
        cacheDiscard();
        return false;
    }
    if (!c.valid || refreshForced() || isDrawingChanged() || cacheFacetSettingsChanged())
        return false;
    // A file faceted without normals cannot serve a smooth render; one that has them can still
    // serve a flat render.
    if (c.smooth == 0 && drawingData.prefs.toggles[toggleSmooth] != 0)
        return false;
    // Opening frees the name it is given when the file cannot be opened, so it gets a copy and the
    // cache keeps its own.
    char* name = rendStrDup(c.name);
    FaceFile* f = nullptr;
    std::uint64_t offset = 0;
    int status = openFaceFile(faceCacheMode, &f, &name, &offset);
    rendFreeNull(&name);
    if (status != TV_NORMAL)
        return false;
    faceFileClose(&c.file);
    c.file = f;
    c.offset = offset;
    return true;
}

}  // namespace

int selectRenderEntities(tvdsName* set)
{
    *set = tvdsName{};
    tvResbuf* filter = nullptr;
    filterNotRenderBlocks(&filter);
    int mode = 0;
    if (prefReadField(prefFieldSelection, &mode) != TV_NORMAL)
        mode = selectAll;
    bool implied = false;
    // A mode that is neither of the two leaves the set null, which the gathering treats as empty.
    if (mode == selectAsk) {
        askedRefresh = true;
        initStateSave();
        // Picking may change the current viewport, so its number is read first and written back
        // afterwards; -1 means it could not be read and nothing is restored.
        int cvport = sysvarShort("CVPORT", -1);
        releaseSelection();
        tvdsName picked{};
        if (sysvarShort("PICKFIRST", 0) == 1 && impliedSelection(&picked)) {
            // The call's bracket frees the implied selection when the call
            // ends; the render keeps a copy of its own.
            *set = copySelection(&picked);
            implied = true;
        } else {
            int status = tvedSSGet(nullptr, nullptr, nullptr, filter, set);
            if (status != TV_NORMAL) {
                tvutRelRb(filter);
                return TV_ERROR;
            }
            if (cvport >= 0) {
                tvResbuf* saved = sysvarSetInt("CVPORT", cvport);
                tvutRelRb(saved);
            }
        }
    } else if (mode == selectAll) {
        // Hands out the stored set itself, not a copy, so both names are equal and the set must be
        // freed only once.
        if (!refreshForced() && !isDrawingChanged() && !isNull(pipelineData.renderSelection)) {
            *set = pipelineData.renderSelection;
            tvutRelRb(filter);
            return 0;
        }
        tvResbuf* layers = nullptr;
        filterThawedLayers(&layers);
        if (layers != nullptr) {
            tvResbuf* tail = layers;
            while (tail->next != nullptr)
                tail = tail->next;
            // The layer conditions go in front of the block filter, and the joined list is
            // released as one.
            tail->next = filter;
            filter = layers;
        }
        releaseSelection();
        if (tvedSSGet("_X", nullptr, nullptr, filter, set) != TV_NORMAL) {
            tvutRelRb(filter);
            return TV_ERROR;
        }
    }
    tvutRelRb(filter);
    // An implied selection passed no filter: the module's own inserts
    // (lights, settings, materials) are taken out of it always.
    bool fogRemoves = drawingData.fog.enable != 0 && (refreshForced() || isDrawingChanged());
    // After a pick the refresh is already forced, so there enabled fog alone is enough to remove
    // the inserts.
    if (!isNull(*set) && (implied || fogRemoves))
        removeModuleInserts(set);
    return 0;
}

int collectSceneGeometry(tvdsName* set)
{
    // Runs ahead of the cache test, so providers are invoked on cached renders too; the length is
    // taken afterwards because they are handed the set as well.
    if (runProviders(set) != 0)
        return TV_ERROR;
    std::int32_t n = 0;
    bool empty = isNull(*set) || tvedSSLength(set, &n) != TV_NORMAL || n == 0;
    RenderCache& cache = renderCache();
    int result = 0;
    if (!empty) {
        if (cacheReusable()) {
            tciCacheOn();
            layerMaterialCacheOn();
            auto start = std::chrono::steady_clock::now();
            int r = readFaceRecords(cache.file, cache.offset);
            addElapsed(renderTimings().decoding, start);
            tciCacheClear();
            layerMaterialCacheClear();
            faceFileClose(&cache.file);
            viewRecordsFree();
            if (r == decodeDone) {
                clearDrawingChanged();
            } else if (r == decodeStopped) {
                // A stopped decode keeps the selection and the cache; any other failure below
                // drops both.
                return TV_ERROR;
            } else {
                // If set and stored selection are both {5, 2}, only releaseSelection frees them;
                // if the set is {6, 2}, each is freed separately.
                if (!isNull(*set) &&
                    !(set->w[0] == pipelineData.renderSelection.w[0] && set->w[1] == pipelineData.renderSelection.w[1]))
                    tvedSSFree(set);
                releaseSelection();
                *set = tvdsName{};
                cacheDiscard();
                return TV_ERROR;
            }
        } else {
            cacheDiscard();
            if (drawingData.prefs.toggles[toggleCache] != 0)
                msgPrint(67, 26, displayName());
            viewRecordsFree();
            // Recorded before faceting, so that the next render compares its settings with the
            // ones this file was made with.
            cacheRecordFacetSettings();
            tciCacheOn();
            layerMaterialCacheOn();
            FaceFile* file = nullptr;
            char* name = nullptr;
            int smooth = drawingData.prefs.toggles[toggleSmooth] != 0 ? KEXI_NORMALS : 0;
            // An abort raised again from the faceting closes the caches and
            // the inserts' records and lets the sets go, as a failed
            // faceting does.
            ScopeGuard close([] {
                tciCacheClear();
                layerMaterialCacheClear();
                viewRecordsFree();
            });
            ScopeGuard dropSets([set] {
                if (!(set->w[0] == pipelineData.renderSelection.w[0] && set->w[1] == pipelineData.renderSelection.w[1]))
                    tvedSSFree(set);
                releaseSelection();
                *set = tvdsName{};
            });
            int status = entityToFaces(set, true, &file, &name, smooth);
            // Runs on success and failure alike, whereas dropSets runs only on failure and is
            // dismissed once the faceting succeeds.
            close.run();
            if (status != TV_NORMAL) {
                dropSets.run();
                rendFreeNull(&name);
                return TV_ERROR;
            }
            dropSets.dismiss();
            clearDrawingChanged();
            rendFreeNull(&cache.name);
            // The cache takes over the name; the file is opened again by it at the next render.
            cache.name = name;
        }
    }
    // A null or empty name means there is no file to reuse. With an empty selection no faceting
    // ran, so the earlier name is judged again.
    cache.valid = cache.name != nullptr && cache.name[0] != '\0';
    if (!cache.valid) {
        cache.valid = cache.name != nullptr;
        cacheDiscard();
    }
    // The set now belongs to the pipeline, which offers it to the next render; the former one is
    // freed first, unless it is the same set.
    if (!(set->w[0] == pipelineData.renderSelection.w[0] && set->w[1] == pipelineData.renderSelection.w[1])) {
        releaseSelection();
        pipelineData.renderSelection = *set;
    }
    cache.smooth = drawingData.prefs.toggles[toggleSmooth];
    askedRefresh = false;
    return result;
}

int selectAndGatherEntities(tvdsName* set)
{
    if (selectRenderEntities(set) == TV_ERROR)
        return TV_ERROR;
    return collectSceneGeometry(set);
}
