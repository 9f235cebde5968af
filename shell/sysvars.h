// Host variables set around an operation and put back afterwards, and the
// host's environment settings.
#pragma once

#include "tv/tvcore.h"

// Reads the variable's value into a new result buffer, then sets the
// variable to the 16-bit value. Null when the old value could not be read.
tvResbuf* sysvarSetInt(const char* name, int value);
// Sets the variable back from the saved buffer and releases it; a refusal
// reports the host error. Nothing saved: TV_NORMAL.
int sysvarRestore(const char* name, tvResbuf* saved);
// A 16-bit variable's value, or fallback when it cannot be read as one.
int sysvarShort(const char* name, int fallback);

// The host setting of that name, or null when unset or empty. A request
// for "TVRL" reads "Support" when the host program is not the main product.
const char* getHostEnv(const char* name);
