// The module's life with the host: start-up, drawings loaded and unloaded,
// and unload. A start-up that aborts undoes the steps it completed, in
// reverse order, so a host that drops the module keeps nothing of it.
#pragma once

#include <string>

void moduleInitialise(void* application);
void moduleUnload();
void onLoadDrawing();
void onUnloadDrawing();

// The directory part of the module file's path, with its last separator.
const std::string& moduleDirectory();
void getModuleDirectory();

bool moduleStarted();

// The landscape module's "objectIsAPlant" entry, null when the module's
// service did not offer it.
using LandscapePlantTest = int (*)(const class TvDbObject* object);
LandscapePlantTest landscapeObjectIsAPlant();
// Puts another plant test in the entry's place (tests run without the
// landscape module); answers the one it replaced.
LandscapePlantTest landscapePlantTestReplace(LandscapePlantTest test);
// The plant object's request to render itself into the kit scene, null
// when the module's service did not offer it.
using LandscapePlantRender = int (*)(const class TvDbObject* object);
LandscapePlantRender landscapePlantRender();
// Puts another plant render in the entry's place, as the plant test.
LandscapePlantRender landscapePlantRenderReplace(LandscapePlantRender render);

// The handle of the module's dialog file, loaded at start-up (0 before).
int dialogFileHandle();
