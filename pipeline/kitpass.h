// The kit's render passes for renderer types 50 and 60: an optional
// shadow-map pass with the kit's depth renderer, then the main pass that
// starts a renderer with the options, camera, fog and background, feeds
// the materials, geometry and lights, renders and delivers the rows
// through the output callbacks (kitoutput.h). Every pass ends in one
// clean-up that releases each thing once and prints a kit error once.
#pragma once

#include <cstdint>
#include <string>

#include "kit/kit.h"

struct VlContext;
struct VlRenderView;
struct VlRenderer;
struct CropWindow;
struct CurrentViewRecord;
struct BackgroundRecord;

enum PassKind {
    passNone = 0,
    passShadowMap = 1,
    passMain = 2,
    passPreview = 3,
};

// Pass flags.
enum PassFlag {
    passHasShadowMaps = 1,
    passScanShadows = 2,
    passRayShadows = 8,
    passRayTrace = 16,
};

// The kit view's anti-alias mode and whether sampling is adaptive.
struct AntiAliasChoice {
    int mode;
    bool adaptive;
};
AntiAliasChoice antiAliasChoice(int optionMode, int adaptiveOption, int subSampling);
// The ray tracer's sample mode without adaptive sampling.
int raySampleMode(int optionMode);
// The renderer's option string for the pass flags.
std::string passOptionString(int flags, bool rayTrace, const AntiAliasChoice& aa);

// Crop corners in pixels of a W x H picture, clamped to the picture.
struct PixelCrop {
    int x1, y1, x2, y2;
};
PixelCrop cropToPixels(const CropWindow& crop, const CurrentViewRecord& view, int width, int height);

// The text of a kit error code for the command line.
std::string kitErrorText(int code);

// The pass that runs now, and its state for the output callbacks.
struct PassState {
    int kind;
    int flags;
    VlContext* context;
    VlRenderer* renderer;
    VlRenderView* view;
    unsigned char* rowBuffer;
    unsigned char background[4];  // the host's background colour
    int subSampling;
    bool cropped;
    int cropX, cropY, cropWidth, cropHeight;  // in kit pixels
    int width, height;                        // the kit view's
};
PassState& passState();

// The background descriptor of the record for the pass's renderer, empty
// for none (the output callbacks paint the background then).
std::string backgroundDescriptor(const BackgroundRecord& background);
// The pass renderer's callbacks: the output rows, the kit errors (the
// render goes on), the over-operator both ways and the primitives freed
// by the kit; then an identity transform. A kit status.
int installPassCallbacks(VlOutputBegin begin, VlOutputLines lines, VlOutputEnd end);
// The pass's background bytes: the host's background colour scaled to
// 0..255 by the current device's maximum intensity.
void fillPassBackgroundColour();
// The pass renderer's render, with the kit's floating-point masks.
int runKitRender();

// 5100 when the image was rendered, -5001 otherwise.
int renderWithKit(int rayTrace);
