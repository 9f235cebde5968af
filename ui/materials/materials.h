// What the module shell uses of the materials and mapping commands: the
// handlers and the per-document dialog state. The commands are not in the
// module yet.
#pragma once

#include <cstdint>

#include "tv/tvcore.h"

struct MaterialsUiGlobals {
    std::int32_t dialogWords[2];
};

extern MaterialsUiGlobals materialsUiData;
MaterialsUiGlobals materialsUiDefaults();

int setuvCommand(tvResbuf* args);
// The materials dialog of RMAT and FINISH, and FINISH's argument form.
int materialsDialog();
int finishArgs(tvResbuf* args);
int rmatCommand(tvResbuf* args);
int matlibCommand(tvResbuf* args);
