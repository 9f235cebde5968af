// Small services of the render data that the output and the pipeline call:
// the render-time inquiry of the current output device, the display
// palette requests, RENDSCR, the reset of the display palette's state at
// the end of a viewport frame, and the row record through which a merge
// frame reads the held screen shot.
#pragma once

// Asks the current driver for its description (request 2005) and copies
// the answer into the current descriptor; then checks the current view
// against the device's aspect.
void queryDeviceInfo();

// Clears the palette-remap marker, releases the remapping quantiser and
// frees its tables; the next requested colour starts a new table.
void displayPaletteReset();

// The display palette requests: to the current driver, or into the
// module's own palette when the output goes to its own viewport image.
void driverPaletteClear();
void driverPaletteSetEntry(int index, int red, int green, int blue);
int driverPaletteRealize();

// RENDSCR: the last image shown again in the viewport.
int cmdRendscr();
// The marker that displayPaletteReset clears: set when the module's own
// requested colours are realised in the display's palette; while it is
// set, palette-index writes to a device are remapped to the display's
// indexes.
bool paletteRemapActive();
void setPaletteRemapActive(bool active);

// A frame's row record over the held screen shot: the pixels a row, the
// destination of four bytes a pixel, and the red, green and blue tables
// (256 each) of an 8-bit shot's colours.
struct OutputRegion {
    int count;
    unsigned char* destination;
    unsigned char* red;
    unsigned char* green;
    unsigned char* blue;
};

// A new record of those five words (freed with freeBlock); the module's
// image depth becomes the held shot's.
OutputRegion* newOutputRegion(int count, unsigned char* destination, unsigned char* red, unsigned char* green,
                              unsigned char* blue);
// A merge frame's begin: a shot of the viewport taken and held, and the
// frame's row record over it for rows of count pixels into the
// destination, with the three colour tables (256 each) filled from an
// 8-bit shot's colours. Null, with no shot held, when the host gives none.
OutputRegion* screenRegionBegin(int viewport, int count, unsigned char* destination, unsigned char colours[3][256]);
void freeBlock(void* block);
// Row y (from the top) of the held shot into the record's destination as
// red, green, blue and a fourth byte: 1, or 0 when the row cannot be had.
// While the output goes to a device other than the viewport there is no
// picture to read: 0, with a message unless quiet.
int imageRowToRgba(int y, const OutputRegion* region, void* unused, int quiet);
