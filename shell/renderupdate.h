// RENDERUPDATE and the render update mode it sets: 0 refresh before the
// next render only, 1 always, 2 never, 3 one forced update (set by drawing
// preparation, which keeps the mode it replaced).
#pragma once

#include "tv/tvcore.h"

enum RenderUpdateMode {
    renderUpdateNextOnly = 0,
    renderUpdateAlways = 1,
    renderUpdateNever = 2,
    renderUpdateForcedOnce = 3,
};

int renderUpdateMode();
void setRenderUpdateMode(int mode);
// The mode that the forced update of mode 3 replaced, back after it.
int renderUpdateKeptMode();
void setRenderUpdateKeptMode(int mode);

int cmdRenderUpdate(tvResbuf* args);
