// What the module shell uses of the lights, scenes, environment,
// preferences and landscape commands: the plant library read at start-up,
// the handlers, and the per-document editing and dialog state. The commands
// and the library's contents are not in the module yet.
#pragma once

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

// Store the module's background or fog record into its settings record:
// 5100 (background) or 5021 (fog) when the host took it, 5019 when the
// record cannot be read or the change is refused.
int bgRecordWrite();
int fogRecordWrite();
