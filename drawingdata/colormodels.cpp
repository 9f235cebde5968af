/*
 * Converts colours between RGB, HLS and indexed form, and keeps the palette that the indexed form
 * depends on. The background is written into the byte palette first, and paletteToRgb then copies
 * that palette to the table of doubles which the index conversions read. Until that copy is made,
 * conversions go on using the earlier background. The converters overwrite the triple they are
 * given, and convertColor picks one of them from the two model numbers. buildDefaultPalette fills
 * separate tables for a display, but it refreshes the byte palette's background on the way.
 */
#include "drawingdata/colormodels.h"

#include <cstring>

#include "drawingdata/renderdata.h"
#include "output/output.h"
#include "shell/sysvars.h"
#include "tv/tved.h"

// Stays constant as the source for tciPalette; background changes are made in that copy only.
const unsigned char tciDefaultPalette[256][3] = {
    {0, 0, 0},       {255, 0, 0},     {255, 255, 0},   {0, 255, 0},     {0, 255, 255}, {0, 0, 255},
    {255, 0, 255},   {255, 255, 255}, {152, 152, 152}, {220, 220, 220}, {255, 0, 0},   {255, 127, 127},
    {165, 0, 0},     {165, 82, 82},   {127, 0, 0},     {127, 63, 63},   {76, 0, 0},    {76, 38, 38},
    {38, 0, 0},      {38, 19, 19},    {255, 63, 0},    {255, 159, 127}, {165, 41, 0},  {165, 103, 82},
    {127, 31, 0},    {127, 79, 63},   {76, 19, 0},     {76, 47, 38},    {38, 9, 0},    {38, 23, 19},
    {255, 127, 0},   {255, 191, 127}, {165, 82, 0},    {165, 124, 82},  {127, 63, 0},  {127, 95, 63},
    {76, 38, 0},     {76, 57, 38},    {38, 19, 0},     {38, 28, 19},    {255, 191, 0}, {255, 223, 127},
    {165, 124, 0},   {165, 145, 82},  {127, 95, 0},    {127, 111, 63},  {76, 57, 0},   {76, 66, 38},
    {38, 28, 0},     {38, 33, 19},    {255, 255, 0},   {255, 255, 127}, {165, 165, 0}, {165, 165, 82},
    {127, 127, 0},   {127, 127, 63},  {76, 76, 0},     {76, 76, 38},    {38, 38, 0},   {38, 38, 19},
    {191, 255, 0},   {223, 255, 127}, {124, 165, 0},   {145, 165, 82},  {95, 127, 0},  {111, 127, 63},
    {57, 76, 0},     {66, 76, 38},    {28, 38, 0},     {33, 38, 19},    {127, 255, 0}, {191, 255, 127},
    {82, 165, 0},    {124, 165, 82},  {63, 127, 0},    {95, 127, 63},   {38, 76, 0},   {57, 76, 38},
    {19, 38, 0},     {28, 38, 19},    {63, 255, 0},    {159, 255, 127}, {41, 165, 0},  {103, 165, 82},
    {31, 127, 0},    {79, 127, 63},   {19, 76, 0},     {47, 76, 38},    {9, 38, 0},    {23, 38, 19},
    {0, 255, 0},     {127, 255, 127}, {0, 165, 0},     {82, 165, 82},   {0, 127, 0},   {63, 127, 63},
    {0, 76, 0},      {38, 76, 38},    {0, 38, 0},      {19, 38, 19},    {0, 255, 63},  {127, 255, 159},
    {0, 165, 41},    {82, 165, 103},  {0, 127, 31},    {63, 127, 79},   {0, 76, 19},   {38, 76, 47},
    {0, 38, 9},      {19, 38, 23},    {0, 255, 127},   {127, 255, 191}, {0, 165, 82},  {82, 165, 124},
    {0, 127, 63},    {63, 127, 95},   {0, 76, 38},     {38, 76, 57},    {0, 38, 19},   {19, 38, 28},
    {0, 255, 191},   {127, 255, 223}, {0, 165, 124},   {82, 165, 145},  {0, 127, 95},  {63, 127, 111},
    {0, 76, 57},     {38, 76, 66},    {0, 38, 28},     {19, 38, 33},    {0, 255, 255}, {127, 255, 255},
    {0, 165, 165},   {82, 165, 165},  {0, 127, 127},   {63, 127, 127},  {0, 76, 76},   {38, 76, 76},
    {0, 38, 38},     {19, 38, 38},    {0, 191, 255},   {127, 223, 255}, {0, 124, 165}, {82, 145, 165},
    {0, 95, 127},    {63, 111, 127},  {0, 57, 76},     {38, 66, 76},    {0, 28, 38},   {19, 33, 38},
    {0, 127, 255},   {127, 191, 255}, {0, 82, 165},    {82, 124, 165},  {0, 63, 127},  {63, 95, 127},
    {0, 38, 76},     {38, 57, 76},    {0, 19, 38},     {19, 28, 38},    {0, 63, 255},  {127, 159, 255},
    {0, 41, 165},    {82, 103, 165},  {0, 31, 127},    {63, 79, 127},   {0, 19, 76},   {38, 47, 76},
    {0, 9, 38},      {19, 23, 38},    {0, 0, 255},     {127, 127, 255}, {0, 0, 165},   {82, 82, 165},
    {0, 0, 127},     {63, 63, 127},   {0, 0, 76},      {38, 38, 76},    {0, 0, 38},    {19, 19, 38},
    {63, 0, 255},    {159, 127, 255}, {41, 0, 165},    {103, 82, 165},  {31, 0, 127},  {79, 63, 127},
    {19, 0, 76},     {47, 38, 76},    {9, 0, 38},      {23, 19, 38},    {127, 0, 255}, {191, 127, 255},
    {82, 0, 165},    {124, 82, 165},  {63, 0, 127},    {95, 63, 127},   {38, 0, 76},   {57, 38, 76},
    {19, 0, 38},     {28, 19, 38},    {191, 0, 255},   {223, 127, 255}, {124, 0, 165}, {145, 82, 165},
    {95, 0, 127},    {111, 63, 127},  {57, 0, 76},     {66, 38, 76},    {28, 0, 38},   {33, 19, 38},
    {255, 0, 255},   {255, 127, 255}, {165, 0, 165},   {165, 82, 165},  {127, 0, 127}, {127, 63, 127},
    {76, 0, 76},     {76, 38, 76},    {38, 0, 38},     {38, 19, 38},    {255, 0, 191}, {255, 127, 223},
    {165, 0, 124},   {165, 82, 145},  {127, 0, 95},    {127, 63, 111},  {76, 0, 57},   {76, 38, 66},
    {38, 0, 28},     {38, 19, 33},    {255, 0, 127},   {255, 127, 191}, {165, 0, 82},  {165, 82, 124},
    {127, 0, 63},    {127, 63, 95},   {76, 0, 38},     {76, 38, 57},    {38, 0, 19},   {38, 19, 28},
    {255, 0, 63},    {255, 127, 159}, {165, 0, 41},    {165, 82, 103},  {127, 0, 31},  {127, 63, 79},
    {76, 0, 19},     {76, 38, 47},    {38, 0, 9},      {38, 19, 23},    {84, 84, 84},  {118, 118, 118},
    {152, 152, 152}, {186, 186, 186}, {220, 220, 220}, {255, 255, 255},
};

unsigned char tciPalette[256][3];
// tciPalette scaled to 0..1. Code that changes the bytes must also refresh this table, or
// nearestTciColor and tciToRgb will answer from old colours.
double workingPalette[256][3];

namespace {

// This is 1/255, so byte 255 becomes 1.0 and byte 0 stays 0.
constexpr double byteToUnit = 0.00392156862745098;

// The palette as it stands before the first background is read: a black
// background, entry 7 white.
struct InitialPalette {
    // Runs during static initialisation, so the index conversions have a filled table even if
    // paletteToRgb has not been called yet.
    InitialPalette()
    {
        std::memcpy(tciPalette, tciDefaultPalette, sizeof tciPalette);
        for (int i = 0; i < 256; ++i)
            for (int c = 0; c < 3; ++c)
                workingPalette[i][c] = tciPalette[i][c] * byteToUnit;
    }
} initialPalette;

// A colour number from a double: held to 0..255 before it becomes an int,
// so that a huge value or NaN (0) cannot overflow the conversion.
int roundedIndex(double value)
{
    // Written as a negated comparison because every comparison with NaN is false; a plain value <
    // 0.0 would let NaN through to the cast.
    if (!(value >= 0.0))
        return 0;
    if (value >= 255.0)
        return 255;
    // Adding a half before truncation rounds to nearest: 6.4 gives 6 and 6.5 gives 7. The value is
    // below 255 here, so the result cannot exceed 255.
    return static_cast<int>(value + 0.5);
}

}  // namespace

void paletteSetBackground(short* index, short* red, short* green, short* blue)
{
    tvColors colors{};
    // Stays black if the host cannot supply its colours, which makes entry 7 white.
    std::uint32_t background = 0;
    if (tvedGetCurrentColors(&colors) == TV_NORMAL)
        background = sysvarShort("TILEMODE", 1) != 0 ? colors.modelBackground : colors.paperBackground;
    // The lowest byte is red: 0xFF8040 splits into red 64, green 128 and blue 255.
    unsigned char r = background & 0xFF, g = (background >> 8) & 0xFF, b = (background >> 16) & 0xFF;
    // Only exact black counts as black; a background of (1, 0, 0) already turns entry 7 black.
    unsigned char contrast = (r == 0 && g == 0 && b == 0) ? 255 : 0;
    tciPalette[7][0] = tciPalette[7][1] = tciPalette[7][2] = contrast;
    tciPalette[0][0] = r;
    tciPalette[0][1] = g;
    tciPalette[0][2] = b;
    outputData.paletteBackgroundMarker = -1;
    *index = 0;
    *red = r;
    *green = g;
    *blue = b;
}

// Reads the background again before copying, so callers need not call paletteSetBackground
// themselves.
void paletteToRgb()
{
    short index, r, g, b;
    paletteSetBackground(&index, &r, &g, &b);
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c)
            workingPalette[i][c] = tciPalette[i][c] * byteToUnit;
}

void rgbToHls(double* t)
{
    double r = t[0], g = t[1], b = t[2];
    double max = r > g ? (r > b ? r : b) : (g > b ? g : b);
    double min = r < g ? (r < b ? r : b) : (g < b ? g : b);
    double lightness = (max + min) / 2.0;
    double hue = 0.0, saturation = 0.0;
    // For a grey, max equals min and both divisions by d would fail, so hue and saturation keep
    // their zeros.
    if (max != min) {
        double d = max - min;
        // The divisor changes at half lightness so that saturation can reach 1 on either side. For
        // (1, 0.5, 0.5), lightness is 0.75 and saturation 0.5 / (2 - 1.5) = 1.
        saturation = lightness <= 0.5 ? d / (max + min) : d / (2.0 - max - min);
        if (r == max)
            hue = (g - b) / d;
        else if (g == max)
            hue = 2.0 + (b - r) / d;
        else
            hue = 4.0 + (r - g) / d;
        // The hue so far counts sixths of a turn from red and is negative between magenta and red.
        // For (1, 0, 0.5) it is -0.5, which scales to -0.083 and wraps to 0.917.
        hue *= 0.16666666666666666;
        if (hue < 0.0)
            hue += 1.0;
    }
    t[0] = hue;
    t[1] = lightness;
    t[2] = saturation;
}

// Gives one channel from a hue in degrees: it climbs from m1 to m2 over 0..60, holds m2 to 180,
// falls back by 240 and then stays at m1. hlsToRgb calls it three times with the hue shifted by
// 120 degrees.
double hlsComponent(double m1, double m2, double hue)
{
    // One turn at most is added or removed, which is enough for the -120..480 that hlsToRgb passes
    // when its hue lies in 0..1.
    if (hue > 360.0)
        hue -= 360.0;
    else if (hue < 0.0)
        hue += 360.0;
    if (hue < 60.0)
        return m1 + (m2 - m1) * hue * 0.016666666666666666;
    if (hue < 180.0)
        return m2;
    if (hue < 240.0)
        return m1 + (m2 - m1) * (240.0 - hue) * 0.016666666666666666;
    return m1;
}

void hlsToRgb(double* t)
{
    double h = t[0], l = t[1], s = t[2];
    if (s == 0.0) {
        t[0] = t[1] = t[2] = l;
        return;
    }
    double degrees = h * 360.0;
    // m2 is the largest channel and m1 the smallest, with the lightness midway. Hue 0, lightness
    // 0.5 and saturation 1 give m2 = 1 and m1 = 0; the calls at 120, 0 and -120 degrees then
    // return 1, 0 and 0, pure red.
    double m2 = l <= 0.5 ? l * (1.0 + s) : l + s - l * s;
    double m1 = 2.0 * l - m2;
    t[0] = hlsComponent(m1, m2, degrees + 120.0);
    t[1] = hlsComponent(m1, m2, degrees);
    t[2] = hlsComponent(m1, m2, degrees - 120.0);
}

int nearestTciColor(double* t)
{
    int best = 1;
    double bestDistance = 0.0;
    // Starts at 1 so that the background entry is never the answer, even when it matches exactly.
    for (int i = 1; i < 256; ++i) {
        double d = 0.0;
        for (int c = 0; c < 3; ++c) {
            double delta = workingPalette[i][c] - t[c];
            // The squared distance orders the entries just as the true distance would, so no root
            // is taken. Pure red matches entries 1 and 10 equally, and 1 is returned.
            d += delta * delta;
        }
        // Only a strictly closer entry wins, so ties go to the lower number.
        if (i == 1 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    // Only the first component is replaced; the other two still hold green and blue, and mean
    // nothing for an indexed colour.
    t[0] = best;
    return best;
}

int hlsToTci(double* t)
{
    hlsToRgb(t);
    return nearestTciColor(t);
}

void tciToRgb(int index, double* red, double* green, double* blue)
{
    // Out-of-range numbers are clamped, not refused: -3 reads entry 0, the background, and 300
    // reads entry 255.
    index = index < 0 ? 0 : index > 255 ? 255 : index;
    *red = workingPalette[index][0];
    *green = workingPalette[index][1];
    *blue = workingPalette[index][2];
}

int tciIndexToRgb(double* t)
{
    // The index is worked out and passed by value before the call writes its outputs, so t[0] can
    // serve as both input and output.
    tciToRgb(roundedIndex(t[0]), &t[0], &t[1], &t[2]);
    return colorModelRgb;
}

int tciToHls(double* t)
{
    tciIndexToRgb(t);
    rgbToHls(t);
    return colorModelHls;
}

void buildDefaultPalette(unsigned char* red, unsigned char* green, unsigned char* blue)
{
    // The five-level ramps use only the first five values and so stop at 230; red, green, blue and
    // grey also get 243.
    static const unsigned char ramp[6] = {26, 77, 128, 179, 230, 243};
    unsigned char* channels[3] = {red, green, blue};
    // Ramps of one or two channels: red, green, blue (six levels), yellow,
    // cyan, magenta (five), then grey (six).
    struct Ramp {
        int first, levels;
        bool r, g, b;
    };
    // Each ramp starts where the one before ends, and the last fills 34 to 39, just below the
    // cube. A change to a level count means moving every later start.
    const Ramp ramps[] = {
        {1, 6, true, false, false},
        {7, 6, false, true, false},
        {13, 6, false, false, true},
        {19, 5, true, true, false},
        {24, 5, false, true, true},
        {29, 5, true, false, true},
        {34, 6, true, true, true},
    };
    for (const Ramp& rp : ramps)
        for (int i = 0; i < rp.levels; ++i) {
            int e = rp.first + i;
            red[e] = rp.r ? ramp[i] : 0;
            green[e] = rp.g ? ramp[i] : 0;
            blue[e] = rp.b ? ramp[i] : 0;
        }
    // The cube places a colour at 40 + 36r + 6g + b with levels 0..5: r = 5, g = 0, b = 0 lands on
    // entry 220 as (255, 0, 0), and the last colour on 255.
    int e = 40;
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b, ++e) {
                red[e] = static_cast<unsigned char>(51 * r);
                green[e] = static_cast<unsigned char>(51 * g);
                blue[e] = static_cast<unsigned char>(51 * b);
            }
    short index, r, g, b;
    paletteSetBackground(&index, &r, &g, &b);
    // Entry 0 is searched too although it is not filled here, so the caller's value there can
    // decide whether entry 39 is replaced.
    for (int i = 0; i < 256; ++i)
        if (channels[0][i] == r && channels[1][i] == g && channels[2][i] == b)
            return;
    // Gives up the brightest grey of the ramp, leaving the cube whole.
    red[39] = static_cast<unsigned char>(r);
    green[39] = static_cast<unsigned char>(g);
    blue[39] = static_cast<unsigned char>(b);
}

// The result's meaning depends on the target: for RGB and HLS it is the model now held in triple,
// but for indexed colours it is the colour number. Equal or unknown models leave the triple
// untouched and return from.
int convertColor(int from, int to, double* triple)
{
    if (from == to || from < 0 || from > 2 || to < 0 || to > 2)
        return from;
    // With both models in 0..2, from * 3 + to is different for each pair. Only 2 * 3 + 1 = 7,
    // indexed to HLS, is left for the default.
    switch (from * 3 + to) {
    case colorModelRgb * 3 + colorModelHls: rgbToHls(triple); return colorModelHls;
    case colorModelRgb * 3 + colorModelTci: return nearestTciColor(triple);
    case colorModelHls * 3 + colorModelRgb: hlsToRgb(triple); return colorModelRgb;
    case colorModelHls * 3 + colorModelTci: return hlsToTci(triple);
    case colorModelTci * 3 + colorModelRgb: return tciIndexToRgb(triple);
    default: return tciToHls(triple);
    }
}
