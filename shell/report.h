// Reporting shared by every subsystem: the host status check with the
// host's own error text, line and alert output that respects the argument
// form, and the internal error, shown once per module load, that ends the
// running call.
#pragma once

#include <string>

#include "shell/msgformat.h"

// 1 for TV_NORMAL; otherwise reports the host error (not during an API
// call) and answers 0.
int rcCheck(int status);
// 1 when ERRNO names a host error (1..104); prints message 2/ERRNO unless
// it is one of 86..91.
int reportHostErrno();
// 1 for a database status of 0; otherwise prints the status and answers 0.
int statusCheck(int status);

// Prints "<display> internal error: <text>" and shows it in a box the first
// time in the module's life, then ends the call.
[[noreturn]] void reportInternalError(const char* text);
// The showing half of reportInternalError, for the recovery point itself.
void showInternalError(const char* text) noexcept;
bool internalErrorReported();
// A new module life: the next internal error is shown again.
void internalErrorReset();

template <class... A> [[noreturn]] void fatalErrorf(const char* format, const A&... args)
{
    reportInternalError(formatText(format, args...).c_str());
}

[[noreturn]] void abortCommand();

// "ALERT: <text>" on the command line in the argument form, else the host's
// alert box.
void printAlert(const char* text);
void printLine(const char* text);
// Reads one line from the command line and stores its first character,
// sign-extended, as a 16-bit value; answers 1.
int getStringInput(short* first);
