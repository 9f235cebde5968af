// Entries of the render data subsystem that the shell calls. What is built
// here is only what the shell relies on: the per-document globals with
// their defaults, the reactor flag, the LMV_RENDER symbol and the selection
// filter of the module's own blocks.
#include "drawingdata/renderdata.h"

#include "shell/drawingtables.h"
#include "shell/renderupdate.h"
#include "shell/unavailable.h"
#include "tv/tved.h"
#include "tv/tvut.h"

DrawingDataGlobals drawingData = drawingDataDefaults();
TvDbDatabaseReactor* databaseReactor = nullptr;

namespace {
int reactorOn = 1;
}

DrawingDataGlobals drawingDataDefaults()
{
    DrawingDataGlobals g{};
    g.lightIconScale = 0.0;
    g.lightIconSize = 1e-6;
    g.lightIconScale2 = 0.0;
    g.ambient[0] = g.ambient[1] = g.ambient[2] = 1.0;
    return g;
}

const tvdsName* preferencesEntity()
{
    const tvdsName& e = drawingData.settingsEntities[0];
    return (e.w[0] != 0 || e.w[1] != 0) ? &e : nullptr;
}

void setReactorFlag(int flag) { reactorOn = flag; }

int reactorFlag() { return reactorOn; }

void putRenderSymbol(int flag)
{
    if (flag != 0) {
        tvResbuf one{};
        one.code = TVT_SHORT;
        one.value.i16 = 1;
        tvedPutSym("LMV_RENDER", &one);
    } else {
        tvedPutSym("LMV_RENDER", nullptr);
    }
}

void drawingStateInit() {}
void renderConfigInit() {}
void viewStateInit() {}

void resetForNewDrawing() { drawingListsReset(); }

void initStateSave()
{
    if (renderUpdateMode() != renderUpdateForcedOnce) {
        setRenderUpdateKeptMode(renderUpdateMode());
        setRenderUpdateMode(renderUpdateForcedOnce);
    }
}

int renderInitDrawing() { return functionNotAvailable(120); }

void filterNotRenderBlocks(tvResbuf** filter)
{
    *filter = tvutBuildList(TVG_OPERATOR,
                            "<NOT",
                            TVG_OPERATOR,
                            "<AND",
                            TVG_TYPE,
                            "INSERT",
                            TVG_NAME,
                            "DIRECT,OVERHEAD,SH_SPOT,RM_SDB,RM_RCB,LMV_RENDER,LMV_GLOBAL",
                            TVG_OPERATOR,
                            "AND>",
                            TVG_OPERATOR,
                            "NOT>",
                            TVG_SPACE,
                            0,
                            0);
}

void wcsOriginInUcs(double* point)
{
    const double origin[3] = {0.0, 0.0, 0.0};
    transPointChecked(origin, coordWorld, coordUcs, 0, point);
}

void mapLayerRelease(void*) {}

void drawingListsReset()
{
    drawingData.settingsEntities[0] = tvdsName{};
    drawingData.lightList = nullptr;
    drawingData.sceneList = nullptr;
    drawingData.materialList = nullptr;
    drawingData.globalMaterial = nullptr;
}

void freeDrawingRecord() {}

int cmdLights(tvResbuf*) { return functionNotAvailable(121); }
int cmdScene(tvResbuf*) { return functionNotAvailable(123); }
int rprefCommandLine(tvResbuf*) { return functionNotAvailable(124); }
int cmdFinish(tvResbuf*) { return functionNotAvailable(127); }
int cmdRendscr() { return functionNotAvailable(131); }
