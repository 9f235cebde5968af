// What the module shell uses of the render window: its creation at
// start-up, which also finds the module's own instance, and its end.
#pragma once

#include "w32/windows.h"

// Creates the render frame window and finds the module's instance by the
// module's file name. The frame and its settings come with the render
// window itself; until then only the instance is found.
void createRenderWindow();
void destroyRenderWindow();
HINSTANCE moduleInstance();
// The module's own instance, looked up by the file the module was loaded
// from (null while the host has not registered it).
HINSTANCE findModuleInstance();
