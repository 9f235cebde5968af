// RENDER between the dispatcher and the renderers: the argument form (crop
// corners or an output file name), the interactive form, the viewport
// set-up, the scene step, the file-output set-up and the render
// preparation that every renderer runs first, with the output-file
// handshake, the sub-sampling argument and the user-break poll.
#pragma once

#include <cstddef>

#include "tv/tvcore.h"

inline constexpr std::size_t fileNameSize = 261;  // 260 characters and a terminator

struct CropWindow {
    double first[3];
    double second[3];
};
CropWindow& cropWindow();

// 5100 when the arguments were taken, 5019 after a message.
int renderParseArgs(const tvResbuf* args);
// The output file name from RENDER's arguments, null when none.
const char* argumentFileName();
void freeArgumentFileName();

// Internal function 145: 5021, or 5019 for an argument that is no number.
int setSubSamplingArg(tvResbuf* args);
int renderInteractive();
void renderViewSetup();
int cropActive();

int renderMain(const char* sceneName);
int prepareRenderScene(const char* sceneName);

enum RendererKind {
    rendererKindBasic = 5,
    rendererKindScanLine = 6,
    rendererKindRayTracer = 7,
};
// 0 when the render may start, -5001 when it must not.
int prepareRender(int rendererKind);
// 1 when the destination is ready (name: the file's name, or null for no
// file), 0 when the file could not be opened or no name was confirmed.
int openRenderOutputFile(const char** name);
// The name offered for the next output file and the drawing it was made
// from.
char* outputFileName();
const char* outputFileDrawing();
// 1 ready, 0 when the file output cannot be prepared.
int fileOutputSetup();

// The sticky user-break flag: polled from the host, kept until cleared.
int renderBusy();
// The break flag as the last poll left it, without polling again.
int renderBreakSeen();
void clearRenderBusy();
void renderSelectionFree();
int cleanupViewLists();
