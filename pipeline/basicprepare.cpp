// Set-up of the basic renderer from the render's settings: everything a
// frame needs is read here once, so that the renderer itself reads no
// drawing data.
#include "pipeline/basicprepare.h"

#include <cmath>
#include <cstring>

#include "drawingdata/colormodels.h"
#include "drawingdata/renderdata.h"
#include "output/basicframe.h"
#include "output/basicoutput.h"
#include "output/basicrun.h"
#include "output/outputdriver.h"
#include "pipeline/kitpass.h"
#include "pipeline/lighttable.h"
#include "pipeline/rendercommand.h"
#include "pipeline/statistics.h"
#include "pipeline/view.h"
#include "shell/memory.h"
#include "tv/tvcore.h"

namespace {

// Turns the current settings, view and output device into the state the basic renderer draws from.
// The steps depend on each other: the general preparation comes first, then the background, the
// picture size and crop, the row buffer and the camera, and only then does the frame begin. The
// default surface, the display output and the lights are set up inside the begun frame. The first
// step that fails ends the set-up and its code goes back to the caller. The image description and
// the row buffer live at file level because the frame is handed their addresses.
BasicImageDesc image;
std::uint8_t* rowBuffer = nullptr;

float f32(double v) { return static_cast<float>(v); }

// Mirrors a point or vector in z as it narrows it to float. Positions and directions must both
// pass through here, or the lights would point the wrong way.
void negatedZ(const double in[3], float out[3])
{
    out[0] = f32(in[0]);
    out[1] = f32(in[1]);
    out[2] = f32(-in[2]);
}

// The lights of the table, then the ambient light of the preferences.
int addLights()
{
    if (!sceneLightRecordExists())
        return -1;
    const PrefSettings& p = drawingData.prefs;
    BasicLightInput ambient{};
    ambient.kind = basicLightAmbient;
    for (int k = 0; k < 3; ++k)
        ambient.colour[k] = f32(p.ambientColor[k]);
    ambient.intensity = f32(p.ambientIntensity);
    int r = basicAddLight(&ambient);
    if (r != 0)
        return r;
    // A scene without lights renders by the ambient light alone.
    for (int i = 0; i < lightTableCount(); ++i) {
        const LightTableEntry* e = lightTableEntry(i);
        BasicLightInput l{};
        for (int k = 0; k < 3; ++k)
            l.colour[k] = f32(e->colour[k]);
        l.intensity = f32(e->intensity);
        negatedZ(e->position, l.position);
        float direction[3];
        // The vector runs from the target to the light. A light at (0, 0, 10) aimed at the origin
        // gives (0, 0, 10), which becomes (0, 0, -1) once mirrored and normalized.
        double d[3] = {e->position[0] - e->target[0], e->position[1] - e->target[1], e->position[2] - e->target[2]};
        negatedZ(d, direction);
        vecNormalizeLength(direction);
        // Only the first letter of the type counts, in either case; whatever is neither D nor S
        // becomes a point light.
        char kind = e->type[0];
        l.attenuation = e->falloffMode == 1   ? attenuationLinear
                        : e->falloffMode == 2 ? attenuationSquare
                                              : attenuationNone;
        if (kind == 'D' || kind == 'd') {
            l.kind = basicLightDistant;
            std::memcpy(l.direction, direction, sizeof direction);
            // A distant light drops the falloff mode chosen above.
            l.attenuation = attenuationNone;
        } else if (kind == 'S' || kind == 's') {
            l.kind = basicLightSpot;
            std::memcpy(l.direction, direction, sizeof direction);
            // The table keeps half angles and the renderer's input takes full ones: a half angle
            // of 25 with a difference of 5 gives a hotspot of 40 and a falloff of 50.
            l.hotspot = f32(2 * (e->falloffHalfAngle - e->coneDifference));
            l.falloff = f32(2 * e->falloffHalfAngle);
        } else {
            l.kind = basicLightPoint;
        }
        r = basicAddLight(&l);
        if (r != 0)
            return r;
    }
    return 0;
}

}  // namespace

void basicRowBufferFree() { rendFreeNull(&rowBuffer); }

int basicRenderPrepare()
{
    int r = prepareRender(rendererKindBasic);
    if (r != 0)
        return r;
    OutputDriverState& s = outputDrivers();
    const OutputDeviceDesc* device = s.currentDeviceDesc;
    const OutputDeviceDesc* host = s.hostDisplayDesc != nullptr ? s.hostDisplayDesc : device;
    short index = 0, red = 0, green = 0, blue = 0;
    paletteSetBackground(&index, &red, &green, &blue);
    // The device's intensity range, or 255 when there is no device or its value is not positive as
    // a signed 16-bit number. With a range of 100, a red of 50 becomes 127.
    double levels = host != nullptr && static_cast<std::int16_t>(host->maxIntensity) > 0
                        ? static_cast<std::int16_t>(host->maxIntensity)
                        : 255.0;
    std::uint8_t background[3] = {static_cast<std::uint8_t>(red * 255 / levels),
                                  static_cast<std::uint8_t>(green * 255 / levels),
                                  static_cast<std::uint8_t>(blue * 255 / levels)};
    setBasicBackgroundColour(background);

    // A subsampling outside 1 to 8 counts as 1. The division below drops the remainder, so 640
    // pixels at 3 give 213.
    int sub =
        drawingData.prefs.subSampling >= 1 && drawingData.prefs.subSampling <= 8 ? drawingData.prefs.subSampling : 1;
    int width = device->width / sub, height = device->height / sub;
    if (width < 1 || height < 1 || width > basicMaxSide || height > basicMaxSide)
        return -1;
    // Clears what the last frame left, so that a crop flag or corner does not carry over.
    image = BasicImageDesc{};
    image.width = static_cast<std::uint16_t>(width);
    image.height = static_cast<std::uint16_t>(height);
    const CurrentViewRecord& view = *currentViewRecord();
    bool viewport = outputData.outputToDevice == 0;
    image.pixelAspect = 1.0f;
    // The view's aspect over the device's, taken from the full size before subsampling: a view of
    // 1.5 on 640 by 480 gives 1.125.
    if (viewport && device->height > 0 && view.aspect > 0)
        image.pixelAspect = f32(view.aspect / (static_cast<double>(device->width) / device->height));
    if (cropActive() != 0) {
        PixelCrop c = cropToPixels(cropWindow(), view, width, height);
        // Both corners on one edge of the picture: nothing to render.
        if (c.x1 == c.x2 || c.y1 == c.y2)
            return TV_ERROR;
        image.cropFlag = 1;
        image.crop[0] = static_cast<std::uint16_t>(c.x1);
        image.crop[1] = static_cast<std::uint16_t>(c.y1);
        // The crop's corners are inclusive, so a right edge at 640 in a picture 640 wide is stored
        // as 639.
        image.crop[2] = static_cast<std::uint16_t>(c.x2 < width ? c.x2 : width - 1);
        image.crop[3] = static_cast<std::uint16_t>(c.y2 < height ? c.y2 : height - 1);
    } else {
        // The first two corner values are still zero from the reset, so this spans the whole
        // picture.
        image.crop[2] = static_cast<std::uint16_t>(width - 1);
        image.crop[3] = static_cast<std::uint16_t>(height - 1);
    }
    rendFreeNull(&rowBuffer);
    rowBuffer = static_cast<std::uint8_t*>(mallocChecked(static_cast<std::size_t>(width) * 4));
    if (rowBuffer == nullptr)
        return -1;
    std::memset(rowBuffer, 0, static_cast<std::size_t>(width) * 4);
    // The frame gets the address of the pointer, not the buffer itself, so the variable must
    // outlive this call.
    image.rowBuffer = &rowBuffer;

    setBasicCamera();
    const RendererOptions& o = drawingData.options;
    // Smoothing switched off wins over the quality setting, which only chooses between pixel and
    // vertex shading.
    int shading = drawingData.prefs.toggles[toggleSmooth] == 0 ? shadingFlat
                  : o.quality != 0                             ? shadingPixel
                                                               : shadingVertex;
    // The second mode is 2 when back faces are discarded and 1 otherwise.
    int modes[3] = {shading, 1 + (o.discardBackFaces != 0 ? 1 : 0), 1};
    setBasicNegNormal(o.negNormal != 0);
    r = basicBeginFrame(&basicCamera(), &image, modes);
    if (r != 0)
        return r;
    float values[surfaceValues];
    basicDefaultSurface(values);
    const BasicSurface* surface = basicInternSurface(values);
    if (surface == nullptr)
        return -1;
    setBasicDefault(surface);
    setBasicCurrentSurface(surface);
    installDisplayOutput();
    return addLights();
}
