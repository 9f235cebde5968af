// The numbered programmatic entry for other modules: a small API code runs
// the matching function in its argument form through the dispatcher and
// answers an error code instead of a host value.
#pragma once

#include "tv/tvcore.h"

extern "C" TV_EXPORT int apiEntryPoint(int code, tvResbuf* arguments, tvResbuf** resultSlot);
