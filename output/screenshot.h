// The screen shot: one copy of the picture a viewport shows, taken from the
// host's graphics system and held until released. The merge background,
// the output region of a frame and SAVEIMG read its size, its 256 colours
// and its rows (numbered from the top).
#pragma once

// 1 when the host gave a shot of the viewport, 0 when it gave none.
int screenShotTake(int viewport);
// The held shot's bits per pixel (0 when none is held).
int screenShotGetSize();
// The held shot's bits per pixel with its width and height (0 and the
// sizes untouched when none is held).
int screenShotDimensions(int* width, int* height);
// Each of 256 four-byte entries gets blue, green, red; the fourth byte is
// left as it was.
void screenShotGetPalette(unsigned char* table);
// The pixels of row y from column x, as the host gives them; null when
// none is held or the host has no such row.
const unsigned char* screenShotGetRow(int x, int y);
// Releases the held shot once; nothing when none is held.
void screenShotRelease();
