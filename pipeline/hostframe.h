// Renderer type 80, the host's frame renderer: the host's graphics library
// draws the current viewport into the viewport image buffer, which is then
// shown like any render. With it, the render-update mode's step before
// every render, which says whether the geometry must be gathered afresh.
#pragma once

// 5100 when the frame was rendered and shown, -5001 otherwise (after its
// message).
int renderHostFrame();
// Renders the current viewport through the host into width x height
// 4-byte pixels: true when the host's frame renderer drew them.
bool hostFrameRender(unsigned char* pixels, int width, int height);
// Nonzero when the library's "GsRenderFrame" can be called; the library
// is loaded on the first call that finds it.
int hostFrameAvailable();

void renderUpdateStep();
// 1 when the coming render must gather its geometry afresh.
int renderRefreshFlag();
