// The render backgrounds made through the image engine: the colour
// gradient, the background image (fitted to the render, or placed with
// scale, offset, mirroring and tiling) and the merge background from the
// held screen shot. Each is built at the first row of a render, kept, and
// handed out a row at a time (four bytes a pixel: red, green, blue, alpha;
// row 0 the top) until ieReleaseCachedImages at the end of the render.
#pragma once

#include "drawingdata/environment.h"
#include "ie70/ie70.h"

struct OutputRegion;

// rowMode 1: row y into out; rowMode 0: every row one after another.
// Always 1.
int makeGradientImage(unsigned char* out, int rowMode, int y, int width, int height, const BackgroundRecord* record);
// 1, or 0 when the image cannot be had (17/1 at row 0).
int loadBackgroundImage(unsigned char* out, int rowMode, int y, int width, int height, const BackgroundRecord* record,
                        double zoom);
// The held screen shot scaled down by the sub-sampling factor; 1, or 0
// when the engine cannot scale it.
int scaleScreenShot(unsigned char* out, int rowMode, int y, int width, int height, const BackgroundRecord* record,
                    double zoom, const OutputRegion* region);
// Drops the kept background and screen images.
void ieReleaseCachedImages();

// The gradient of the record over width x height: the render's own, or the
// kit texture's variant (half the length, the angle turned the other way).
IeFilter* newBackgroundGradient(int width, int height, const BackgroundRecord* record, bool kitTexture);
// A reader of the source fitted to width x height (the record's
// use-image-aspect crops the long side evenly); null when the engine
// cannot scale it.
IeFilter* newFittedImageReader(IeImgRep* source, int width, int height, const BackgroundRecord* record);
// A blank width x height canvas holding the source placed by the record's
// scale (times zoom), offset (times zoom when offsetsZoomed) and tiling;
// null when the engine cannot scale it.
IeImgRep* newPlacedImage(IeImgRep* source, int width, int height, const BackgroundRecord* record, double zoom,
                         bool offsetsZoomed);
