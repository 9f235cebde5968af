// Status checks and the internal-error path.
#include "shell/report.h"

#include "shell/callcontext.h"
#include "shell/msgprint.h"
#include "shell/programnames.h"
#include "shell/recovery.h"
#include "tv/tved.h"
#include "tv/tvut.h"
#include "w32/windows.h"

namespace {
bool reported = false;
}

int reportHostErrno()
{
    tvResbuf value{};
    if (tvedGetVar("ERRNO", &value) != TV_NORMAL)
        return 0;
    // A value of any other type counts as 0 and so fails the range test below.
    long errnoValue = value.code == TVT_LONG    ? static_cast<long>(value.value.i64)
                      : value.code == TVT_SHORT ? value.value.i16
                                                : 0;
    if (errnoValue < 1 || errnoValue > 104)
        return 0;
    if (errnoValue >= 86 && errnoValue <= 91)
        return 1;
    std::string text = msgFormat(2, static_cast<int>(errnoValue));
    tvutPrintf("%s\n", text.c_str());
    return 1;
}

int rcCheck(int status)
{
    if (status == TV_NORMAL)
        return 1;
    if (!callContext().inApiCall)
        reportHostErrno();
    return 0;
}

int statusCheck(int status)
{
    if (status == 0)
        return 1;
    tvutPrintf("\nStatus Check Failed:  %d\n", status);
    return 0;
}

void showInternalError(const char* text) noexcept
{
    if (reported)
        return;
    // Set before any output, so that a further error raised while the box is open is not shown as
    // well. It stays set even when formatting throws.
    reported = true;
    try {
        std::string line = formatText("%s internal error: %s", displayName(), text != nullptr ? text : "");
        tvutPrintf("%s\n", line.c_str());
        MessageBoxA(nullptr, line.c_str(), displayName(), MB_OK);
    } catch (...) {}
}

// Only the showing happens once; the abort follows each time, so a later error ends its call
// without a message.
void reportInternalError(const char* text)
{
    showInternalError(text);
    abortCommand();
}

bool internalErrorReported() { return reported; }

void internalErrorReset() { reported = false; }

// Throws ModuleAbort, so a runAtRecoveryPoint must be further up the call stack to catch it.
void abortCommand() { abortToRecoveryPoint(0); }

void printAlert(const char* text)
{
    if (callContext().argsGiven)
        tvutPrintf("ALERT: %s\n", text != nullptr ? text : "");
    else
        tvedAlert(text != nullptr ? text : "");
}

void printLine(const char* text) { tvutPrintf("%s\n", text != nullptr ? text : ""); }

int getStringInput(short* first)
{
    char line[512] = "";
    tvedGetString(1, nullptr, line, sizeof line);
    // Going through signed char makes the result independent of the signedness of char: byte 0xE9
    // gives -23, an empty line gives 0.
    if (first != nullptr)
        *first = static_cast<short>(static_cast<signed char>(line[0]));
    return 1;
}
