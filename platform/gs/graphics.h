// The graphics system's own records: each document's viewports with their
// size and the images laid over their pictures, and the drawing of a base
// picture from the current view. Shared by the graphics calls and the host
// program's side; not part of the interface.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tvplat {

class Database;

// The picture of a viewport as 4 bytes a pixel: blue, green, red, fourth.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
};

// The host's drawing of the current view into width x height pixels: the
// background of the viewport's space, then the edges of faces, lines,
// polylines and the members of inserts in their colours.
void drawBasePicture(Database& db, int viewport, int width, int height, uint8_t* pixels);

// The viewport's picture now: its base with the images laid over it.
Picture viewportPicture(int viewport);
// The viewport the host calls current (CVPORT in paper space, else 2).
int currentViewport();

// Forgets every document's viewports and images; sizes back to 640 x 480.
void graphicsReset();
// Screen shots back to the display's depth.
void screenShotReset();

// The picture as a PNG (red, green, blue), written whole.
bool savePicturePng(const Picture& picture, const std::string& path, std::string* error);

}  // namespace tvplat
