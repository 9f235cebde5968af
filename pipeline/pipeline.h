// What the module shell uses of the render pipeline: its per-document
// globals and its entries. The kit passes and SHOWMAT are not in the module
// yet: their entries answer as a function number that no handler takes.
#pragma once

#include <cstdint>
#include <ctime>

#include "pipeline/hostframe.h"
#include "pipeline/lighttable.h"
#include "pipeline/prefaccess.h"
#include "pipeline/rendercommand.h"
#include "pipeline/renderconfig.h"
#include "pipeline/statistics.h"
#include "pipeline/view.h"
#include "tv/tvcore.h"

// Per-document globals, copied by the per-document state.
struct PipelineGlobals {
    std::int32_t renderToggles;
    std::int32_t renderOptions;
    tvdsName renderSelection;
    // The statistics of the last render: the list, its kept phase entries,
    // the render's start (0 before any render), its renderer kind and
    // counters, and the statistics file.
    StatisticsEntry* statList;
    StatisticsEntry* statPhases[phaseCount];
    std::time_t renderStart;
    std::int32_t rendererKind;
    long facets;
    long polygons;
    long lastSeconds;
    char statsFile[statsFileSize];
    std::int32_t statsFileOn;
};

extern PipelineGlobals pipelineData;
PipelineGlobals pipelineDefaults();

// Renderer types 50 (kind 0) and 60 (kind 1): 5100 when rendered.
int renderWithKit(int kind);
int cmdShowmat(tvResbuf* args);

// What the pipeline keeps between renders (the break flag, an output file
// name no render took), let go at unload.
void resetRenderOutputState();
