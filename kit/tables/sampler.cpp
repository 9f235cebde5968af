// The samplers and their choice. Coordinates become texel indices by
// truncation with the explicit rule for negative positions; positions too
// large for that (or not finite) are first reduced by the table's period,
// so that no float reaches an integer conversion it does not fit.
#include "kit/tables/sampler.h"

#include <cmath>
#include <cstring>

#include "kit/core/system/numeric.h"
#include "kit/tables/table_status.h"

namespace {

// Reads texels out of a memory table at float coordinates and blends them into floats, or into one
// byte for the scalar byte ramp. setSample picks a scalar sampler, and for some layouts a vector
// sampler, from mode, type, dimensions and flags, and stores the pointers in the table;
// sampleTableBlock then calls through them. A 2D look-up accepts or clamps the coordinates, turns
// them into one Axis per direction, and lets bilinear do the mixing with a texel type that knows
// its byte size and component count. The mip-mapped paths do this on two neighbouring levels and
// mix the results by the fraction that mipLevelOf yields. Samplers answer unusable tables with
// zeros and status 0, so a zero status does not prove that texels were read.
const float kClampHigh = [] {
    // Built from its bit pattern, so the value is exact. It stands in for u at or above 1: on 256
    // texels it gives position 255.997, hence index 255, where u = 1 would give 256.
    uint32_t bits = 0x3F7FFF58u;  // 0.99999
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}();
// Stands in for v at or below 0. Rows count down from v = 1, so v = 0 would land on row h; with
// this value and h = 256 the position is about 255.997, still in the last row.
const float kClampLow = [] {
    uint32_t bits = 0x3727C5ACu;  // 0.00001
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}();

// From here on a float has no fractional bits left, so reducing by the period loses no blend
// weight; below it the conversion to int32_t fits.
constexpr float kLargePosition = 16777216.0f;  // 2^24

// setSample installs this on tables that are not in memory, so a later call through the sampler
// pointer returns a status instead of reading texels.
int32_t unsupported(Table*, const float*, const float*, void*) { return kTblNeedsMemory; }

// Texel access by type.
struct Rgba {
    static constexpr int kComps = 4;
    static constexpr int kBytes = 4;
    static void fetch(const uint8_t* p, float* v)
    {
        v[0] = byteToFloat[p[0]], v[1] = byteToFloat[p[1]], v[2] = byteToFloat[p[2]], v[3] = byteToFloat[p[3]];
    }
    // Blending with weights 1 - f and f can leave a fully opaque alpha slightly under 255;
    // anything above 254.5 is snapped back so that opaque stays exactly opaque.
    static void finish(float* v)
    {
        if (v[3] > 254.5f)
            v[3] = 255.0f;
    }
};
// Three stored bytes but four output components: the alpha is made up as 255 in fetch and set
// again in finish, since the mix may round it.
struct Rgb {
    static constexpr int kComps = 4;
    static constexpr int kBytes = 3;
    static void fetch(const uint8_t* p, float* v)
    {
        v[0] = byteToFloat[p[0]], v[1] = byteToFloat[p[1]], v[2] = byteToFloat[p[2]], v[3] = 255.0f;
    }
    static void finish(float* v) { v[3] = 255.0f; }
};
// Two floats stored as they are, with no scaling from bytes. memcpy lets the texel pointer have
// any alignment.
struct Bump {
    static constexpr int kComps = 2;
    static constexpr int kBytes = 8;
    static void fetch(const uint8_t* p, float* v) { std::memcpy(v, p, 8); }
    static void finish(float*) {}
};

// Where one axis of a 2D sample reads: the index, the step to the neighbour
// (in texels along that axis) and the neighbour's weight.
struct Axis {
    int32_t index;
    // Signed: -1 on a mirrored axis, 1 - n when wrapping from the last texel to the first. 0 means
    // there is no neighbour, and bilinear then skips the second read and ignores the fraction.
    int32_t step;
    float fraction;
};

// The parity of the repetition u lies in, for mirroring.
int32_t parityOf(float u)
{
    if (!std::isfinite(u))
        return 0;
    // Negative u is shifted down by one before truncation, because truncation alone would put -0.5
    // and 0.5 in the same repetition. So 0.5 gives 0, 1.5 gives 1, -0.5 becomes -1.5 and gives 1,
    // and -1.5 becomes -2.5 and gives 0.
    double t = std::trunc(u >= 0 ? static_cast<double>(u) : static_cast<double>(u) - 1.0);
    return std::fmod(std::fabs(t), 2.0) >= 1.0 ? 1 : 0;
}

// One wrapping axis: x the position in texels, n the size.
Axis wrapAxis(float x, int32_t n, bool mirror, int32_t parity)
{
    if (!std::isfinite(x))
        x = 0;
    else if (std::fabs(x) >= kLargePosition) {
        // fmod keeps the sign of x, so a negative remainder is lifted by n; the test after that
        // catches a sum that rounds up to n itself.
        x = static_cast<float>(std::fmod(static_cast<double>(x), static_cast<double>(n)));
        if (x < 0)
            x += static_cast<float>(n);
        if (!(x < static_cast<float>(n)))
            x = 0;
    }
    int32_t i = static_cast<int32_t>(x);
    float f = x - static_cast<float>(i);
    if (x < 0) {
        // Truncation goes towards zero, so a negative position needs its index moved down and its
        // fraction turned round. With n = 4 and x = -0.25: i = 0, f = -0.25, r = 1, index 3,
        // fraction 0.75, that is a quarter of texel 3 and three quarters of texel 0. An exact x =
        // -3 gives r = 0, index 0 and fraction 1, which puts the full weight on texel 1.
        int32_t r = static_cast<int32_t>((static_cast<int64_t>(1) - i) % n);
        i = r == 0 ? 0 : n - r;
        f += 1.0f;
    } else {
        i = fastMod(i, n);
    }
    // An odd repetition runs backwards, so the neighbour must lie on the other side too. With n =
    // 4 and x = 5.25 the wrapped index 1 becomes 2, and the step of -1 set below blends in a
    // quarter of texel 1.
    if (mirror && parity)
        i = n - i - 1;
    int32_t step;
    // At the end of a mirrored run the next texel would be the same one again, so the step is 0;
    // without mirroring the last texel blends with the first. With n = 1 the wrapping step 1 - n
    // is also 0.
    if (mirror) {
        if (!parity)
            step = i < n - 1 ? 1 : 0;
        else
            step = i > 0 ? -1 : 0;
    } else {
        step = i < n - 1 ? 1 : 1 - n;
    }
    return Axis{i, step, f};
}

// One axis of a table that does not wrap (the coordinate already accepted).
Axis plainAxis(float x, int32_t n)
{
    // The saturating conversion comes first, then the limits to 0 and n - 1, so the index is in
    // range for any n of at least 1.
    int32_t i = saturateToInt32(x);
    if (i > n - 1)
        i = n - 1;  // 1 - v may round to 1 for the smallest v
    if (i < 0)
        i = 0;
    if (i < n - 1)
        return Axis{i, 1, x - static_cast<float>(i)};
    // The last texel has nothing beyond it to blend with, so it is returned alone.
    return Axis{i, 0, 0.0f};
}

// Steps 1 and 2 of the coordinate handling: false gives the zero sample.
bool acceptCoordinates(const Table* t, float* u, float* v)
{
    const uint32_t flags = t->flags;
    // One of these flags is enough to accept any position on both axes, NaN and infinity included,
    // because axesOf then sends both through wrapAxis. They also take precedence over kTblClamp.
    if (flags & (kTblRepeat | kTblMirrorU | kTblMirrorV))
        return true;
    // The half-open ranges differ because y is computed from 1 - v: u = 1 and v = 0 are the ends
    // that would give an index one past the table.
    const bool uIn = *u >= 0.0f && *u < 1.0f;
    const bool vIn = *v > 0.0f && *v < 1.0f;
    if (uIn && vIn)
        return true;
    if (flags & kTblClamp) {
        // Written as a negated comparison so that NaN, for which every ordered comparison is
        // false, falls into this branch.
        if (!(*u >= 0.0f))
            *u = 0.0f;  // NaN too
        else if (*u >= 1.0f)
            *u = kClampHigh;
        if (*v > 1.0f)
            *v = 1.0f;
        else if (!(*v > 0.0f))
            *v = kClampLow;
        return true;
    }
    // Without clamping, the lower edge v = 0 still counts as inside when u does, and is nudged
    // into the last row.
    if (*v == 0.0f && uIn) {
        *v = kClampLow;
        return true;
    }
    return false;
}

// The two axes of a 2D sample on a level of w by h texels.
void axesOf(const Table* t, float u, float v, int32_t w, int32_t h, Axis* ax, Axis* ay)
{
    // Positions are in texels of the level passed in, not of the table. With h = 4, v = 0.75 gives
    // y = 1, the second row from the top.
    const float x = static_cast<float>(w) * u;
    const float y = (1.0f - v) * static_cast<float>(h);
    // Mirroring one axis makes the other one wrap plainly: with only kTblMirrorU set, v goes
    // through wrapAxis with mirror false.
    if (t->flags & (kTblRepeat | kTblMirrorU | kTblMirrorV)) {
        const bool mu = t->flags & kTblMirrorU, mv = t->flags & kTblMirrorV;
        *ax = wrapAxis(x, w, mu, mu ? parityOf(u) : 0);
        *ay = wrapAxis(y, h, mv, mv ? parityOf(v) : 0);
    } else {
        *ax = plainAxis(x, w);
        *ay = plainAxis(y, h);
    }
}

// Writes exactly kComps floats; a bump caller may have room for only two.
template <typename K> void zero(void* out)
{
    auto* o = static_cast<float*>(out);
    for (int c = 0; c < K::kComps; ++c)
        o[c] = 0.0f;
}

// Bilinear mix on one level (steps 3 to 8).
template <typename K> void bilinear(const uint8_t* texels, int32_t w, const Axis& ax, const Axis& ay, float* out)
{
    // w is the full row length in texels, which for a cube table is six faces and not one. The
    // product is taken in size_t so that large tables do not overflow int32_t.
    const uint8_t* p = texels + (static_cast<size_t>(ay.index) * w + ax.index) * K::kBytes;
    float t00[4], t10[4], a[4];
    K::fetch(p, t00);
    if (ax.step) {
        // The step may be negative, so it is widened to a signed type before it is scaled to
        // bytes.
        K::fetch(p + static_cast<ptrdiff_t>(ax.step) * K::kBytes, t10);
        for (int c = 0; c < K::kComps; ++c)
            a[c] = t00[c] * (1.0f - ax.fraction) + t10[c] * ax.fraction;
    } else {
        std::memcpy(a, t00, sizeof a);
    }
    // No row below to blend with: the horizontal mix is the answer. Only kComps floats are copied,
    // as out may hold no more than that.
    if (!ay.step) {
        std::memcpy(out, a, K::kComps * sizeof(float));
        return;
    }
    // The neighbouring row is one row length away, or (1 - h) rows when wrapping from the last row
    // to the first. The same horizontal step and fraction apply there.
    const uint8_t* q = p + static_cast<ptrdiff_t>(ay.step) * w * K::kBytes;
    float b[4];
    K::fetch(q, t00);
    if (ax.step) {
        K::fetch(q + static_cast<ptrdiff_t>(ax.step) * K::kBytes, t10);
        for (int c = 0; c < K::kComps; ++c)
            b[c] = t00[c] * (1.0f - ax.fraction) + t10[c] * ax.fraction;
    } else {
        std::memcpy(b, t00, sizeof b);
    }
    for (int c = 0; c < K::kComps; ++c)
        out[c] = a[c] * (1.0f - ay.fraction) + b[c] * ay.fraction;
}

// Positive sizes are a precondition of wrapAxis and plainAxis, which take remainders by n and
// index up to n - 1.
bool levelOk(const Table* t) { return t->texels && t->sizes[0] > 0 && t->sizes[1] > 0; }

template <typename K> int32_t point2D(Table* t, const float* uv, const float*, void* out)
{
    float u = uv[0], v = uv[1];
    if (!levelOk(t) || !acceptCoordinates(t, &u, &v)) {
        zero<K>(out);
        return 0;
    }
    Axis ax, ay;
    axesOf(t, u, v, t->sizes[0], t->sizes[1], &ax, &ay);
    // Only the index of each Axis is used: the fraction is dropped, so the position is truncated
    // to a texel, not rounded to the nearest centre. Nothing is mixed, so finish is not needed.
    K::fetch(t->texels + (static_cast<size_t>(ay.index) * t->sizes[0] + ax.index) * K::kBytes,
             static_cast<float*>(out));
    return 0;
}

template <typename K> int32_t bilinear2D(Table* t, const float* uv, const float*, void* out)
{
    float u = uv[0], v = uv[1];
    if (!levelOk(t) || !acceptCoordinates(t, &u, &v)) {
        zero<K>(out);
        return 0;
    }
    Axis ax, ay;
    axesOf(t, u, v, t->sizes[0], t->sizes[1], &ax, &ay);
    bilinear<K>(t->texels, t->sizes[0], ax, ay, static_cast<float*>(out));
    // finish runs once, after both directions are mixed, so that it corrects the final alpha.
    K::finish(static_cast<float*>(out));
    return 0;
}

// The axes are worked out anew for each level, since the same (u, v) falls on different texels
// when width and height change. Level offsets count bytes from texels.
template <typename K>
void sampleLevel(const Table* t, const MipDirectory* dir, int32_t level, float u, float v, float* out)
{
    const MipLevel& l = dir->levels[level];
    Axis ax, ay;
    axesOf(t, u, v, l.width, l.height, &ax, &ay);
    bilinear<K>(t->texels + l.offset, l.width, ax, ay, out);
}

// The level count is held to the size of the levels array, so an index below levelCount stays
// inside it. Only level 0 has its size checked.
bool dirOk(const Table* t)
{
    const MipDirectory* dir = t->mipInfo.mip;
    return t->texels && dir && dir->levelCount >= 1 && dir->levelCount <= kMipMaxLevels && dir->levels[0].width > 0 &&
           dir->levels[0].height > 0;
}

template <typename K> int32_t mipMapped(Table* t, const float* uv, const float* footprint, void* out)
{
    float u = uv[0], v = uv[1];
    if (!dirOk(t) || !acceptCoordinates(t, &u, &v)) {
        zero<K>(out);
        return 0;
    }
    const MipDirectory* dir = t->mipInfo.mip;
    int32_t lower = 0;
    float fraction = 0;
    // Without a footprint, or with a single level, level 0 is read alone.
    if (dir->levelCount >= 2 && footprint) {
        float level = mipLevelOf(dir, *footprint);
        // Past the coarsest level that level is used alone. With 5 levels, 2.25 gives lower 2 and
        // fraction 0.25, while 6.0 gives lower 4 and fraction 0.
        if (level > static_cast<float>(dir->levelCount - 1)) {
            lower = dir->levelCount - 1;
        } else {
            lower = static_cast<int32_t>(level);
            fraction = level - static_cast<float>(lower);
        }
    }
    auto* o = static_cast<float*>(out);
    sampleLevel<K>(t, dir, lower, u, v, o);
    // The second level is read only when it has weight; the bound on lower + 1 keeps the directory
    // index valid. sampleLevel leaves out finish, which follows the mix between levels.
    if (fraction != 0.0f && lower + 1 < dir->levelCount) {
        float upper[4];
        sampleLevel<K>(t, dir, lower + 1, u, v, upper);
        for (int c = 0; c < K::kComps; ++c)
            o[c] = o[c] * (1.0f - fraction) + upper[c] * fraction;
    }
    K::finish(o);
    return 0;
}

template <typename K> int32_t vectorMip(Table* t, const float* uv, const float* footprints, float* out, int32_t n)
{
    // 1 is not an error status but a refusal: nothing has been written, and the caller has to use
    // the scalar sampler.
    if (!(t->flags & kTblRepeat))
        return 1;
    // The level and fraction arrays below have this fixed length, so a larger n is cut to 32 and
    // the points beyond it are not written. A negative n passes through and runs no loop.
    if (n > kSampleMaxBlock)
        n = kSampleMaxBlock;
    if (!dirOk(t)) {
        std::memset(out, 0, sizeof(float) * K::kComps * static_cast<size_t>(n < 0 ? 0 : n));
        return 0;
    }
    const MipDirectory* dir = t->mipInfo.mip;
    int32_t levels[kSampleMaxBlock][2];
    float fractions[kSampleMaxBlock];
    mipLevelChoose(dir, footprints, levels, fractions, n);
    const bool opaque = K::kBytes == 3 || (t->flags & kTblNoAlpha);
    for (int32_t i = 0; i < n; ++i) {
        float mixed[2][4];
        // Both levels are sampled for every point, even when mipLevelChoose returns the same one
        // twice; the fraction is then 0 and the second adds nothing.
        for (int k = 0; k < 2; ++k) {
            const MipLevel& l = dir->levels[levels[i][k]];
            const float x = static_cast<float>(l.width) * uv[2 * i];
            const float y = static_cast<float>(l.height) - uv[2 * i + 1] * static_cast<float>(l.height);
            Axis ax = wrapAxis(x, l.width, false, 0), ay = wrapAxis(y, l.height, false, 0);
            bilinear<K>(t->texels + l.offset, l.width, ax, ay, mixed[k]);
        }
        // Samples are packed at kComps floats each: four for colours, two for bump.
        float* o = out + static_cast<size_t>(i) * K::kComps;
        const float f = fractions[i];
        for (int c = 0; c < K::kComps; ++c)
            o[c] = mixed[0][c] * (1.0f - f) + mixed[1][c] * f;
        // Does the work of finish, and also forces alpha to 255 on an RGBA table flagged
        // kTblNoAlpha.
        if (K::kComps == 4) {
            if (opaque || o[3] > 254.5f)
                o[3] = 255.0f;
        }
    }
    return 0;
}

// 1D: position x in [0, W - 1] read with its neighbour, the last texel alone.
template <typename K> void mix1D(const Table* t, float u, float* out)
{
    const int32_t w = t->sizes[0];
    // NaN fails the comparison and is read as 0, so the conversion to an index below gets a
    // position between 0 and w - 1.
    if (!(u >= 0.0f))
        u = 0.0f;
    if (u > 1.0f)
        u = 1.0f;
    // The ends of the ramp sit on the centres of the first and last texel, hence w - 1 and not w.
    // With w = 5 and u = 0.375, x = 1.5 and texels 1 and 2 each count half.
    const float x = static_cast<float>(w - 1) * u;
    int32_t i = static_cast<int32_t>(x);
    if (i > w - 1)
        i = w - 1;
    const float f = x - static_cast<float>(i);
    float a[4], b[4];
    K::fetch(t->texels + static_cast<size_t>(i) * K::kBytes, a);
    if (i + 1 >= w) {
        std::memcpy(out, a, K::kComps * sizeof(float));
        return;
    }
    K::fetch(t->texels + static_cast<size_t>(i + 1) * K::kBytes, b);
    for (int c = 0; c < K::kComps; ++c)
        out[c] = a[c] * (1.0f - f) + b[c] * f;
}

bool negative(float u) { return u < 0.0f; }

template <typename K> int32_t colour1D(Table* t, const float* uv, const float*, void* out)
{
    const float u = uv[0];
    auto* o = static_cast<float*>(out);
    // NaN passes both range tests and is then taken as 0 by mix1D, so it gives the first texel and
    // not the zero sample.
    if (!t->texels || t->sizes[0] < 1 || (!(t->flags & kTblRepeat) && (negative(u) || u > 1.0f))) {
        zero<K>(out);
        return 0;
    }
    mix1D<K>(t, u, o);
    K::finish(o);
    return 0;
}

// Used only with mix1D, which does not call finish, so none is defined.
struct Byte {
    static constexpr int kComps = 1;
    static constexpr int kBytes = 1;
    static void fetch(const uint8_t* p, float* v) { v[0] = byteToFloat[p[0]]; }
};

template <typename K> int32_t cube(Table* t, const float* uv, const int32_t* face, float* out)
{
    // The faces lie side by side in one image, so a face is a sixth of the width.
    const int32_t f = t->sizes[0] / 6, h = t->sizes[1];
    if (!t->texels || f < 1 || h < 1) {
        std::memset(out, 0, 4 * sizeof(float));
        return 0;
    }
    // No face pointer means face 0; numbers outside 0 to 5 go to the nearest end.
    int32_t k = face ? *face : 0;
    if (k < 0 || k > 5)
        k = k < 0 ? 0 : 5;
    float u = uv[0], v = uv[1];
    // Cube look-ups clamp to the face whatever the table's wrap flags say; NaN ends up at the low
    // edge.
    if (!(u >= 0.0f && u < 1.0f && v > 0.0f && v < 1.0f)) {
        if (!(u > 0.0f))
            u = 0.0f;
        else if (u >= 1.0f)
            u = kClampHigh;
        if (!(v > 0.0f))
            v = kClampLow;
        else if (v > 1.0f)
            v = 1.0f;
    }
    Axis ax = plainAxis(static_cast<float>(f) * u, f);
    Axis ay = plainAxis((1.0f - v) * static_cast<float>(h), h);
    // The face offset is added after the axis is made within one face, so the last column of a
    // face has step 0 and never blends with the next face. On a 384 texel wide table, face 2 at u
    // = 0.5 reads column 32 + 128 = 160.
    ax.index += k * f;
    bilinear<K>(t->texels, t->sizes[0], ax, ay, out);
    K::finish(out);
    return 0;
}

}  // namespace

float fltlog2(float x)
{
    // Entry i holds log2(1 + i), so whole numbers from 1 to 1024 are exact to float precision and
    // values between are interpolated. The static is built on the first call.
    static const auto kTable = [] {
        std::array<float, 1024> table{};
        for (int i = 0; i < 1024; ++i)
            table[i] = static_cast<float>(std::log2(1.0 + i));
        return table;
    }();
    // Values up to 1, and NaN, give 0, so the result is never negative.
    if (!(x > 1.0f))
        return 0.0f;
    const float y = x - 1.0f;
    // Keeps i at 1022 or below, so entry i + 1 exists. Anything from 1024 upwards returns 10, the
    // logarithm of 1024.
    if (!(y < 1023.0f))
        return 10.0f;
    const int32_t i = static_cast<int32_t>(y);
    return kTable[i] + (y - static_cast<float>(i)) * (kTable[i + 1] - kTable[i]);
}

float mipLevelOf(const MipDirectory* dir, float footprint)
{
    // The footprint is a fraction of the table; times the base size it becomes texels. With a base
    // of 256 and a footprint of 1/64, that is 4 texels and level 2.
    float level = fltlog2(footprint * static_cast<float>(dir->baseSize));
    // The fixed-point field decides whether a bias applies and the float is what gets subtracted,
    // so the two must be set together, as setTableBias does. A positive bias selects finer levels.
    if (dir->bias != 0) {
        level -= dir->biasF;
        if (level < 0)
            level = 0;
    }
    return level;
}

void mipLevelChoose(const MipDirectory* dir, const float* footprints, int32_t (*levels)[2], float* fractions, int32_t n)
{
    for (int32_t i = 0; i < n; ++i) {
        levels[i][0] = levels[i][1] = 0;
        fractions[i] = 0;
        if (dir->levelCount < 2 || !footprints)
            continue;
        const float level = mipLevelOf(dir, footprints[i]);
        // Strictly below the last level there is always a level above to pair with; otherwise the
        // last one fills both slots. Both indices are therefore valid, with 5 levels 2.25 gives 2
        // and 3 with 0.25.
        if (level < static_cast<float>(dir->levelCount - 1)) {
            levels[i][0] = static_cast<int32_t>(level);
            levels[i][1] = levels[i][0] + 1;
            fractions[i] = level - static_cast<float>(levels[i][0]);
        } else {
            levels[i][0] = levels[i][1] = dir->levelCount - 1;
        }
    }
}

int32_t smplRGBA8Pt(Table* t, const float* uv, const float* fp, void* out) { return point2D<Rgba>(t, uv, fp, out); }
int32_t smplRGB8Pt(Table* t, const float* uv, const float* fp, void* out) { return point2D<Rgb>(t, uv, fp, out); }
int32_t smplBumpPt(Table* t, const float* uv, const float* fp, void* out) { return point2D<Bump>(t, uv, fp, out); }
int32_t s2DRGBA8Tbl(Table* t, const float* uv, const float* fp, void* out) { return bilinear2D<Rgba>(t, uv, fp, out); }
int32_t s2DRGB8Tbl(Table* t, const float* uv, const float* fp, void* out) { return bilinear2D<Rgb>(t, uv, fp, out); }
int32_t s2DBumpTbl(Table* t, const float* uv, const float* fp, void* out) { return bilinear2D<Bump>(t, uv, fp, out); }
int32_t smplRGBA8MM(Table* t, const float* uv, const float* fp, void* out) { return mipMapped<Rgba>(t, uv, fp, out); }
int32_t smplRGB8MM(Table* t, const float* uv, const float* fp, void* out) { return mipMapped<Rgb>(t, uv, fp, out); }
int32_t smplBumpMM(Table* t, const float* uv, const float* fp, void* out) { return mipMapped<Bump>(t, uv, fp, out); }
int32_t s1DRGBA8Tbl(Table* t, const float* uv, const float* fp, void* out) { return colour1D<Rgba>(t, uv, fp, out); }
int32_t s1DRGB8Tbl(Table* t, const float* uv, const float* fp, void* out) { return colour1D<Rgb>(t, uv, fp, out); }

int32_t s1DByteTbl(Table* t, const float* uv, const float*, void* out)
{
    auto* o = static_cast<uint8_t*>(out);
    const int32_t w = t->sizes[0];
    if (!t->texels || w < 1) {
        *o = 0;
        return 0;
    }
    float u = uv[0];
    // On a table that does not repeat, the end texels are returned as stored bytes, without the
    // trip through float.
    if (!(t->flags & kTblRepeat)) {
        if (negative(u)) {
            *o = t->texels[0];
            return 0;
        }
        if (u > 1.0f) {
            *o = t->texels[w - 1];
            return 0;
        }
    }
    float v;
    // The mixed value is truncated to a byte, so 10.5 is stored as 10.
    mix1D<Byte>(t, u, &v);
    *o = static_cast<uint8_t>(v);
    return 0;
}

// setSample can choose this for a two-dimensional depth table and succeed; it is the sampling call
// that reports the failure.
int32_t smplDepth(Table*, const float*, const float*, void*) { return kTblNoSampler; }

int32_t s2DCubeEnv(Table* t, const float* uv, const int32_t* face, float* out) { return cube<Rgba>(t, uv, face, out); }
int32_t s2DRGB8CbEnv(Table* t, const float* uv, const int32_t* face, float* out) { return cube<Rgb>(t, uv, face, out); }
// Fits the cube look-up to the common sampler signature. The third argument is a footprint there
// and not a face, so it must not be passed on.
int32_t s2DCubeEnvSlot(Table* t, const float* uv, const float*, void* out)
{
    return cube<Rgba>(t, uv, nullptr, static_cast<float*>(out));
}
int32_t s2DRGB8CbEnvSlot(Table* t, const float* uv, const float*, void* out)
{
    return cube<Rgb>(t, uv, nullptr, static_cast<float*>(out));
}

// Serves both colour layouts, choosing by the table's type at call time; setSample installs it for
// RGB8 as well.
int32_t vsmplRGBA8MM(Table* t, const float* uv, const float* fp, float* out, int32_t n)
{
    return t->type == kTblTypeRGB8 ? vectorMip<Rgb>(t, uv, fp, out, n) : vectorMip<Rgba>(t, uv, fp, out, n);
}
int32_t vsmplBumpMM(Table* t, const float* uv, const float* fp, float* out, int32_t n)
{
    return vectorMip<Bump>(t, uv, fp, out, n);
}

// Takes one coordinate and writes one float per point, unlike the 2D vector samplers. It does not
// look at the repeat flag, so it never returns 1.
int32_t vs1DByteTbl(Table* t, const float* u, const float*, float* out, int32_t n)
{
    const int32_t w = t->sizes[0];
    for (int32_t i = 0; i < n; ++i) {
        if (!t->texels || w < 1)
            out[i] = 0;
        else if (u[i] > 1.0f)
            out[i] = byteToFloat[t->texels[w - 1]];
        else if (!(u[i] >= 0.0f))
            out[i] = byteToFloat[t->texels[0]];
        else
            mix1D<Byte>(t, u[i], out + i);
    }
    return 0;
}

int32_t setSample(Table* t, int32_t mode, int32_t, TableSampler callerSampler)
{
    if (!t)
        return kTblMissingArg;
    // Any sampler left from before is replaced, so the table cannot be read as if it were in
    // memory.
    if (t->storage != kTblMemory) {
        t->sampler = unsupported;
        return kTblNeedsMemory;
    }
    // A caller's sampler and kSampleCaller must come together: either one without the other is
    // refused.
    if ((mode == kSampleCaller) != (callerSampler != nullptr))
        return kTblOutOfRange;
    if (mode == kSampleCaller) {
        t->sampler = callerSampler;
        t->sampleMode = kSampleCaller;
        return 0;
    }
    const bool mip = t->flags & kTblMipMapped;
    const bool cubeTable = t->flags & kTblCubeEnv;
    // The automatic mode is resolved here, so sampleMode holds a concrete mode after a successful
    // call.
    if (mode == kSampleAuto)
        mode = mip ? kSampleMipMap : kSampleBilinear;
    TableSampler scalar = nullptr;
    TableVectorSampler vector = nullptr;
    switch (mode) {
    case kSamplePoint:
        scalar = t->type == kTblTypeRGBA8  ? smplRGBA8Pt
                 : t->type == kTblTypeBump ? smplBumpPt
                 : t->type == kTblTypeRGB8 ? smplRGB8Pt
                                           : nullptr;
        break;
    case kSampleMipMap:
        if (!mip)
            return kTblNotMipMapped;
        // Cube tables get their slot sampler and no vector sampler, so blocks of them go point by
        // point.
        if (t->type == kTblTypeRGBA8) {
            if (cubeTable)
                scalar = s2DCubeEnvSlot;
            else
                scalar = smplRGBA8MM, vector = vsmplRGBA8MM;
        } else if (t->type == kTblTypeBump) {
            scalar = smplBumpMM, vector = vsmplBumpMM;
        } else if (t->type == kTblTypeRGB8) {
            if (cubeTable)
                scalar = s2DRGB8CbEnvSlot;
            else
                scalar = smplRGB8MM, vector = vsmplRGBA8MM;
        }
        break;
    case kSampleBilinear:
        // dims is the number of dimensions minus one, so 0 is a ramp and 1 an image; other values
        // find no sampler.
        if (t->dims == 0) {
            if (t->type == kTblTypeRGBA8)
                scalar = s1DRGBA8Tbl;
            else if (t->type == kTblTypeByte)
                scalar = s1DByteTbl, vector = vs1DByteTbl;
            else if (t->type == kTblTypeRGB8)
                scalar = s1DRGB8Tbl;
        } else if (t->dims == 1) {
            if (t->type == kTblTypeRGBA8)
                scalar = cubeTable ? s2DCubeEnvSlot : s2DRGBA8Tbl;
            else if (t->type == kTblTypeBump)
                scalar = s2DBumpTbl;
            else if (t->type == kTblTypeDepth)
                scalar = smplDepth;
            else if (t->type == kTblTypeRGB8)
                scalar = cubeTable ? s2DRGB8CbEnvSlot : s2DRGB8Tbl;
        }
        break;
    default: return kTblNoSampler;
    }
    // Nothing has been stored up to here, so an unsupported combination leaves the former sampler,
    // flag and mode in force.
    if (!scalar)
        return kTblNoSampler;
    t->sampler = scalar;
    t->vectorSampler = vector;
    // The flag has to agree with the pointer, since sampleTableBlock tests both.
    if (vector)
        t->flags |= kTblHasVectorSampler;
    else
        t->flags &= ~uint32_t(kTblHasVectorSampler);
    t->sampleMode = mode;
    return 0;
}

int32_t sampleTableBlock(Table* t, int32_t mode, const float* uv, const float* footprints, float* out, int32_t stride,
                         int32_t n, int32_t savedMode, uint32_t savedFlags)
{
    int32_t status = mode != t->sampleMode ? setSample(t, mode, 0, nullptr) : 0;
    if (!status) {
        // The mip-mapped vector samplers serve repeating tables only, so every other table takes
        // the scalar loop.
        if ((t->flags & kTblRepeat) && (t->flags & kTblHasVectorSampler) && t->vectorSampler) {
            status = t->vectorSampler(t, uv, footprints, out, n);
            if (status == 1)
                status = 0;  // cannot happen on a repeating table
        } else {
            // Stops at the first failing sample; earlier outputs stay written. Coordinates advance
            // by two floats a point, footprints by one.
            for (int32_t i = 0; i < n && !status; ++i)
                status = t->sampler(t, uv + 2 * i, footprints ? footprints + i : nullptr, out + stride * i);
        }
    }
    // Runs after a failure as well, so the temporary mode does not outlive the call.
    int32_t restored = t->sampleMode != savedMode ? setSample(t, savedMode, 0, nullptr) : 0;
    // Must come after setSample, which changes kTblHasVectorSampler in the flags.
    t->flags = savedFlags;
    // A sampling failure takes precedence over a failure to restore the mode.
    return status ? status : restored;
}
