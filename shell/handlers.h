// The shell's own handlers of the function table: the wrappers that add the
// dispatcher's checks around another subsystem's entry, and the API codes
// that run no function of their own.
#pragma once

#include "tv/tvcore.h"

int replayFunction(tvResbuf* args);
int prepareDrawing(tvResbuf* args);
int lightFunction(tvResbuf* args);
int rprefFunction(tvResbuf* args);
int rendscrFunction(tvResbuf* args);
int kltinFunction(tvResbuf* args);
int kltoutFunction(tvResbuf* args);
int renderRoad(tvResbuf* args);

// API code 18: the drawing's preparation only.
int apiPrepareOnlyHandler(tvResbuf* args);
// API code 21: no arguments reserve the dialog palette entries, any
// argument list releases them.
int apiPaletteHandler(tvResbuf* args);
