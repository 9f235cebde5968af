// Output palette loading.
#include "pipeline/outputpalette.h"

#include "drawingdata/colormodels.h"
#include "drawingdata/prefrecord.h"
#include "drawingdata/renderhelpers.h"
#include "output/displaypalette.h"
#include "output/outputdriver.h"
#include "output/outputstage.h"
#include "pipeline/prefaccess.h"
#include "tv/tvcore.h"

namespace {

constexpr int keepDevicePalette = 10;
// Drops the bits from 15 up, so a stored count of 0x8100 reads as 256.
constexpr std::uint16_t colourCountMask = 0x7FFF;

// Falls back to 255 without a current device or when it states 0, so setupOutputPalette never
// divides by zero.
double maxIntensity()
{
    const OutputDeviceDesc* d = outputDrivers().currentDeviceDesc;
    int m = d != nullptr ? static_cast<std::int16_t>(d->maxIntensity) : 255;
    return m != 0 ? m : 255;
}

}  // namespace

void loadPaletteDefault()
{
    driverPaletteClear();
    driverPaletteRealize();
}

void loadPalette(const std::uint8_t* red, const std::uint8_t* green, const std::uint8_t* blue, int count,
                 double divisor)
{
    const OutputDeviceDesc* d = outputDrivers().currentDeviceDesc;
    int colours = d != nullptr ? (d->colours & colourCountMask) : 256;
    // A zero divisor counts as 1, which loads the tables unscaled.
    if (!(divisor != 0))
        divisor = 1;
    driverPaletteClear();
    // The smallest of the three limits ends the loop; entries past it stay as the clear left them.
    for (int i = 0; i < count && i < colours && i < paletteEntries; ++i)
        driverPaletteSetEntry(i,
                              static_cast<int>(red[i] / divisor),
                              static_cast<int>(green[i] / divisor),
                              static_cast<int>(blue[i] / divisor));
    driverPaletteRealize();
}

void setupOutputPalette(std::uint8_t* red, std::uint8_t* green, std::uint8_t* blue)
{
    int mode = 0;
    // The mode counts only when the preference was read; on this path the caller's three tables
    // are left untouched.
    if (prefReadField(prefFieldPaletteMode, &mode) == TV_NORMAL && mode == keepDevicePalette) {
        loadPaletteDefault();
        return;
    }
    buildDefaultPalette(red, green, blue);
    // Scales 0 to 255 down to the device's range: with a maximum of 63 the divisor is about 4.05,
    // and a component of 200 loads as 49.
    double divisor = 255.0 / maxIntensity();
    loadPalette(red, green, blue, paletteEntries, divisor);
    if (outputToOwnImage() || outputData.outputToDevice != 0)
        readDevicePalette(red, green, blue, static_cast<float>(1.0 / divisor));
}
