// What the module shell uses of the render data in the drawing: the
// per-document globals of this subsystem (settings records, settings block,
// light set-up, name lists) and its entries. The drawing preparation, the
// settings records and the commands of this subsystem are not in the module
// yet: their entries answer as a function number that no handler takes.
#pragma once

#include <cstdint>

#include "tv/tvcore.h"

inline constexpr int settingsBlockWords = 220;

// Per-document globals, copied by the per-document state.
struct DrawingDataGlobals {
    // Settings records of kinds 1 and 3 to 9: preferences, the four renderer
    // option records, file output, fog, background.
    tvdsName settingsEntities[8];
    std::int32_t settings[settingsBlockWords];
    double lightIconScale;
    double lightIconSize;
    double lightIconScale2;
    double ambient[3];
    void* lightList;
    void* sceneList;
    void* materialList;
    void* globalMaterial;
};

extern DrawingDataGlobals drawingData;
// A new document's values: the default settings block and light set-up.
DrawingDataGlobals drawingDataDefaults();

// The preferences record's entity, null when the drawing has not been
// prepared.
const tvdsName* preferencesEntity();

void setReactorFlag(int flag);
int reactorFlag();
void putRenderSymbol(int flag);

void drawingStateInit();
void renderConfigInit();
void viewStateInit();
void resetForNewDrawing();
void paletteToRgb();
void initStateSave();
int renderInitDrawing();
void filterNotRenderBlocks(tvResbuf** filter);
// 1 when the layer was locked or unlocked as asked, or does not exist; 0
// on another failure.
int setLayerLocked(const char* name, int lock);
void wcsOriginInUcs(double* point);
// Converts the triple in place between the colour models 0 RGB, 1 HLS and
// 2 indexed; the same model, or one outside 0..2, leaves it and answers from.
int convertColor(int from, int to, double* triple);
bool isCurrentLayerLocked();
void mapLayerRelease(void* mapLayer);
void drawingListsReset();

// The render data's database reactor, null while none exists, and the
// per-drawing record with the drawing's name.
class TvDbDatabaseReactor;
extern TvDbDatabaseReactor* databaseReactor;
void freeDrawingRecord();

int cmdLights(tvResbuf* args);
int cmdScene(tvResbuf* args);
int rprefCommandLine(tvResbuf* args);
int cmdFinish(tvResbuf* args);
int cmdRendscr();

// The working palette: 256 colours as RGB doubles in 0..1.
extern double workingPalette[256][3];
