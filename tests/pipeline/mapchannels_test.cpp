// The map channel that texture coordinates follow and its placement.
#include "pipeline/mapchannels.h"

#include <gtest/gtest.h>

#include "drawingdata/material.h"

namespace {

// Gives each test a fresh material with default settings, on which the tests place maps and then
// ask which channel is active, how it is placed and whether it carries the mirror flag. diffuse()
// follows map1 without a check, so the tests call it only after materialSetDiffuseMap.
class MaterialMaps : public ::testing::Test {
protected:
    void SetUp() override { m = materialSetDefaults(materialRecordNew()); }
    void TearDown() override { materialRecordRelease(&m); }
    BitmapSlot& diffuse() { return m->diffuse.map1->main.bitmap; }
    MaterialRecord* m = nullptr;
};

TEST_F(MaterialMaps, TheActiveMapIsTheFirstUntiledBitmap)
{
    int channel = -1;
    EXPECT_EQ(materialActiveMap(m, 0, &channel), 0);
    EXPECT_EQ(channel, -1) << "no bitmap leaves the channel";
    EXPECT_EQ(materialActiveMap(nullptr, 0, &channel), 0);

    materialSetOpacityMap(m, "mask.png", 1.0f);
    EXPECT_EQ(materialActiveMap(m, 0, &channel), 1);
    EXPECT_EQ(channel, channelOpacity);

    // Diffuse comes before opacity; a tiled map or one of U mode 3 is not
    // placed by the preview.
    materialSetDiffuseMap(m, "wood.png", 1.0f);
    struct Case {
        int flags, uMode, selector, active;
    };
    // Selectors 0 and 1 find the diffuse map, 2 and 3 do not; the tile flag or U mode 3 turns the
    // answer to 0 even for selector 0.
    const Case cases[] = {{0, 1, 0, 1}, {mapFlagTile, 1, 0, 0}, {0, 3, 0, 0}, {0, 1, 2, 0}, {0, 1, 3, 0}, {0, 1, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags * 100 + c.uMode * 10 + c.selector);
        diffuse().flags = c.flags;
        diffuse().u.mode = c.uMode;
        channel = 0;
        EXPECT_EQ(materialActiveMap(m, c.selector, &channel), c.active);
        // The channel is diffuse even where the answer is 0: an unsuitable diffuse map does not
        // pass the turn to the opacity map.
        if (c.selector < 2) {
            EXPECT_EQ(channel, channelDiffuse);
        }
    }
    // A channel that is off does not count.
    m->flags &= ~channelDiffuse;
    channel = 0;
    EXPECT_EQ(materialActiveMap(m, 0, &channel), 1);
    EXPECT_EQ(channel, channelOpacity);
}

TEST_F(MaterialMaps, TheAxisFlagAndThePlacement)
{
    // The nines show that the call writes all four values, zero offsets and unit scales, even when
    // it answers 0.
    float uo = 9, vo = 9, us = 9, vs = 9;
    EXPECT_EQ(materialMapPlacement(m, channelDiffuse, &uo, &vo, &us, &vs), 0);
    EXPECT_EQ(uo, 0.0f);
    EXPECT_EQ(vo, 0.0f);
    EXPECT_EQ(us, 1.0f);
    EXPECT_EQ(vs, 1.0f);
    materialSetDiffuseMap(m, "wood.png", 1.0f);
    // Scale comes before offset here, while materialMapPlacement hands back the offsets first.
    layerElementSet(&diffuse().u, 2.0f, 0.25f, 1);
    layerElementSet(&diffuse().v, 3.0f, 0.5f, 1);
    EXPECT_EQ(materialMapPlacement(m, channelDiffuse, &uo, &vo, &us, &vs), 1);
    EXPECT_EQ(uo, 0.25f);
    EXPECT_EQ(vo, 0.5f);
    EXPECT_EQ(us, 2.0f);
    EXPECT_EQ(vs, 3.0f);
    EXPECT_EQ(materialMapPlacement(m, channelBump, &uo, &vo, &us, &vs), 0);

    int channel = 0;
    diffuse().flags = mapFlagMirror;
    EXPECT_EQ(materialMapFlagged(m, &channel), 1);
    EXPECT_EQ(channel, channelDiffuse);
    diffuse().flags = mapFlagTile;
    EXPECT_EQ(materialMapFlagged(m, &channel), 0);
    // The channel is input too: 0 let the diffuse map be found, while opacity restricts the
    // question to a map this material lacks.
    channel = channelOpacity;
    diffuse().flags = mapFlagMirror;
    EXPECT_EQ(materialMapFlagged(m, &channel), 0) << "the channel asked for has no map";
}

}  // namespace
