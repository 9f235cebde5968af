// What the module shell uses of the render data in the drawing: the
// per-document globals of this subsystem (settings records, preferences,
// renderer options, background and fog, light set-up, name lists) and its
// entries. The lights, scenes and their commands are not in the module
// yet: their entries answer as a function number that no handler takes.
#pragma once

#include <cstdint>

#include "drawingdata/environment.h"
#include "drawingdata/materialentry.h"
#include "drawingdata/prefrecord.h"
#include "drawingdata/rendereroptions.h"
#include "tv/tvcore.h"

inline constexpr std::size_t drawingNameSize = 260;

// The position and target of the light being edited (world), with each as
// the drawing held it, so that a move is noticed.
struct LightPlacement {
    double position[3];
    double target[3];
    double storedPosition[3];
    double storedTarget[3];
};

// Per-document globals, copied by the per-document state.
struct DrawingDataGlobals {
    // Settings records of kinds 1 and 3 to 9: preferences, the four renderer
    // option records, file output, fog, background.
    tvdsName settingsEntities[8];
    PrefSettings prefs;
    RendererOptions options;
    BackgroundRecord background;
    FogRecord fog;
    double lightIconSize;
    double lightIconScale2;
    // Lights: the (name, handle) pairs of the light inserts in name order,
    // the current pair, the current light's insert list with its
    // LMV_RENDER data (the dialogs edit it in place), the first letter of
    // its block's name, the light being edited and the largest intensity
    // offered for the current falloff.
    tvResbuf* lightList;
    tvResbuf* currentLight;
    tvResbuf* currentLightData;
    char lightTypeLetter;
    LightPlacement lightPlacement;
    double lightIntensityScale;
    // Scenes: the (name, handle) pairs of the scene records after a head
    // pair of two empty texts (the default scene), the current pair, and
    // the current scene's data (its record's list, or the default data).
    tvResbuf* sceneList;
    tvResbuf* currentScene;
    tvResbuf* sceneData;
    MaterialGlobals materials;
    // The drawing's name as the preparation found it (DRWNAME).
    char drawingName[drawingNameSize];
};

extern DrawingDataGlobals drawingData;
// A new document's values: the defaults of every record and the light set-up.
DrawingDataGlobals drawingDataDefaults();
// Releases what a document's globals own (its lists, current data and
// materials) and leaves them empty.
void drawingDataRelease(DrawingDataGlobals* globals);

// The preferences record's entity, null when the drawing has not been
// prepared.
const tvdsName* preferencesEntity();

void setReactorFlag(int flag);
int reactorFlag();
void putRenderSymbol(int flag);

// The per-drawing set-up at the first drawing load; a step that cannot
// finish ends the call.
void drawingStateInit();
void resetForNewDrawing();
void paletteToRgb();
void initStateSave();
// Internal function 120: 5000 when done, -5001 when refused.
int renderInitDrawing();
// Model-space objects that are not the module's own inserts.
void filterNotRenderBlocks(tvResbuf** filter);
// The layers that are thawed and on.
void filterThawedLayers(tvResbuf** filter);
// Selects with "_X" every insert of the comma-separated block names; 0
// when none of them is a defined block or nothing is selected.
int ssgetBlocks(const char* names, tvdsName* set);
// 1 when the layer was locked or unlocked as asked, or does not exist; 0
// on another failure.
int setLayerLocked(const char* name, int lock);
int wcsOriginInUcs(double* point);
// Converts the triple in place between the colour models 0 RGB, 1 HLS and
// 2 indexed; the same model, or one outside 0..2, leaves it and answers from.
int convertColor(int from, int to, double* triple);
bool isCurrentLayerLocked();
int drawingListsReset();

// The render data's database reactor, null while none exists, and the
// per-drawing record with the drawing's name.
class TvDbDatabaseReactor;
extern TvDbDatabaseReactor* databaseReactor;
// Adds the module's reactor to the working drawing (made at the first
// call); a drawing prepared again holds it once.
void renderReactorAttach();
// Removes the reactor from every open drawing and deletes it.
void renderReactorDetach();
// Registers the shader inserts nested in block definitions as materials
// (the drawing's own inserts are the preparation's).
void renderBlocksScanAll();
void freeDrawingRecord();

int cmdLights(tvResbuf* args);
int cmdScene(tvResbuf* args);
int rprefCommandLine(tvResbuf* args);

// The working palette: 256 colours as RGB doubles in 0..1.
extern double workingPalette[256][3];
