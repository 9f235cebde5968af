// Dispatcher: the bracket around a function and its handler table. The
// closing steps of the bracket are scope guards, so that an abort inside a
// handler still locks UMBRIX again, restores the variables, closes the UNDO
// group and the document bracket.
#include "shell/dispatch.h"

#include "drawingdata/renderdata.h"
#include "kltio/kltio.h"
#include "output/output.h"
#include "pipeline/pipeline.h"
#include "shell/bracket.h"
#include "shell/callcontext.h"
#include "shell/msgprint.h"
#include "shell/programnames.h"
#include "shell/renderupdate.h"
#include "shell/scopeguard.h"
#include "shell/sysvars.h"
#include "shell/unavailable.h"
#include "tv/tvap.h"
#include "tv/tvdb.h"
#include "tv/tved.h"
#include "tv/tvut.h"
#include "ui/materials/materials.h"
#include "ui/scene/scene.h"

CallContext callContext;

namespace {

constexpr int currentDataVersion = 7;

int replayFunction(tvResbuf* args)
{
    if (outputData.fileOutputPending != 0 && fileOutputSetup() == 0) {
        msgPrint(83, 93);
        // The replay did not happen: a failure, not a normal end.
        return TV_ERROR;
    }
    return replayEntry(args);
}

int prepareDrawing(tvResbuf*)
{
    initStateSave();
    return renderInitDrawing();
}

int lightFunction(tvResbuf* args)
{
    if (isPaperSpace(true)) {
        if (callContext.inApiCall)
            callContext.apiError = 15;
        return callContext.argsGiven ? TV_NIL : TV_NORMAL;
    }
    return cmdLights(args);
}

int rprefFunction(tvResbuf* args)
{
    if (args != nullptr && args->code == TVT_STR) {
        callContext.renderFromArgs = true;
        ScopeGuard clear([] { callContext.renderFromArgs = false; });
        int status = rprefCommandLine(args);
        clear.run();
        return status;
    }
    return rprefCommand();
}

int rendscrFunction(tvResbuf*)
{
    cmdRendscr();
    return TV_NORMAL;
}

struct Handler {
    int code;
    int (*run)(tvResbuf* args);
};

const Handler handlers[] = {
    {104, replayFunction},  {113, saveImageEntry},    {120, prepareDrawing}, {121, lightFunction},
    {123, cmdScene},        {124, rprefFunction},     {125, statsCommand},   {127, cmdFinish},
    {131, rendscrFunction}, {135, setuvCommand},      {136, rmatCommand},    {137, kltinFunction},
    {138, kltoutFunction},  {139, matlibCommand},     {143, cmdShowmat},     {144, rfileoptCommand},
    {147, fogCommand},      {149, backgroundCommand}, {150, lsnewCommand},   {151, lseditCommand},
    {152, lslibCommand},    {153, cmdRenderUpdate},   {1004, renderRoad},
};

int runHandler(int code, tvResbuf* args)
{
    for (const Handler& h : handlers)
        if (h.code == code)
            return h.run(args);
    return functionNotAvailable(code);
}

void returnValue(int status)
{
    switch (status) {
    case TV_T: tvedRetInt(1); break;
    case TV_NIL: tvedRetNil(); break;
    case TV_NORMAL:
    case TV_ERROR:
    case TV_CANCEL: tvedRetVoid(); break;
    default: break;  // the handler has given its value itself
    }
}

}  // namespace

int dispatchFunction(int code, tvResbuf* args)
{
    TvApDocManager* documents = tvapDocManager();
    documents->documentBracketBegin();
    ScopeGuard documentEnd([documents] { documents->documentBracketEnd(); });
    callContext.argsGiven = args != nullptr;
    entmodsBefore();
    ScopeGuard counting([] { entmodsAfter(); });
    beginEndFunction(1);
    ScopeGuard bracketEnd([] { beginEndFunction(0); });
    if (setLayerLocked("UMBRIX", 0) == 0)
        msgPrint(83, 95);
    ScopeGuard relock([] {
        if (setLayerLocked("UMBRIX", 1) == 0)
            msgPrint(83, 94);
    });
    callContext.functionCode = code;
    int status = runHandler(code, args);
    if (!callContext.inApiCall)
        returnValue(status);
    relock.run();
    bracketEnd.run();
    counting.run();
    documentEnd.run();
    return status;
}

bool isPaperSpace(bool report)
{
    bool paper = sysvarShort("TILEMODE", 1) == 0 && sysvarShort("CVPORT", 2) == 1;
    if (paper && report)
        msgPrint(13, 10);
    return paper;
}

bool drawingDataIsCurrent(const tvdsName* entity)
{
    tvResbuf* apps = tvutBuildList(TVT_STR, "LMV_RENDER", 0);
    tvResbuf* list = tvdbEntGetX(entity, apps);
    tvutRelRb(apps);
    bool current = false;
    const tvResbuf* item = list;
    while (item != nullptr && item->code != -3)
        item = item->next;
    // After the marker: the application name, one more item, then the version.
    for (int step = 0; step < 3 && item != nullptr; ++step)
        item = item->next;
    if (item != nullptr && item->code == 1070)
        current = item->value.i16 == currentDataVersion;
    tvutRelRb(list);
    return current;
}

void ensureDrawingReady()
{
    const tvdsName* settings = preferencesEntity();
    if (settings != nullptr && drawingDataIsCurrent(settings))
        return;
    msgPrint(83, 3, displayName());
    if (settings != nullptr)
        resetForNewDrawing();
    paletteToRgb();
    dispatchFunction(120, nullptr);
}

int kltinFunction(tvResbuf* args)
{
    if (isPaperSpace(true))
        return args != nullptr ? TV_NIL : TV_NORMAL;
    if (isCurrentLayerLocked()) {
        msgPrint(92, 7);
        return args != nullptr ? TV_NIL : TV_NORMAL;
    }
    if (args != nullptr)
        return kltinListCommand(args);
    int status = kltinCommand();
    if (status != TV_NORMAL)
        reportKltError(2);
    return status;
}

int kltoutFunction(tvResbuf* args)
{
    if (isPaperSpace(true))
        return args != nullptr ? TV_NIL : TV_NORMAL;
    if (args != nullptr)
        return kltoutListCommand(args);
    int status = kltoutCommand();
    if (status != TV_NORMAL)
        reportKltError(1);
    return status;
}
