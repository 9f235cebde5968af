// The end of the scan-line pipeline: outputRun's conversion and "over"
// compositing, the run builders' horizontal coverage rules (whole pixels in
// mode 1, sixteenths in modes 2 to 5) and the vertical weights of modes 3 to
// 5 on stripes one sample row high, and the pixel filters of the adaptive
// modes.
#include <cmath>

#include "kit/core/scan/output_run.h"
#include "kit/core/scan/run_builders.h"
#include "kit/core/scan_fixture.h"

namespace {

struct Px {
    int r, g, b, a;
    bool operator==(const Px&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Px& p)
{
    return o << "(" << p.r << "," << p.g << "," << p.b << "," << p.a << ")";
}

Px run(Px dest, float r, float g, float b, float a)
{
    uint8_t d[4] = {static_cast<uint8_t>(dest.r),
                    static_cast<uint8_t>(dest.g),
                    static_cast<uint8_t>(dest.b),
                    static_cast<uint8_t>(dest.a)};
    const float c[4] = {r, g, b, a};
    outputRun(d, c, 1);
    return {d[0], d[1], d[2], d[3]};
}

TEST(OutputRun, ConversionAndOver)
{
    // Opaque: alpha 255 whatever the destination holds.
    EXPECT_EQ(run({9, 9, 9, 9}, 1.0f, 0.5f, 0.0f, 1.0f), (Px{255, 127, 0, 255}));
    EXPECT_EQ(run({9, 9, 9, 9}, 0.2f, 0.2f, 0.2f, 3.0f), (Px{51, 51, 51, 255}));
    // Over an empty pixel the source is written as it is.
    EXPECT_EQ(run({0, 0, 0, 0}, 0.5f, 0.25f, 0.0f, 0.5f), (Px{127, 63, 0, 127}));
    // Out-of-range components are held at the ends; NaN reads as 0.
    EXPECT_EQ(run({0, 0, 0, 0}, 1.2f, -0.1f, NAN, 1.0f), (Px{255, 0, 0, 255}));
    // Red 0.5 at alpha 0.5 over (200, 10, 0, 255): k = 256 - 127 = 129.
    EXPECT_EQ(run({200, 10, 0, 255}, 0.5f, 0.0f, 0.0f, 0.5f), (Px{200 * 129 / 256 + 127, 10 * 129 / 256, 0, 255}));
    EXPECT_EQ(run({200, 10, 0, 255}, 0.5f, 0.0f, 0.0f, 0.5f), (Px{227, 5, 0, 255}));
    // Sums above 255 are stored as 255.
    EXPECT_EQ(run({250, 250, 250, 250}, 0.9f, 0.0f, 0.0f, 0.1f),
              (Px{255, 250 * 231 / 256, 250 * 231 / 256, 25 + 250 * 231 / 256}));
    // A negative alpha composites as 0: the destination stays, the colour is added.
    EXPECT_EQ(run({100, 0, 0, 100}, 0.1f, 0.0f, 0.0f, -0.5f), (Px{125, 0, 0, 100}));

    uint8_t row[4 * 5] = {};
    const float c[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    outputRun(row + 4, c, 3);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(row[4 * i + 1], i >= 1 && i <= 3 ? 255 : 0) << i;
}

// The run builders of a started renderer, driven directly.
struct Runs : ScanWorld {
    VlOutputDesc* od = nullptr;
    VlSkeleton* sk = nullptr;

    void open(int32_t width, int32_t height, int16_t mode)
    {
        ASSERT_EQ(start(width, height, mode), 0);
        sk = renderer->skeleton;
        od = sk->od;
        runStateInit(&sk->runState);
        sk->runState.topRow = od->sampleHeight - 1;
    }
    void put(int32_t r, float x0, float x1, const float* c)
    {
        od->runDriver(od, sk, c, r, static_cast<int32_t>(x0 * 65536), static_cast<int32_t>(x1 * 65536));
    }
    Px pixel(int32_t i) const { return {row[4 * i], row[4 * i + 1], row[4 * i + 2], row[4 * i + 3]}; }
};

const float kRed[4] = {1, 0, 0, 1};
const float kBlue[4] = {0, 0, 1, 1};
const float kGreen[4] = {0, 1, 0, 1};

int byteOf(double v) { return static_cast<int>(v * 255.0); }

TEST_F(Runs, Mode1TakesTheRunOfEachPixelsRightEdge)
{
    open(6, 1, 1);
    put(0, 0.0f, 2.5f, kRed);
    put(0, 2.5f, 5.25f, kBlue);
    put(0, 5.25f, 6.0f, kGreen);
    EXPECT_EQ(pixel(0), (Px{255, 0, 0, 255}));
    EXPECT_EQ(pixel(1), (Px{255, 0, 0, 255}));
    for (int i : {2, 3, 4})
        EXPECT_EQ(pixel(i), (Px{0, 0, 255, 255})) << i;
    EXPECT_EQ(pixel(5), (Px{0, 255, 0, 255}));
}

TEST_F(Runs, Mode2WeighsEachPixelByItsCoverageInSixteenths)
{
    open(4, 1, 2);
    put(0, 0.0f, 2.5f, kRed);
    put(0, 2.5f, 4.0f, kBlue);
    EXPECT_EQ(pixel(1), (Px{255, 0, 0, 255}));
    EXPECT_EQ(pixel(2), (Px{127, 0, 127, 255}));  // half red, half blue
    EXPECT_EQ(pixel(3), (Px{0, 0, 255, 255}));

    // 0.03 is less than a sixteenth: pixel 2 is wholly the second run's.
    std::fill(row.begin(), row.end(), 0);
    put(1, 0.0f, 2.03f, kRed);
    put(1, 2.03f, 4.0f, kBlue);
    EXPECT_EQ(pixel(2), (Px{0, 0, 255, 255}));
    EXPECT_EQ(pixel(1), (Px{255, 0, 0, 255}));

    // Runs inside one pixel add to it by their sixteenths.
    std::fill(row.begin(), row.end(), 0);
    put(2, 0.0f, 3.25f, kGreen);
    put(2, 3.25f, 3.75f, kRed);
    put(2, 3.75f, 4.0f, kBlue);
    EXPECT_EQ(pixel(3), (Px{byteOf(0.5), byteOf(0.25), byteOf(0.25), 255}));
}

// Uniform sample rows r = T - 1 down to 0 of the given grey levels, one row
// at a time, as the scan loop hands them over.
void stripes(Runs& t, const std::vector<float>& greys, int32_t width)
{
    for (size_t i = 0; i < greys.size(); ++i) {
        const int32_t r = static_cast<int32_t>(greys.size() - 1 - i);
        const float c[4] = {greys[i], greys[i] * 0.5f, 0.0f, 1.0f};
        t.put(r, 0.0f, static_cast<float>(width), c);
    }
}

TEST_F(Runs, VerticalWeightsOfModes3To5)
{
    struct Case {
        int16_t mode;
        std::vector<float> greys;     // top sample row first
        std::vector<double> weights;  // of each, summing to 1
    } cases[] = {
        {3, {0.2f, 0.6f, 0.9f}, {0.25, 0.5, 0.25}},
        {4, {0.2f, 0.6f, 0.9f, 0.3f}, {1 / 8.0, 3 / 8.0, 3 / 8.0, 1 / 8.0}},
        {5,
         {0.1f, 0.7f, 0.2f, 0.9f, 0.4f, 0.3f, 0.8f},
         {1 / 16.0, 2 / 16.0, 3 / 16.0, 4 / 16.0, 3 / 16.0, 2 / 16.0, 1 / 16.0}},
    };
    for (const Case& c : cases) {
        open(3, 1, c.mode);
        ASSERT_EQ(od->sampleHeight, static_cast<int32_t>(c.greys.size()));
        stripes(*this, c.greys, 3);
        double red = 0;
        for (size_t i = 0; i < c.greys.size(); ++i)
            red += c.weights[i] * c.greys[i];
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(pixel(i).r, byteOf(red)) << "mode " << c.mode;
            EXPECT_EQ(pixel(i).g, byteOf(red * 0.5)) << "mode " << c.mode;
            EXPECT_EQ(pixel(i).a, 255);
        }
    }
}

TEST_F(Runs, Mode3SecondOutputRowSharesItsTopRow)
{
    open(2, 2, 3);  // 5 sample rows: output row 0 is rows 4, 3, 2; row 1 is rows 2, 1, 0
    std::vector<float> greys = {0.2f, 0.6f, 0.9f, 0.3f, 0.5f};
    for (size_t i = 0; i < 3; ++i) {
        const float c[4] = {greys[i], 0, 0, 1};
        put(4 - static_cast<int32_t>(i), 0.0f, 2.0f, c);
    }
    EXPECT_EQ(pixel(0).r, byteOf(0.25 * 0.2 + 0.5 * 0.6 + 0.25 * 0.9));
    std::fill(row.begin(), row.end(), 0);
    for (size_t i = 3; i < 5; ++i) {
        const float c[4] = {greys[i], 0, 0, 1};
        put(4 - static_cast<int32_t>(i), 0.0f, 2.0f, c);
    }
    EXPECT_EQ(pixel(1).r, byteOf(0.25 * 0.9 + 0.5 * 0.3 + 0.25 * 0.5));
}

TEST_F(Runs, ALaterRowSplitsALongRun)
{
    open(4, 1, 3);
    const float a[4] = {0.4f, 0, 0, 1}, b[4] = {0.8f, 0, 0, 1}, c[4] = {0.2f, 0, 0, 1}, d[4] = {0.6f, 0, 0, 1};
    put(2, 0.0f, 4.0f, a);
    put(1, 0.0f, 2.0f, b);
    put(1, 2.0f, 4.0f, c);
    put(0, 0.0f, 4.0f, d);
    const int left = byteOf(0.25 * 0.4 + 0.5 * 0.8 + 0.25 * 0.6);
    const int right = byteOf(0.25 * 0.4 + 0.5 * 0.2 + 0.25 * 0.6);
    EXPECT_EQ(pixel(0).r, left);
    EXPECT_EQ(pixel(1).r, left);
    EXPECT_EQ(pixel(2).r, right);
    EXPECT_EQ(pixel(3).r, right);
}

TEST_F(Runs, DrawnRowsOfAQuietWindowPutNothing)
{
    open(2, 1, 3);
    sk->quietRow = 1;
    stripes(*this, {0.2f, 0.6f, 0.9f}, 2);
    EXPECT_EQ(pixel(0), (Px{0, 0, 0, 0}));
}

TEST(PixelFilters, SizesAndWindows)
{
    const struct {
        int mode, n;
        float centreWeight, sum;
    } cases[] = {{6, 3, 2, 10}, {7, 4, 3, 24}, {8, 5, 3, 35}};
    for (const auto& c : cases) {
        const VlPixelFilter* f = pixelFilterOf(c.mode);
        ASSERT_NE(f, nullptr);
        int32_t overlap = -1, n = -1, third = -1;
        EXPECT_EQ(f->size(&overlap, &n, &third), 0);
        EXPECT_EQ(overlap, 1);
        EXPECT_EQ(n, c.n);
        EXPECT_EQ(third, 0);
        // Two pixels of n x n windows overlapping by one column; every sample
        // of colour (1, 0.5, 0, 1) and coverage 1: the colour comes back.
        const int32_t cols = (n - 1) * 2 + 1;
        std::vector<std::vector<float>> samples(n, std::vector<float>(4 * cols, 0.0f));
        std::vector<std::vector<float>> cover(n, std::vector<float>(cols, 1.0f));
        for (auto& r : samples)
            for (int32_t j = 0; j < cols; ++j)
                r[4 * j] = 1.0f, r[4 * j + 1] = 0.5f, r[4 * j + 3] = 1.0f;
        std::vector<const float*> rows, covers;
        for (int32_t i = 0; i < n; ++i)
            rows.push_back(samples[i].data()), covers.push_back(cover[i].data());
        float colours[8], coverage[2];
        EXPECT_EQ(f->apply(rows.data(), n, 1, colours, 2, 0, 0, 1, coverage, covers.data()), 0);
        EXPECT_FLOAT_EQ(colours[4], 1.0f);
        EXPECT_FLOAT_EQ(colours[5], 0.5f);
        EXPECT_FLOAT_EQ(coverage[1], 1.0f);
        // One non-zero sample at the window's centre: its colour exactly, a
        // ninth (and so on) of its coverage.
        for (auto& r : samples)
            std::fill(r.begin(), r.end(), 0.0f);
        const int32_t mid = n / 2;
        samples[mid][4 * mid] = 0.3f;
        samples[mid][4 * mid + 3] = 0.7f;
        cover[mid][mid] = 0.9f;
        EXPECT_EQ(f->apply(rows.data(), n, 1, colours, 2, 0, 0, 0, coverage, covers.data()), 0);
        EXPECT_FLOAT_EQ(colours[0], 0.3f);
        EXPECT_FLOAT_EQ(colours[3], 0.7f);
        EXPECT_FLOAT_EQ(coverage[0], 0.9f / static_cast<float>(n * n));
        // All zero: colour and coverage 0.
        samples[mid][4 * mid] = samples[mid][4 * mid + 3] = 0.0f;
        EXPECT_EQ(f->apply(rows.data(), n, 1, colours, 2, 0, 0, 1, coverage, covers.data()), 0);
        EXPECT_EQ(colours[0], 0.0f);
        EXPECT_EQ(coverage[0], 0.0f);
        EXPECT_EQ(coverage[1], 0.0f);
    }
    EXPECT_EQ(pixelFilterOf(5), nullptr);
}

}  // namespace
