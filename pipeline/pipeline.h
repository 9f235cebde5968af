// What the module shell uses of the render pipeline: its per-document
// globals and its entries. The render road's own steps (arguments, scene,
// renderers, statistics) are not in the module yet: the steps that would
// render answer as a function number that no handler takes, so that RENDER
// fails with its message instead of pretending to have rendered.
#pragma once

#include <cstdint>

#include "pipeline/prefaccess.h"
#include "tv/tvcore.h"

struct StatEntry;

// Per-document globals, copied by the per-document state.
struct PipelineGlobals {
    std::int32_t renderToggles;
    std::int32_t renderOptions;
    tvdsName renderSelection;
    StatEntry* statList;
    StatEntry* currentTiming;
    std::int32_t statCounters[6];
    char statsReportFile[260];
};

extern PipelineGlobals pipelineData;
PipelineGlobals pipelineDefaults();

int fileOutputSetup();
int renderParseArgs(tvResbuf* args, double* crop);
void renderViewSetup();
int renderInteractive();

void statListFree(StatEntry** list);
StatEntry* statStart(StatEntry** list, const char* label, int kind);
void statElapsed(StatEntry* entry);
void statSetSeconds();
void statsFormat();
void statStamp();
void renderStatsReset();

int renderMain(const char* sceneName);
void renderUpdateStep();
void renderWithKit(int kind);
void renderHostFrame();
int statsCommand(tvResbuf* args);
int cmdShowmat(tvResbuf* args);
void renderSelectionFree();
void clearRenderBusy();
void lightTableFree();
// Seven texts of 60 bytes each for the information dialog.
void renderHeaderInit(char (*texts)[60]);

// The pipeline's output buffer and its counters, freed at unload.
void resetRenderOutputState();
