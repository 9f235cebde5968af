/*
 * Turns a colour index into packed RGB by range: a table lookup below 10, a computed grey ramp
 * from 250, and a hue, saturation and value conversion for those between.
 */
#include "core/colours.h"

#include <cmath>

namespace tvplat {

uint32_t tciColour(int c)
{
    if (c < 0 || c > 255)
        c = 7;
    static const uint32_t first[10] = {
        0x000000, 0xFF0000, 0xFFFF00, 0x00FF00, 0x00FFFF, 0x0000FF, 0xFF00FF, 0xFFFFFF, 0x808080, 0xC0C0C0};
    if (c < 10)
        return first[c];
    if (c >= 250) {
        // Integer division sets the steps: 250 gives 51, 252 gives 51 + 408 / 5 = 132, and 255
        // gives 255.
        int g = 51 + (c - 250) * 204 / 5;
        return static_cast<uint32_t>((g << 16) | (g << 8) | g);
    }
    // Ten shades a hue, 24 hues round the circle: full and half
    // saturation at five brightness levels.
    int hue = (c - 10) / 10, shade = (c - 10) % 10;
    static const double levels[5] = {1.0, 0.8, 0.6, 0.5, 0.3};
    double v = levels[shade / 2], s = shade % 2 ? 0.5 : 1.0;
    // Hue in sixths of the circle. Index 30 is hue 2, shade 0, so h is 0.5, sector 0 and f 0.5; t
    // is then 0.5 and the result 0xFF8000.
    double h = hue * 15.0 / 60.0;
    int sector = static_cast<int>(h) % 6;
    double f = h - std::floor(h);
    double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    double r = 0, g = 0, b = 0;
    switch (sector) {
    case 0:
        r = v;
        g = t;
        b = p;
        break;
    case 1:
        r = q;
        g = v;
        b = p;
        break;
    case 2:
        r = p;
        g = v;
        b = t;
        break;
    case 3:
        r = p;
        g = q;
        b = v;
        break;
    case 4:
        r = t;
        g = p;
        b = v;
        break;
    default:
        r = v;
        g = p;
        b = q;
        break;
    }
    auto byte = [](double x) { return static_cast<uint32_t>(std::lround(x * 255)); };
    return (byte(r) << 16) | (byte(g) << 8) | byte(b);
}

}  // namespace tvplat
