// Palette entries reserved for the dialogs' colour tiles on a display that
// works with a palette (API code 21). This host's display works in true
// colour, so there is nothing to reserve; the colour tiles themselves come
// with the dialog helpers.
#pragma once

// True when the display has a palette with room for the dialog colours.
bool queryDialogColorCaps();
void reservePaletteEntries(int* handle);
void releasePaletteEntries(int* handle);
