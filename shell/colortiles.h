// Image tiles filled with one colour, and the colour swatch tile "color"
// that shows a colour through a reserved palette entry or, without one,
// the nearest indexed colour.
#pragma once

#include "tv/kex.h"

// Fills the tile from (0, 0) with width and height one less than its
// dimensions.
void fillImageTile(kex_hdlg dialog, const char* key, int colour);

// The swatch of the dialog that shows one: whether it uses a reserved
// palette entry, the entry (or the indexed colour it shows), and whether
// the entry follows the colour so that no new fill is needed.
struct SwatchState {
    bool usesPalette = false;
    int colour = 0;
    bool followsColour = false;
};
extern SwatchState swatch;

// Shows the RGB colour in the tile "color".
void drawColorSwatch(kex_hdlg dialog, const double rgb[3]);
