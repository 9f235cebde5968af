// The recovery point of every host call and API call. An internal error, a
// catalogue error or an error-trap throw without a frame ends the running
// call by unwinding to it (the abort is a C++ exception that never leaves the
// module's exported entries); the entry then answers failure. Scope guards on
// the way close what the call had opened.
#pragma once

// What an abort throws. It is no std::exception, so that no handler meant
// for library errors takes it by mistake.
struct ModuleAbort {};

// Ends the running call at its recovery point; the code is not used.
[[noreturn]] void abortToRecoveryPoint(int code = 0);

// The catalogue's error routine: the text is not shown, the call ends.
void catalogErrorAbort(const char* text);

// Runs work inside a recovery point: true when it finished, false when it
// was aborted or let any other exception out (which is reported as an
// internal error first). Calls nest; when the outermost one returns, the
// message cache runs a flush that fell due and the error frames are cleared.
bool runAtRecoveryPoint(void (*work)(void*), void* context) noexcept;

template <class F> bool runAtRecoveryPoint(F&& work) noexcept
{
    return runAtRecoveryPoint([](void* c) { (*static_cast<F*>(c))(); }, static_cast<void*>(&work));
}

int hostCallDepth();
