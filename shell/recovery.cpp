// Recovery point: catches what ends a call and keeps the host call depth,
// so that texts handed out during a call stay valid until it returns.
#include "shell/recovery.h"

#include <exception>

#include "shell/errortrap.h"
#include "shell/msgcatalog.h"
#include "shell/report.h"
#include "w32/windows.h"

namespace {
int depth = 0;
}

void abortToRecoveryPoint(int) { throw ModuleAbort{}; }

// The catalogue's text is not for the user, who would read it from the
// catalogue that failed; it goes to the developer's debug output.
void catalogErrorAbort(const char* text)
{
    if (text != nullptr)
        OutputDebugStringA(text);
    abortToRecoveryPoint(0);
}

bool runAtRecoveryPoint(void (*work)(void*), void* context) noexcept
{
    ++depth;
    bool finished = false;
    try {
        work(context);
        finished = true;
    } catch (const ModuleAbort&) {
    } catch (const std::exception& e) {
        showInternalError(e.what());
    } catch (...) {
        showInternalError("unexpected exception");
    }
    if (--depth == 0) {
        errorResetFrames();
        msgCacheIdle();
    }
    return finished;
}

int hostCallDepth() { return depth; }
