// The render data's per-document globals, the reactor flag, the
// LMV_RENDER symbol and the selection helpers over the module's blocks.
#include "drawingdata/renderdata.h"

#include <string>

#include "shell/drawingtables.h"
#include "shell/renderupdate.h"
#include "shell/report.h"
#include "shell/resbuf.h"
#include "shell/unavailable.h"
#include "tv/tvdb.h"
#include "tv/tved.h"
#include "tv/tvut.h"

// Holds the render data's per-document globals and the helpers that act on them or on the drawing
// itself. The globals start from drawingDataDefaults, and drawingDataRelease later gives back the
// lists and materials they own. The filter builders hand a list to the caller, who then owns it,
// while ssgetBlocks builds and releases its own. The initial value is computed during static
// initialisation, so the defaults functions called for it must not depend on globals of other
// files being ready.
DrawingDataGlobals drawingData = drawingDataDefaults();
TvDbDatabaseReactor* databaseReactor = nullptr;

namespace {
// Kept outside DrawingDataGlobals, so one value serves all documents.
int reactorOn = 1;
}

DrawingDataGlobals drawingDataDefaults()
{
    // Zeroing comes first: it makes the list pointers null and the drawing name empty, so the
    // lines below need only set the records and the light icon values.
    DrawingDataGlobals g{};
    g.prefs = prefSettingsDefaults();
    g.options = rendererOptionsDefaults();
    g.background = backgroundDefaults();
    g.fog = fogDefaults();
    g.lightIconSize = 1e-6;
    g.lightIconScale2 = 0.0;
    return g;
}

void drawingDataRelease(DrawingDataGlobals* g)
{
    rbReleaseNull(&g->sceneData);
    rbReleaseNull(&g->sceneList);
    // The current scene is a pair inside sceneList, already released above. It is only cleared
    // here, as releasing it too would free it twice. The same holds for currentLight and
    // lightList.
    g->currentScene = nullptr;
    rbReleaseNull(&g->currentLightData);
    rbReleaseNull(&g->lightList);
    g->currentLight = nullptr;
    materialGlobalsFree(g->materials);
}

const tvdsName* preferencesEntity() { return settingsEntity(kindPref); }

void setReactorFlag(int flag) { reactorOn = flag; }

int reactorFlag() { return reactorOn; }

void putRenderSymbol(int flag)
{
    int status = TV_NORMAL;
    if (flag != 0) {
        // The braces zero the node, so its next pointer is null and it stands as a list of one
        // value.
        tvResbuf one{};
        one.code = TVT_SHORT;
        one.value.i16 = 1;
        status = tvedPutSym("LMV_RENDER", &one);
    } else {
        status = tvedPutSym("LMV_RENDER", nullptr);
    }
    if (status != TV_NORMAL)
        reportHostErrno();
}

void initStateSave()
{
    // A second call changes nothing. Without this test it would keep the forced mode as the one to
    // go back to, and the mode saved by the first call would be lost.
    if (renderUpdateMode() != renderUpdateForcedOnce) {
        setRenderUpdateKeptMode(renderUpdateMode());
        setRenderUpdateMode(renderUpdateForcedOnce);
    }
}

// The inner AND sits inside the NOT, so an object is left out only if it is an insert and also
// bears one of the names. A line passes, and so does an insert of a block named CHAIR. The 0 after
// TVG_SPACE is that pair's value; the last 0 stands where a code would and ends the arguments.
void filterNotRenderBlocks(tvResbuf** filter)
{
    *filter = tvutBuildList(TVG_OPERATOR,
                            "<AND",
                            TVG_SPACE,
                            0,
                            TVG_OPERATOR,
                            "<NOT",
                            TVG_OPERATOR,
                            "<AND",
                            TVT_DXF0,
                            "INSERT",
                            TVG_NAME,
                            "DIRECT,OVERHEAD,SH_SPOT,RM_SDB,RM_RCB,LMV_RENDER,LMV_GLOBAL",
                            TVG_OPERATOR,
                            "AND>",
                            TVG_OPERATOR,
                            "NOT>",
                            TVG_OPERATOR,
                            "AND>",
                            0);
}

void filterThawedLayers(tvResbuf** filter)
{
    tvResbuf* head = tvutBuildList(TVG_OPERATOR, "<or", 0);
    tvResbuf* tail = head;
    for (tvResbuf* layer = tvdbTblNext("LAYER", 1); layer != nullptr; layer = tvdbTblNext("LAYER", 0)) {
        // Reset for each layer, so nothing carries over from the one before. A layer without a
        // flags or colour item counts as thawed and on.
        const tvResbuf* name = nullptr;
        int flags = 0;
        int colour = 0;
        for (const tvResbuf* item = layer; item != nullptr; item = item->next) {
            if (item->code == TVG_NAME)
                name = item;
            else if (item->code == TVG_FLAGS)
                flags = item->value.i16;
            else if (item->code == TVG_COLOR)
                colour = item->value.i16;
        }
        // Bit 0: frozen; a negative colour: off.
        if (name != nullptr && (flags & 1) == 0 && colour >= 0 && tail != nullptr) {
            tail->next = tvutBuildList(TVG_LAYER, name->value.text, 0);
            tail = tail->next;
        }
        tvutRelRb(layer);
    }
    if (tail != nullptr)
        tail->next = tvutBuildList(TVG_OPERATOR, "or>", 0);
    *filter = head;
}

int ssgetBlocks(const char* names, tvdsName* set)
{
    std::string list = names != nullptr ? names : "";
    bool anyDefined = false;
    // One defined name is enough to end the search. For "SH_SPOT,DIRECT" the comma is at 7, so the
    // second name starts at 8. After a trailing comma, at equals the size, which substr still
    // accepts and answers with an empty name, skipped below.
    for (std::size_t at = 0; at <= list.size() && !anyDefined;) {
        std::size_t comma = list.find(',', at);
        std::string one = list.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        anyDefined = !one.empty() && tableHasEntry("BLOCK", one.c_str());
        if (comma == std::string::npos)
            break;
        at = comma + 1;
    }
    // Also the way out for a null or empty list; the set is not touched.
    if (!anyDefined)
        return 0;
    tvResbuf* filter =
        tvutBuildList(TVG_OPERATOR, "<AND", TVT_DXF0, "INSERT", TVG_NAME, list.c_str(), TVG_OPERATOR, "AND>", 0);
    int status = tvedSSGet("_X", nullptr, nullptr, filter, set);
    // Released before the status is looked at, so both outcomes free it.
    tvutRelRb(filter);
    return status == TV_ERROR ? 0 : 1;
}

int wcsOriginInUcs(double* point)
{
    const double origin[3] = {0.0, 0.0, 0.0};
    transPointChecked(origin, coordWorld, coordUcs, 0, point);
    return 1;
}

// The name is an array inside the globals, so there is no memory to give back, only a text to
// empty.
void freeDrawingRecord() { drawingData.drawingName[0] = '\0'; }

