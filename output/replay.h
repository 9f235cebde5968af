// REPLAY: a BMP, TGA or TIFF file painted into the viewport image buffer,
// whole or a part of it, at a position of the viewport, and shown. Every
// reader checks what the file says before it sizes or reads anything, and
// answers a file it cannot show with a message.
#pragma once

#include <string>

#include "tv/tvcore.h"

enum ReplayKind { replayKindNone = 0, replayKindTga = 1, replayKindTiff = 2, replayKindBmp = 3 };

struct ReplayRequest {
    std::string name;  // without extension
    int kind = replayKindNone;
    int screenX = 0, screenY = 0;  // y from the bottom of the viewport
    int partWidth = 0, partHeight = 0;
    // The image part: offsets from the left column and the bottom row,
    // width and height; -1 the whole image.
    int imageX = -1, imageY = -1, imageWidth = -1, imageHeight = -1;
    bool probe = false;
    double probedWidth = 0, probedHeight = 0;
};
ReplayRequest& replayRequest();

int replayEntry(tvResbuf* args);
int parseReplayArgs(const tvResbuf* args);
void validateReplayType(const char* name, const char* type, int x, int y, int width, int height);
int replayShow();
// Each: 1 painted (or probed), 0 when the file cannot be shown.
int replayBmp(const std::string& name, int x, int y, int width, int height);
int replayTga(const std::string& name, int x, int y, int width, int height);
int replayTiff(const std::string& name, int x, int y, int width, int height);
