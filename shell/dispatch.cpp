// Dispatcher: the bracket around a function and its handler table. The
// closing steps of the bracket are scope guards, so that an abort inside a
// handler still locks UMBRIX again, restores the variables, closes the UNDO
// group and the document bracket.
#include "shell/dispatch.h"

#include "drawingdata/renderdata.h"
#include "shell/bracket.h"
#include "shell/callcontext.h"
#include "shell/functiontable.h"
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

namespace {

constexpr int currentDataVersion = 7;

int runHandler(int code, tvResbuf* args)
{
    const FunctionTableEntry* row = functionByCode(code);
    if (row == nullptr || row->handler == nullptr)
        return functionNotAvailable(code);
    return row->handler(args);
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
    callContext().argsGiven = args != nullptr;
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
    callContext().functionCode = code;
    int status = runHandler(code, args);
    if (!callContext().inApiCall)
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
    while (item != nullptr && item->code != TVG_XDATA)
        item = item->next;
    // After the marker: the application name, one more item, then the version.
    for (int step = 0; step < 3 && item != nullptr; ++step)
        item = item->next;
    if (item != nullptr && item->code == TVG_XD_INT16)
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
    dispatchFunction(fnPrepareDrawing, nullptr);
}
