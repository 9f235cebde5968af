// Render statistics and STATS. Every render records what it did and how
// long each phase took in one list sorted by a key that groups the lines
// (equal keys keep their order of insertion). STATS shows it, appends it
// to a text file or returns it as a list; once a file has been chosen,
// every render appends its statistics there.
#pragma once

#include <cstddef>
#include <ctime>
#include <string>

#include "tv/tvcore.h"

enum StatisticsKind {
    statDuration = 1,
    statText = 2,
};

struct StatisticsEntry {
    char* label;  // owned; may be empty
    int kind;
    std::time_t start;
    double seconds;  // a duration's value
    bool running;    // started and not yet stopped: a second stop adds nothing
    char* text;      // a text's value, owned
    int key;
    StatisticsEntry* next;
};

// Sort keys of the lines.
enum StatisticsKey {
    statKeyRenderer = 0,
    statKeyScene = 1,
    statKeyOverall = 2,
    statKeyPhase = 3,
    statKeyCounts = 4,
    statKeySize = 5,
    statKeyCrop = 6,
    statKeyDepth = 7,
    statKeyColours = 8,
    statKeySettings = 9,
};

// The entries of the running render that later steps stop, and its
// renderer kind (5 basic, 6 scan-line, 7 ray trace).
enum StatisticsPhase {
    phaseOverall = 0,
    phaseShadow = 1,
    phasePreparation = 2,
    phaseBuilding = 3,
    phaseRendering = 4,
    phaseCleanUp = 5,
    phaseCount = 6,
};

inline constexpr std::size_t statsFileSize = 261;  // 260 characters and a terminator

StatisticsEntry* statStart(StatisticsEntry** list, const char* label, int key);
double statElapsed(StatisticsEntry* entry);
StatisticsEntry* statRestart(StatisticsEntry** list, StatisticsEntry* entry, const char* label, int key);
// A text entry: the text as given (an empty text when null).
StatisticsEntry* statAddText(StatisticsEntry** list, const char* label, int key, const char* text);
void statListFree(StatisticsEntry** list);
void statStamp();
void statSetSeconds();
// The whole seconds of the last render's overall time.
long statLastSeconds();
void statsFormat();
void renderStatsReset();
int statsCommand(tvResbuf* args);

// The path when it is not empty and can be opened for appending; null
// otherwise.
const char* checkFileWritable(const char* path);
int writeStatisticsFile(const StatisticsEntry* list, const char* path);
std::string formatStatisticsLine(const StatisticsEntry* entry, bool dialogForm);

// The module's statistics of the current drawing.
StatisticsEntry** statisticsList();
StatisticsEntry*& statisticsPhase(int phase);
void setStatisticsRendererKind(int kind);
int statisticsRendererKind();
void clearStatisticsCounters();
void countFacet();
void countPolygons(int n);
long statisticsFacets();
long statisticsPolygons();
const char* statisticsFileName();
bool statisticsFileOn();
