/*
 * Fills image tiles with one colour and keeps the swatch tile up to date, through a palette entry
 * or an indexed colour.
 */
#include "shell/colortiles.h"

#include "drawingdata/renderdata.h"
#include "shell/dialogpalette.h"

SwatchState swatch;

namespace {

void fill(kex_hdlg dialog, const char* key, int colour, int less)
{
    short width = 0, height = 0;
    // A tile whose size cannot be read is left as it is.
    if (kex_dimensions_tile(dialog, key, &width, &height) != TV_NORMAL)
        return;
    kex_start_image(dialog, key);
    kex_fill_image(0, 0, width - less, height - less, colour);
    kex_end_image();
}

}  // namespace

void fillImageTile(kex_hdlg dialog, const char* key, int colour) { fill(dialog, key, colour, 1); }

void drawColorSwatch(kex_hdlg dialog, const double rgb[3])
{
    if (swatch.usesPalette) {
        setPaletteEntryColor(swatch.colour, rgb[0], rgb[1], rgb[2]);
        // The entry has just been recoloured, so a tile already filled with it needs no new fill.
        if (swatch.followsColour)
            return;
    } else {
        double nearest[3] = {rgb[0], rgb[1], rgb[2]};
        convertColor(0, 2, nearest);
        swatch.colour = static_cast<int>(nearest[0]);
    }
    fill(dialog, "color", swatch.colour, 0);
}
