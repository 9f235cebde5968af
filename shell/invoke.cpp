// The invoke front end: takes the function's code and arguments from the
// host, collects the previous and implied selections, makes sure the
// drawing is prepared, and hands the code to the dispatcher.
#include <cstring>

#include "drawingdata/renderdata.h"
#include "shell/dispatch.h"
#include "shell/msgprint.h"
#include "shell/report.h"
#include "shell/scopeguard.h"
#include "shell/sysvars.h"
#include "tv/tved.h"
#include "tv/tvut.h"

namespace {
tvdsName implied{};
bool impliedTaken = false;
}  // namespace

bool impliedSelection(tvdsName* set)
{
    if (impliedTaken && set != nullptr)
        *set = implied;
    return impliedTaken;
}

void invokeFunction()
{
    // A command, a transparent command or a dialog is active: the function
    // does not run now. A script alone does not stop it.
    tvResbuf active{};
    if (tvedGetVar("CMDACTIVE", &active) == TV_NORMAL && active.code == TVT_SHORT &&
        (active.value.i16 & (TV_CMDACTIVE_COMMAND | TV_CMDACTIVE_TRANSPARENT | TV_CMDACTIVE_DIALOG)) != 0)
        return;

    tvResbuf* args = tvedGetArgs();
    int code = tvedGetFunCode();
    if (code < 0) {
        msgPrint(83, 5, "RX4_RENDER");
        tvedRetVoid();
        return;
    }

    tvResbuf* echo = sysvarSetInt("CMDECHO", 0);
    ScopeGuard echoBack([&echo] {
        tvResbuf* e = echo;
        echo = nullptr;
        sysvarRestore("CMDECHO", e);
    });
    tvResbuf* filter = nullptr;
    filterNotRenderBlocks(&filter);
    ScopeGuard filterFree([&filter] {
        tvutRelRb(filter);
        filter = nullptr;
    });

    tvdsName previous{};
    bool havePrevious = tvedSSGet("_P", nullptr, nullptr, nullptr, &previous) == TV_NORMAL;
    ScopeGuard previousFree([&] {
        if (havePrevious)
            tvedSSFree(&previous);
        havePrevious = false;
    });
    impliedTaken = tvedSSGet("_I", nullptr, nullptr, filter, &implied) == TV_NORMAL;
    ScopeGuard impliedFree([] {
        if (impliedTaken)
            tvedSSFree(&implied);
        impliedTaken = false;
    });
    rcCheck(tvedSSSetFirst(nullptr, nullptr));

    ensureDrawingReady();

    if (havePrevious) {
        // Put the user's previous selection back as the host's previous one.
        tvResbuf* highlight = sysvarSetInt("HIGHLIGHT", 0);
        tvedCommand(TVT_STR, "_.SELECT", TVT_PICKS, &previous, TVT_STR, "", 0);
        sysvarRestore("HIGHLIGHT", highlight);
    }
    previousFree.run();
    echoBack.run();

    dispatchFunction(code, args);

    impliedFree.run();
    filterFree.run();
}
