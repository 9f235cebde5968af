// Colour models: RGB triples of doubles in 0..1, HLS triples (hue as a
// fraction of a turn, lightness, saturation) and the host's indexed colours
// (the number in the first component), converted through one table of
// converters. The indexed colours are the module's palette of 256 entries
// whose entries 0 and 7 follow the drawing's background.
#pragma once

enum {
    colorModelRgb = 0,
    colorModelHls = 1,
    colorModelTci = 2,
};

// The palette's fixed entries (red, green, blue bytes).
extern const unsigned char tciDefaultPalette[256][3];
// The palette with its background entries, and its copy as doubles.
extern unsigned char tciPalette[256][3];

void rgbToHls(double* triple);
void hlsToRgb(double* triple);
double hlsComponent(double m1, double m2, double hue);
// The colour number 1..255 nearest to the RGB triple (ties to the lower
// number), also stored in the first component.
int nearestTciColor(double* triple);
int hlsToTci(double* triple);
int tciToHls(double* triple);
int tciIndexToRgb(double* triple);
void tciToRgb(int index, double* red, double* green, double* blue);

// Reads the drawing's background: entry 0 becomes it, entry 7 white on a
// black background, else black. Outputs the index 0 and the background's
// components 0..255.
void paletteSetBackground(short* index, short* red, short* green, short* blue);

// The display's default colour map in three tables of 256: ramps of red,
// green, blue, yellow, cyan, magenta and grey in entries 1 to 39 and a
// 6x6x6 colour cube in 40 to 255; entry 0 is left as it was. When no entry
// holds the drawing's background colour, entry 39 becomes it.
void buildDefaultPalette(unsigned char* red, unsigned char* green, unsigned char* blue);
