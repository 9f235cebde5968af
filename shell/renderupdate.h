// RENDERUPDATE and the render update mode it sets: 0 refresh before the
// next render only, 1 always, 2 never, 3 one forced update (set by drawing
// preparation, which keeps the mode it replaced).
#pragma once

#include "tv/tvcore.h"

extern int renderUpdateMode;
extern int renderUpdateKeptMode;

int cmdRenderUpdate(tvResbuf* args);
