// Tavrel host interface: the dialog system. Dialog files are DCL: dialog
// definitions and tile prototypes, with the host's base definitions
// ("base.dcl": ok_cancel, errtile and the other standard rows) always
// known. This host runs dialogs without a screen.
#pragma once

#include "tv/tvcore.h"

TV_BEGIN_C

// Loads a dialog file (a name found on the search path, or a path) and
// checks it. TV_NORMAL with a handle (a positive number) when it loaded;
// TV_ERROR when it is missing or has an error, which is printed with the
// file name and line.
TV_EXPORT int kex_load_dialog(const char* file, int* handle);
// Forgets a loaded dialog file. TV_NORMAL, or TV_ERROR for a handle that
// is not loaded.
TV_EXPORT int kex_unload_dialog(int handle);

TV_END_C
