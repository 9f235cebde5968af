// Pictures for the image tiles of dialogs, which draw with the host's
// colour numbers: the tile palette (the colour each number shows), plant
// images drawn into a tile, and the background dialog's gradient and image
// previews as blocks of colour numbers. The engine scales each picture to
// the tile and reduces it to the tile palette by error diffusion.
#pragma once

#include "drawingdata/environment.h"
#include "tv/kex.h"

// setDialogPaletteFromDisplay (output.h) fills the tile palette from the
// display's own palette (8-bit displays) or the indexed-colour table.
// Entry i of the tile palette; indexes outside 0..255 are ignored.
void setTilePaletteEntry(int i, unsigned char red, unsigned char green, unsigned char blue);
// The tile palette's entry i as red, green, blue.
void tilePaletteEntry(int i, unsigned char rgb[3]);
// The image file drawn over the whole tile; nothing for a file that is
// missing or unreadable.
void loadTilePreview(kex_hdlg dialog, const char* key, const char* fileName);
// width x height colour numbers, rows from the top; 1.
int drawGradientPreview(unsigned char* block, int width, int height, const BackgroundRecord* record);
// The same for the background image at zoom (the preview's width over the
// render's); 0 after 17/1 when the image cannot be had.
int drawImagePreview(unsigned char* block, int width, int height, const BackgroundRecord* record, double zoom);
