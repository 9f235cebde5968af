// The held screen shot. The host's object is used through its four
// operations only; its size is asked once, when it is taken.
#include "output/screenshot.h"

#include "tv/tvgs.h"

namespace {

TvGsScreenShot* heldShot = nullptr;
int shotWidth = 0;
int shotHeight = 0;
int shotDepth = 0;

}  // namespace

int screenShotTake(int viewport)
{
    // A shot still held would be lost to the host: give it back first.
    screenShotRelease();
    TvGsScreenShot* shot = tvgsGetScreenShot(viewport == 1 ? 0 : viewport);
    if (shot == nullptr)
        return 0;
    int32_t width = 0, height = 0, depth = 0;
    shot->getSize(&width, &height, &depth);
    heldShot = shot;
    shotWidth = width;
    shotHeight = height;
    shotDepth = depth;
    return 1;
}

int screenShotGetSize() { return heldShot != nullptr ? shotDepth : 0; }

int screenShotDimensions(int* width, int* height)
{
    if (heldShot == nullptr)
        return 0;
    *width = shotWidth;
    *height = shotHeight;
    return shotDepth;
}

void screenShotGetPalette(unsigned char* table)
{
    if (heldShot == nullptr)
        return;
    for (int i = 0; i < 256; ++i) {
        uint8_t red = 0, green = 0, blue = 0;
        heldShot->getColour(i, &red, &green, &blue);
        table[4 * i] = blue;
        table[4 * i + 1] = green;
        table[4 * i + 2] = red;
    }
}

const unsigned char* screenShotGetRow(int x, int y) { return heldShot != nullptr ? heldShot->getRow(x, y) : nullptr; }

void screenShotRelease()
{
    if (heldShot == nullptr)
        return;
    TvGsScreenShot* shot = heldShot;
    heldShot = nullptr;
    shot->release();
}
