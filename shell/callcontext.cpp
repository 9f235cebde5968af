/*
 * Holds the one shared CallContext and hands it out by reference.
 */
#include "shell/callcontext.h"

namespace {
CallContext context;
}

CallContext& callContext() { return context; }
