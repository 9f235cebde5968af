// The module's bridge to the image engine: the plug-ins loaded once, the
// tests of image files found by the map search, engine pixels as red,
// green, blue and alpha bytes, and the pasting of one image into another.
// The render backgrounds (backgrounds.h), the kit's table format
// (kitimageformat.h), SAVEIMG and the dialog previews work through it.
#pragma once

#include "ie70/ie70.h"

// Loads the engine's readers and writers the first time; quiet when one
// is missing.
void ieLoadPlugins();
// The colour-space system's callback; answers 1.
int returnTrue();

// The image of a file read by whichever loaded reader knows it, or null
// (the image released) when none does.
IeImgRep* ieOpenImageFile(const char* path);
// 1 when the map search finds the name and the engine opens the file.
int canReadImageFile(const char* name);
// 1 with the image's size stored; 0 leaves the out-arguments alone.
int getImageFileSize(const char* name, int* width, int* height);

// One pixel of row y (through the row access) at column x; a pixel the
// image does not have leaves out as it was.
void iePixelToRgba(IeImgRep* image, int x, int y, IeRowAccess* rows, unsigned char out[4]);
void iePixelToRgb(IeImgRep* image, int x, int y, IeRowAccess* rows, unsigned char out[3]);
// Row y as width pixels of four bytes (red, green, blue, alpha); columns
// past the image give four zero bytes.
void ieRowToRgba(IeImgRep* image, int y, IeRowAccess* rows, int width, unsigned char* out);
// Drops the handle's reference and empties it.
void ieImageRelease(IeImgRep** handle);
// The byte at column x of row y; 0 outside the image.
unsigned char ieBytePixel(IeRowAccess* rows, int x, int y);

// The source written into the destination at (x, y), mirrored left and
// right when fx <= 0 and top and bottom when fy <= 0; parts left of or
// above the destination are cut off, the engine clips the rest.
void pasteImage(IeImgRep** destination, IeImgRep** source, int x, int y, double fx, double fy);
