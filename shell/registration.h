// Registration with the host: the command group (once per module life),
// the host-callable functions (at every drawing load) and the demand-load
// registry entries (at every start-up; never removed).
#pragma once

#include "w32/windows.h"

void registerCommands();
void removeCommands();
// 1, or -5001 after a function could not be defined.
int registerFunctions();
void registerDemandLoad();

// While the registry is written, the window library's resource handle is
// the module's own.
void setResourceInstance(HINSTANCE instance);
void resourceOverrideBegin();
void resourceOverrideEnd();
