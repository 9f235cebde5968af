// The invoke front end and the function dispatcher. Every function of the
// module runs through dispatchFunction, inside one bracket of host state,
// and reaches its handler by its internal function code.
#pragma once

#include "tv/tvcore.h"

// Front end of the host's invoke message.
void invokeFunction();
// Runs function code with the argument list (null: none) inside the
// bracket; the handler's status, or -5001 for an unknown code.
int dispatchFunction(int code, tvResbuf* args);
// Before every function and API call: the drawing is prepared for rendering.
void ensureDrawingReady();
// The settings entity's LMV_RENDER data carries the current data version.
bool drawingDataIsCurrent(const tvdsName* entity);
// TILEMODE 0 and CVPORT 1; with report set it then prints message 13/10.
bool isPaperSpace(bool report);

// The implied selection collected before the running function.
bool impliedSelection(tvdsName* set);
