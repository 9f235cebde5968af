// The version record of the kit's system module.
#pragma once

#include <cstdint>

struct ModuleVersionRecord;

// Fills major 2, minor 8, revision 1 and leaves the date and text empty.
int32_t vlSystemVer(ModuleVersionRecord* record);
