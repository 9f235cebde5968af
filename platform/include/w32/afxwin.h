// The window class library's module state: the resource handle that
// resource look-ups use. A module that writes resources of its own swaps
// its instance in and puts the previous handle back.
#pragma once

#include "w32/windows.h"

struct AFX_MODULE_STATE {
    HINSTANCE m_hCurrentResourceHandle;
};

TV_BEGIN_C
TV_EXPORT AFX_MODULE_STATE* AfxGetModuleState(void);
TV_END_C
