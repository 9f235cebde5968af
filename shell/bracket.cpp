// The call bracket's saved values live from begin to end; end restores only
// what begin saved, so a bracket cut short by an abort still closes cleanly.
#include "shell/bracket.h"

#include "shell/callcontext.h"
#include "shell/recovery.h"
#include "shell/report.h"
#include "shell/sysvars.h"
#include "tv/tved.h"

namespace {

// Bits of UNDOCTL.
constexpr int undoEnabled = 1;
constexpr int undoOneStep = 2;

struct Saved {
    tvResbuf* cmdecho = nullptr;
    tvResbuf* cmddia = nullptr;
    tvResbuf* dragmode = nullptr;
    tvResbuf* regenmode = nullptr;
    tvResbuf* blipmode = nullptr;
    bool undoGroup = false;
    // The user's undo state that the group's full undo replaced: "_NONE"
    // or "_ONE", null when undo was full already.
    const char* undoControl = nullptr;
} saved;

long before = 0;
long own = 0;
long base = 0;
bool drawingChanged = false;

void restore(const char* name, tvResbuf*& value)
{
    tvResbuf* v = value;
    value = nullptr;
    sysvarRestore(name, v);
}

}  // namespace

void beginEndFunction(int begin)
{
    if (begin != 0) {
        saved.cmdecho = sysvarSetInt("CMDECHO", 0);
        if (!callContext().inApiCall) {
            int undoctl = sysvarShort("UNDOCTL", undoEnabled);
            // Undo off or limited to one step: the group needs full undo,
            // and the user's own state comes back when the bracket ends.
            if ((undoctl & undoEnabled) == 0 || (undoctl & undoOneStep) != 0) {
                saved.undoControl = (undoctl & undoEnabled) == 0 ? "_NONE" : "_ONE";
                tvedCommand(TVT_STR, "_.UNDO", TVT_STR, "_CONTROL", TVT_STR, "_ALL", 0);
            }
            tvedCommand(TVT_STR, "_.UNDO", TVT_STR, "_GROUP", 0);
            saved.undoGroup = true;
        }
        saved.cmddia = sysvarSetInt("CMDDIA", 0);
        saved.dragmode = sysvarSetInt("DRAGMODE", 0);
        saved.regenmode = sysvarSetInt("REGENMODE", 1);
        if (callContext().argsGiven)
            saved.blipmode = sysvarSetInt("BLIPMODE", 0);
        else if (sysvarShort("MENUCTL", 0) != 0)
            tvedMenuCmd("S=04_VIEW2");
        return;
    }
    // Every step runs even when reporting an earlier one's refusal ended
    // the call; the abort goes on once all are done.
    bool aborted = false;
    auto step = [&aborted](auto&& work) {
        try {
            work();
        } catch (const ModuleAbort&) {
            aborted = true;
        }
    };
    step([] { restore("BLIPMODE", saved.blipmode); });
    step([] { restore("REGENMODE", saved.regenmode); });
    step([] { restore("DRAGMODE", saved.dragmode); });
    step([] { restore("CMDDIA", saved.cmddia); });
    if (saved.undoGroup) {
        saved.undoGroup = false;
        step([] { tvedCommand(TVT_STR, "_.UNDO", TVT_STR, "_END", 0); });
    }
    if (saved.undoControl != nullptr) {
        const char* control = saved.undoControl;
        saved.undoControl = nullptr;
        step([control] { tvedCommand(TVT_STR, "_.UNDO", TVT_STR, "_CONTROL", TVT_STR, control, 0); });
    }
    step([] { restore("CMDECHO", saved.cmdecho); });
    if (aborted)
        abortToRecoveryPoint(0);
}

long readEntmods()
{
    tvResbuf value{};
    int status = tvedGetVar("ENTMODS", &value);
    if (!rcCheck(status))
        return 0;
    if (value.code == TVT_LONG)
        return static_cast<long>(value.value.i64);
    if (value.code == TVT_SHORT)
        return value.value.i16;
    return 0;
}

void entmodsBefore()
{
    before = readEntmods();
    if (!drawingChanged)
        drawingChanged = base + own != before;
}

void entmodsAfter()
{
    long now = readEntmods();
    own += now - before;
    base = now - own;
}

void entmodsReset()
{
    before = readEntmods();
    own = 0;
}

bool isDrawingChanged() { return drawingChanged; }

void clearDrawingChanged() { drawingChanged = false; }
