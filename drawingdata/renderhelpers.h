// Small services of the render data that the output and the pipeline call:
// the render-time inquiry of the current output device and the reset of the
// display palette's state at the end of a viewport frame.
#pragma once

// Asks the current driver for its description (request 2005) and copies
// the answer into the current descriptor; then checks the current view
// against the device's aspect.
void queryDeviceInfo();

// Clears the palette-remap marker and frees what the remapping held.
void displayPaletteReset();
// The marker that displayPaletteReset clears: set while rows are remapped
// to the display's palette.
bool paletteRemapActive();
void setPaletteRemapActive(bool active);
