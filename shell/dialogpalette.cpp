#include "shell/dialogpalette.h"

bool queryDialogColorCaps()
{
    return false;
}

void reservePaletteEntries(int* handle)
{
    if (handle != nullptr)
        *handle = 0;
}

void releasePaletteEntries(int* handle)
{
    if (handle != nullptr)
        *handle = -1;
}
