// Recovery point: catches what ends a call and keeps the host call depth,
// so that texts handed out during a call stay valid until it returns.
#include "shell/recovery.h"

#include <exception>

#include "shell/errortrap.h"
#include "shell/msgcatalog.h"
#include "shell/report.h"

namespace {
int depth = 0;
}

void abortToRecoveryPoint(int) { throw ModuleAbort{}; }

void catalogErrorAbort(const char*) { abortToRecoveryPoint(0); }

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
