// Tavrel host interface: the graphics system. Each document has one
// model-space viewport (number 2) and the paper-space viewport (number 1),
// with a picture of 4 bytes a pixel (blue, green, red, fourth byte) whose
// base is the host's own drawing of the current view. Images laid over it
// stay until the viewport's temporary graphics are removed.
#pragma once

#include "tv/tvcore.h"

TV_BEGIN_C

typedef struct TvGsView TvGsView;

// The display: its width and height in pixels, then the pixel aspect's
// width and height (1:1 unless a test sets another). TV_NORMAL.
TV_EXPORT int tvgsGetDisplayInfo(int32_t info[4]);
// The viewport's left, bottom, right and top pixel (width = right - left
// + 1). TV_NORMAL, or TV_ERROR (zeros) for a viewport that is none.
TV_EXPORT int tvgsGetViewportInfo(int viewport, int32_t info[4]);
// Lays width x height pixels (row 0 the top row) over the viewport's
// picture at column left, "top" being the viewport row of the image's top
// row counted from the bottom (height - 1 for the whole viewport). The
// image is clipped to the viewport. keep is the caller's: the host keeps
// every image until tvgsRemoveAnonymousGraphics. TV_NORMAL, or TV_ERROR
// for a viewport that is none or no pixels.
TV_EXPORT int tvgsDisplayImage(int viewport, int left, int top, int width, int height, const void* pixels, int keep);
// Takes the images and temporary graphics off the viewport: its picture is
// the base again. TV_NORMAL.
TV_EXPORT int tvgsRemoveAnonymousGraphics(int viewport);
// The current view's screen extents in drawing units: VIEWSIZE times the
// current viewport's width over its height, and VIEWSIZE. TV_NORMAL.
TV_EXPORT int tvgsReComputeVS(double* xExtent, double* yExtent);
// The graphics view of a viewport, made when create is 1; null for a
// viewport that is none.
TV_EXPORT TvGsView* tvgsGetGsView(int viewport, int create);

// The host's frame renderer, exported by name by the graphics library
// ("tvgs.dll"): fills width x height pixels with the view's base picture,
// scaled when the sizes differ. 1 when drawn, 0 for a view that is none.
typedef int (*TvGsRenderFrameFn)(TvGsView* view, void* pixels, int width, int height);

// What the graphics library calls in the host: the view's base picture
// drawn into the buffer as GsRenderFrame does.
TV_EXPORT int tvgsRenderBasePicture(TvGsView* view, void* pixels, int width, int height);

TV_END_C

#ifdef __cplusplus
// A copy of a viewport's picture as it was when taken, at the display's
// depth: 32 bits (blue, green, red, 255) or 8 (an index into the host's
// 256 colours). Rows count from the top. Its operations, in this order:
class TvGsScreenShot {
public:
    // Width, height and bits per pixel (any pointer may be null). TV_NORMAL.
    virtual int getSize(int32_t* width, int32_t* height, int32_t* depth) = 0;
    // The colour of table entry 0..255; TV_ERROR for another index.
    virtual int getColour(int index, uint8_t* red, uint8_t* green, uint8_t* blue) = 0;
    // The pixels of row y from column x; null outside the picture.
    virtual const uint8_t* getRow(int32_t x, int32_t y) = 0;
    // Gives the shot back to the host; it is gone afterwards.
    virtual void release() = 0;

protected:
    virtual ~TvGsScreenShot() = default;
};

// A shot of the viewport (0 stands for the paper-space viewport 1), or
// null when the host gives none.
TV_EXPORT TvGsScreenShot* tvgsGetScreenShot(int viewport);
#endif
