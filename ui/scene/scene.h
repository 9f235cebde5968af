// What the module shell uses of the lights, scenes, environment,
// preferences and landscape commands: the plant library read at start-up,
// the handlers, and the per-document editing and dialog state. The commands
// and the library's contents are not in the module yet.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tv/tvcore.h"

struct SceneUiGlobals {
    std::int32_t lightDialogWords[2];
    std::int32_t fogDialogWord;
};

extern SceneUiGlobals sceneUiData;
SceneUiGlobals sceneUiDefaults();

// Reads the plant library at path: 1 when the file could be opened.
int lliParse(const char* path);
int rprefCommand();
int rfileoptCommand(tvResbuf* args);
int fogCommand(tvResbuf* args);
int backgroundCommand(tvResbuf* args);
int lsnewCommand(tvResbuf* args);
int lseditCommand(tvResbuf* args);
int lslibCommand(tvResbuf* args);
int lsApiMessage(tvResbuf* args);

// The Render dialog over the render settings (with the viewport set-up);
// 5100 when the user chose to render. The crop pick: the user drags a
// rectangle in the viewport, whose corners are stored in the world. The
// STATS dialog over the statistics list and the statistics file. None of
// the three is in the module yet: they answer as functions not available.
struct CropWindow;
struct StatisticsEntry;
int renderPreferencesDialog(int mode);
int pickCropWindow(CropWindow* crop);
int statsDialog(StatisticsEntry** list, char* fileName, std::size_t size, int* fileFlag);

// A new selection set of the entities whose handles follow the last "{" or
// "}" item from fromItem on (a light's shadow bounding objects); a list
// that ends with that item, or handles of no live entity, leave the set
// empty (both words 0).
void selectShadowBoundingObjects(const tvResbuf* fromItem, tvdsName* selection);

// Store the module's background or fog record into its settings record:
// 5100 (background) or 5021 (fog) when the host took it, 5019 when the
// record cannot be read or the change is refused.
int bgRecordWrite();
int fogRecordWrite();
