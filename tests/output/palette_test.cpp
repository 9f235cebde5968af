// The display palette: requested colours, fitting into a device palette and
// the nearest indexed colour.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "drawingdata/colormodels.h"
#include "output/displaypalette.h"

namespace {

using Rgb = std::uint8_t[3];

// Runs fitColours once over a made-up device palette and keeps its three results for a test to
// check. The map starts filled with 0xEE, so an entry the call did not write stands out where the
// expected indexes are small. The map has 256 entries, one for each input colour, so a test may
// pass at most 256 colours.
struct Fit {
    std::vector<std::uint8_t> fitted = std::vector<std::uint8_t>(256 * 3);
    std::vector<std::uint8_t> map = std::vector<std::uint8_t>(256, 0xEE);
    int used = 0;
    void run(const std::vector<std::array<std::uint8_t, 3>>& colours, int reserved, int size)
    {
        // Greys in steps of 16, cut to a byte: slot 13 is 208 and slot 15 is 240, but slot 16
        // wraps to 0. Only the first 16 slots therefore differ, which is enough because the tests
        // reserve at most 16.
        std::uint8_t device[256][3];
        for (int i = 0; i < 256; ++i)
            device[i][0] = device[i][1] = device[i][2] = static_cast<std::uint8_t>(i * 16);
        // The byte vectors are viewed as rows of three, which relies on std::array of three bytes
        // having no padding.
        used = fitColours(reinterpret_cast<const std::uint8_t(*)[3]>(colours.data()),
                          static_cast<int>(colours.size()),
                          device,
                          reserved,
                          size,
                          reinterpret_cast<std::uint8_t(*)[3]>(fitted.data()),
                          map.data());
    }
};

TEST(DisplayPalette, RequestedEntries)
{
    // The requests are shared by the whole process, so the test forgets them first and again at
    // its end.
    paletteRequestsForget();
    EXPECT_EQ(paletteRequestedCount(), 0);
    EXPECT_EQ(paletteSetEntry(5, 1, 2, 3), 5);
    EXPECT_EQ(paletteSetEntry(300, 9, 9, 9), 300);
    EXPECT_EQ(paletteSetEntry(-1, 9, 9, 9), -1);
    // The count is the highest requested index plus one, so entry 5 gives 6. The calls with 300
    // and -1 hand their index back but leave the count alone.
    EXPECT_EQ(paletteRequestedCount(), 6) << "an index outside 0..255 leaves the highest as it was";
    paletteSetEntry(2, 4, 5, 6);
    EXPECT_EQ(paletteRequestedCount(), 6);
    paletteRequestsForget();
    paletteSetEntry(1, 0, 0, 0);
    EXPECT_EQ(paletteRequestedCount(), 2);
    paletteRequestsForget();
}

TEST(DisplayPalette, FewColoursAreKeptAfterTheReservedEntries)
{
    std::vector<std::array<std::uint8_t, 3>> colours;
    for (int i = 0; i < 20; ++i)
        colours.push_back({static_cast<std::uint8_t>(i * 12), 7, 9});
    Fit f;
    f.run(colours, 16, 256);
    // 16 reserved entries and 20 colours make 36. Colour i lands at 16 + i in input order, with no
    // merging.
    EXPECT_EQ(f.used, 36);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(f.map[i], 16 + i);
        EXPECT_EQ(f.fitted[3 * (16 + i)], i * 12);
    }
    EXPECT_EQ(f.fitted[3 * 15], 15 * 16) << "the reserved entries come first";
}

TEST(DisplayPalette, TooManyColoursMergeIntoTheirNearestEarlier)
{
    // The sequence a uniform_int_distribution draws may differ between standard libraries even
    // with a fixed seed, so the expected result is computed below from the drawn colours and not
    // written down.
    std::mt19937 random(77);
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<std::array<std::uint8_t, 3>> colours;
    for (int i = 0; i < 250; ++i)
        colours.push_back({static_cast<std::uint8_t>(byte(random)),
                           static_cast<std::uint8_t>(byte(random)),
                           static_cast<std::uint8_t>(byte(random))});
    colours[120] = colours[33];  // an exact repeat goes first
    Fit f;
    f.run(colours, 16, 256);
    // 256 slots less 16 reserved leave 240 for 250 colours, so exactly ten have to be merged.
    EXPECT_EQ(f.used, 256);
    // The test's own search: each colour's nearest earlier one (the highest
    // index on ties), then the ten smallest distances (the highest index on
    // ties) removed one by one.
    auto dist = [&](int a, int b) {
        int s = 0;
        for (int k = 0; k < 3; ++k)
            s += (colours[a][k] - colours[b][k]) * (colours[a][k] - colours[b][k]);
        return s;
    };
    // Colour 0 has no earlier colour, so its nearest stays -1 and the removal loop stops at 1
    // without considering it. Both searches run downwards with a strict comparison, which is what
    // gives ties to the highest index.
    std::vector<int> nearest(250, -1), d(250, 0);
    for (int i = 1; i < 250; ++i)
        for (int j = i - 1; j >= 0; --j)
            if (nearest[i] < 0 || dist(i, j) < d[i])
                nearest[i] = j, d[i] = dist(i, j);
    std::vector<bool> removed(250, false);
    for (int m = 0; m < 10; ++m) {
        int pick = -1;
        for (int i = 249; i >= 1; --i)
            if (!removed[i] && (pick < 0 || d[i] < d[pick]))
                pick = i;
        removed[pick] = true;
    }
    EXPECT_TRUE(removed[120]);
    // The kept colours take the slots after the reserved ones in input order, so the numbering
    // runs from 16 up to 255.
    int next = 16;
    std::vector<int> want(250);
    for (int i = 0; i < 250; ++i)
        if (!removed[i])
            want[i] = next++;
    for (int i = 0; i < 250; ++i) {
        // A removed colour's nearest may itself have been removed, so the chain is followed until
        // a kept colour. The index falls at each step, and colour 0 is always kept, so the walk
        // ends.
        int j = i;
        while (removed[j])
            j = nearest[j];
        EXPECT_EQ(f.map[i], want[j]) << i;
        // Its pixels show the kept colour.
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(f.fitted[3 * f.map[i] + k], colours[j][k]);
    }
}

TEST(DisplayPalette, ASmallDevicePaletteMapsWhatDoesNotFitToAReservedEntry)
{
    std::vector<std::array<std::uint8_t, 3>> colours = {{205, 205, 205}, {10, 10, 10}, {100, 100, 100}};
    Fit f;
    f.run(colours, 16, 16);
    EXPECT_EQ(f.used, 16);
    // Nothing fits: colour 0 stays and shows the nearest reserved grey (208
    // at 13), the other two are merged into earlier colours.
    EXPECT_EQ(f.map[0], 13);
    for (int i = 0; i < 3; ++i)
        EXPECT_LT(f.map[i], 16);
    // With 4 reserved of 5 slots a single one is free, and colour 0 takes it at index 4.
    Fit g;
    g.run(colours, 4, 5);
    EXPECT_EQ(g.used, 5);
    EXPECT_EQ(g.map[0], 4);
}

TEST(DisplayPalette, NearestIndexedColour)
{
    // The host table may hold black more than once; the lowest such index is the expected answer.
    int firstBlack = -1;
    for (int i = 0; i < 256 && firstBlack < 0; ++i)
        if (tciPalette[i][0] == 0 && tciPalette[i][1] == 0 && tciPalette[i][2] == 0)
            firstBlack = i;
    ASSERT_GE(firstBlack, 0);
    PaletteColourRecord black{{0, 0, 0}, -1};
    paletteNearestIndex(&black);
    EXPECT_EQ(black.index, firstBlack);
    // A NaN makes comparisons false and the square of 1e300 overflows to infinity, so no distance
    // here is usable. The test asks only that the result is still an index within the table.
    PaletteColourRecord odd{{std::nan(""), 1e300, -1e300}, -1};
    paletteNearestIndex(&odd);
    EXPECT_GE(odd.index, 0);
    EXPECT_LE(odd.index, 255);
}

}  // namespace
