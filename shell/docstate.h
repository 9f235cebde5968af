// Per-document state. Every subsystem keeps its per-drawing state in module
// globals; this file keeps one copy of all of them per open document and
// swaps them when the host's document reactor says a document is left or
// entered, so that each drawing has its own settings, lists and statistics.
#pragma once

#include "drawingdata/renderdata.h"
#include "kltio/kltio.h"
#include "output/output.h"
#include "pipeline/pipeline.h"
#include "ui/materials/materials.h"
#include "ui/scene/scene.h"

class TvApDocument;
class TvApDocManagerReactor;

struct DocState {
    TvApDocument* key;
    DocState* next;
    bool argsGiven;
    bool drawingSetUp;
    DrawingDataGlobals drawing;
    PipelineGlobals pipeline;
    OutputGlobals output;
    MaterialsUiGlobals materialsUi;
    SceneUiGlobals sceneUi;
    KltGlobals klt;
};

struct DocStateManager {
    DocState* current = nullptr;
    DocState* first = nullptr;
    TvApDocManagerReactor* reactor = nullptr;
};

// Creates the one manager and adds its reactor to the host's document
// manager. The document is not used.
DocStateManager* createDocStateManager(TvApDocument* document);
// Removes the reactor, deletes it and every record, and the manager.
void destroyDocStateManager();
DocStateManager* docStateManager();

// Makes the document's record current, creating it with the defaults when
// there is none; globals are neither saved nor restored.
void docStateSelect(TvApDocument* document);
bool docStateIsCurrent(TvApDocument* document);
void docStateRemove(TvApDocument* document);
void docStateFreeAll(DocState* first);
void saveModuleGlobals();
void restoreModuleGlobals();

// The reactor's four notifications.
void onDocumentSwitch(TvApDocument* document);
void onDocumentDestroy(TvApDocument* document);
void onDocumentEnsureCurrent(TvApDocument* document);
void onDocumentLeave(TvApDocument* document);

// The drawing-set-up flag of the current document.
bool drawingSetUpFlag();
void setDrawingSetUpFlag(bool set);
