// Entries of the render pipeline that the shell calls.
#include "pipeline/pipeline.h"

#include <cstring>
#include <ctime>

#include "shell/renderupdate.h"
#include "shell/unavailable.h"
#include "tv/tved.h"

PipelineGlobals pipelineData = pipelineDefaults();

namespace {
bool renderBusy = false;
}

// One timing entry of the statistics list.
struct StatEntry {
    StatEntry* next;
    const char* label;
    int kind;
    std::clock_t start;
    double seconds;
};

PipelineGlobals pipelineDefaults() { return PipelineGlobals{}; }

int fileOutputSetup()
{
    // The file writers are not in the module yet, so file output cannot be
    // set up.
    return 0;
}

int renderParseArgs(tvResbuf*, double*) { return functionNotAvailable(1004); }

void renderViewSetup() {}

int renderInteractive() { return functionNotAvailable(1004); }

void statListFree(StatEntry** list)
{
    while (*list != nullptr) {
        StatEntry* next = (*list)->next;
        delete *list;
        *list = next;
    }
}

StatEntry* statStart(StatEntry** list, const char* label, int kind)
{
    auto* e = new StatEntry{*list, label, kind, std::clock(), 0.0};
    *list = e;
    return e;
}

void statElapsed(StatEntry* entry)
{
    if (entry != nullptr)
        entry->seconds = static_cast<double>(std::clock() - entry->start) / CLOCKS_PER_SEC;
}

void statSetSeconds() {}
void statsFormat() {}
void statStamp() {}

void renderStatsReset()
{
    statListFree(&pipelineData.statList);
    pipelineData.currentTiming = nullptr;
    std::memset(pipelineData.statCounters, 0, sizeof pipelineData.statCounters);
}

int renderMain(const char*) { return functionNotAvailable(1004); }

void renderUpdateStep()
{
    switch (renderUpdateMode()) {
    case renderUpdateNextOnly: setRenderUpdateMode(renderUpdateNever); break;
    case renderUpdateForcedOnce: setRenderUpdateMode(renderUpdateKeptMode()); break;
    default: break;
    }
}

void renderWithKit(int) {}
void renderHostFrame() {}

int statsCommand(tvResbuf*) { return functionNotAvailable(125); }
int cmdShowmat(tvResbuf*) { return functionNotAvailable(143); }

void renderSelectionFree()
{
    tvdsName& s = pipelineData.renderSelection;
    if (s.w[0] != 0 || s.w[1] != 0) {
        tvedSSFree(&s);
        s = tvdsName{};
    }
}

void clearRenderBusy() { renderBusy = false; }

void lightTableFree() {}

void renderHeaderInit(char (*texts)[60])
{
    for (int i = 0; i < 7; ++i)
        texts[i][0] = '\0';
}

void resetRenderOutputState() { clearRenderBusy(); }
