// Material records in memory: defaults, setters, copies, procedural
// parameter blocks and their byte layouts, flat colours, and entries with
// the index rules.
#include <bit>
#include <cstring>
#include <functional>
#include <vector>

#include "drawingdata/attachment.h"
#include "drawingdata/material.h"
#include "drawingdata/materialentry.h"
#include "drawingdata/procparams.h"
#include "drawingfixture.h"
#include "shell/memory.h"
#include "ui/materials/mapcoords.h"

namespace {

// Each test gets a record of its own that already carries the defaults. A test may release it
// early: the release sets the pointer to null, and TearDown then runs its own release on that null
// pointer.
class MaterialRecords : public DrawingFixture {
protected:
    void SetUp() override
    {
        // The base is set up first and taken down last, so the record lives wholly within the base
        // fixture's set-up.
        DrawingFixture::SetUp();
        record = materialSetDefaults(materialRecordNew());
    }
    void TearDown() override
    {
        materialRecordRelease(&record);
        DrawingFixture::TearDown();
    }
    MaterialRecord* record = nullptr;
};

// Little-endian bytes of a double and of a 32-bit integer, made without
// the code under test.
std::vector<unsigned char> leDouble(double v)
{
    // The shifts work on the bit pattern and take the lowest byte first, so the result does not
    // depend on the byte order of the machine. 1.0 is 0x3FF0000000000000 and gives six zero bytes,
    // then F0 and 3F.
    const auto bits = std::bit_cast<std::uint64_t>(v);
    std::vector<unsigned char> b;
    for (int i = 0; i < 8; ++i)
        b.push_back(static_cast<unsigned char>((bits >> (8 * i)) & 0xFF));
    return b;
}

std::vector<unsigned char> leInt(std::int32_t v)
{
    // The value goes through the unsigned type so that a negative number shifts as plain bits.
    // Each cast keeps the low byte: 0x01020304 gives 04 03 02 01.
    const auto u = static_cast<std::uint32_t>(v);
    return {static_cast<unsigned char>(u),
            static_cast<unsigned char>(u >> 8),
            static_cast<unsigned char>(u >> 16),
            static_cast<unsigned char>(u >> 24)};
}

// Compares only as many bytes as are wanted, starting at the offset, so gaps between fields go
// unchecked unless a call names them. The caller keeps offset plus length inside the block. A
// failure reports the offset from the start of the block, which can be looked up in the layout
// directly.
void expectBytes(const unsigned char* block, int at, const std::vector<unsigned char>& want)
{
    for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(block[at + i], want[i]) << "byte " << at + i;
}

TEST_F(MaterialRecords, DefaultsAreThePartsTable)
{
    EXPECT_STREQ(record->version, "2");
    // Compared whole rather than bit by bit, so a further flag set by default would fail here too.
    EXPECT_EQ(record->flags, 0x3F);
    EXPECT_EQ(record->options.flags, lockAmbient | lockSpecular);
    // Unset colours are what let the entity's colour stand in later; FlatColoursOfEachKind depends
    // on this.
    for (const ColourLayer* layer : {&record->ambient, &record->diffuse, &record->specular})
        EXPECT_TRUE(isColorUnset(layer->colour));
    EXPECT_FLOAT_EQ(record->ambient.value, 0.7f);
    EXPECT_FLOAT_EQ(record->diffuse.value, 1.0f);
    EXPECT_FLOAT_EQ(record->specular.value, 0.2f);
    EXPECT_EQ(record->opacity.value.kind, channelKindValue);
    EXPECT_FLOAT_EQ(record->opacity.value.valueLayer.value, 1.0f);
    EXPECT_FLOAT_EQ(record->opacity.value.valueLayer.factor, 1.0f);
    EXPECT_FLOAT_EQ(record->opacity.values[0], 1.0f);
    EXPECT_FLOAT_EQ(record->opacity.values[1], 0.0f);
    EXPECT_FLOAT_EQ(record->general.value, 1.0f);
    EXPECT_FLOAT_EQ(materialShininess(record), 0.5);
    EXPECT_FLOAT_EQ(record->bump.blend1, 1.0f);
    EXPECT_FLOAT_EQ(record->bump.amount, 0.0f);
    EXPECT_FLOAT_EQ(record->extraColour.layer.value, 1.0f);
    EXPECT_FLOAT_EQ(record->extraColour.layer.colour[0], 0.0f);
    EXPECT_EQ(record->reflection.value.kind, channelKindValue);
    EXPECT_FLOAT_EQ(record->reflection.value.valueLayer.factor, 1.0f);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_FLOAT_EQ(record->reflection.matrix[r][c], r == c ? 1.0f : 0.0f);
    // Mode 0 and the value 1.0 belong together: setting 1.0 again in the next test leaves both the
    // mode and the channel flag off.
    EXPECT_EQ(record->refraction.mode, 0);
    EXPECT_FLOAT_EQ(materialRefractionValue(record), 1.0);
    EXPECT_EQ(record->options.wordA, 3);
    EXPECT_EQ(record->options.quad[0], 2);
    EXPECT_EQ(record->options.wordD, 2);
    // The same eight numbers, in this order, close the stored form of a default record, so a
    // change here also changes the expected items in materialxdata_test.cpp.
    const float extras[8] = {8030.0f, 190.3f, 0.305f, 228.0f, 545.0f, 14.0f, 17.4f, 0.456f};
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(record->extraValues[i], extras[i]);
    EXPECT_EQ(materialProcKind(record), procStandard);
    // The opacity value and factor of 1.0 checked above read back as a transparency of 0.0: the
    // getter answers on the opposite scale to the stored channel.
    EXPECT_DOUBLE_EQ(materialTransparency(record), 0.0);
}

TEST_F(MaterialRecords, SettersSetTheirChannelsAndFlags)
{
    // The three calls build on each other. 1.0 leaves the channel off, 1.5 turns on both flag and
    // mode, and 0.0 is ignored, which shows only because 1.5 is still there to be kept.
    materialSetRefraction(record, 1.0f);
    EXPECT_EQ(record->flags & channelRefraction, 0);
    EXPECT_EQ(record->refraction.mode, 0);
    materialSetRefraction(record, 1.5f);
    EXPECT_NE(record->flags & channelRefraction, 0);
    EXPECT_EQ(record->refraction.mode, refractionModeOn);
    EXPECT_FLOAT_EQ(materialRefractionValue(record), 1.5);
    materialSetRefraction(record, 0.0f);  // changes nothing
    EXPECT_EQ(record->refraction.mode, refractionModeOn);
    EXPECT_FLOAT_EQ(materialRefractionValue(record), 1.5);

    const float red[3] = {1.0f, 0.0f, 0.0f};
    // A negative value is raised to 0.0, while the colour is stored as given.
    materialSetAmbient(record, red, -0.5f);
    EXPECT_FLOAT_EQ(record->ambient.value, 0.0f);
    EXPECT_FLOAT_EQ(record->ambient.colour[0], 1.0f);

    // This setter takes the value before the record, the other way round from its neighbours.
    materialSetTransparency(0.25f, record);
    EXPECT_DOUBLE_EQ(materialTransparency(record), 0.25);

    materialSetDiffuseMap(record, "brick.tga", 0.75f);
    ASSERT_NE(record->diffuse.map1, nullptr);
    // The slot lies inside the map layer the setter made, so the pointer holds only while that
    // layer does.
    const MapSlot* slot = &record->diffuse.map1->main;
    EXPECT_STREQ(mapLayerBitmapName(slot), "brick.tga");
    EXPECT_EQ(slot->bitmap.modeA, 3);
    EXPECT_EQ(slot->bitmap.flags, mapFlagMirror);
    EXPECT_TRUE(mapLayerIsDecal(slot));
    EXPECT_TRUE(mapLayerMirrorFlag(slot));
    EXPECT_FALSE(mapLayerTileFlag(slot));
    EXPECT_DOUBLE_EQ(materialDiffuseBlend(record), 0.75);
    EXPECT_TRUE(materialHasBitmapMap(record, channelDiffuse));
    EXPECT_FALSE(materialHasBitmapMap(record, channelBump));

    // The opacity value is released first, so the setter has to work on an emptied channel and
    // still leave it as a value channel that carries a map.
    channelValueRelease(&record->opacity.value);
    materialSetOpacityMap(record, "holes.tga", 0.5f);
    EXPECT_EQ(record->opacity.value.kind, channelKindValue);
    EXPECT_DOUBLE_EQ(materialOpacityBlend(record), 0.5);
    EXPECT_TRUE(materialHasBitmapMap(record, channelOpacity));

    // The defaults lock both ambient and specular. Ambient is unlocked here; specular stays
    // locked, so the green given to diffuse has to show up in specular as well.
    materialLockAmbient(record, 0);
    EXPECT_EQ(record->options.flags & lockAmbient, 0);
    const float green[3] = {0.0f, 1.0f, 0.0f};
    materialSetDiffuse(record, green, 1.0f);
    materialLockSpecular(record, 1);
    EXPECT_FLOAT_EQ(record->specular.colour[1], 1.0f);
}

TEST_F(MaterialRecords, ScaleOfAZeroTileSizeIsOne)
{
    materialSetDiffuseMap(record, "a.tga", 1.0f);
    MapSlot* slot = &record->diffuse.map1->main;
    // Scale is the reciprocal of the tile size: 4.0 gives 1 / 4 = 0.25. A size of 0.0 has no
    // reciprocal and is read as 1.0. The offsets, 0.5 and 0.25, come through unchanged.
    layerElementSet(&slot->bitmap.u, 4.0f, 0.5f, 2);
    layerElementSet(&slot->bitmap.v, 0.0f, 0.25f, 2);
    double scale[2], offset[2];
    mapLayerScale(slot, scale);
    mapLayerOffset(slot, offset);
    EXPECT_DOUBLE_EQ(scale[0], 0.25);
    EXPECT_DOUBLE_EQ(scale[1], 1.0);
    EXPECT_DOUBLE_EQ(offset[0], 0.5);
    EXPECT_DOUBLE_EQ(offset[1], 0.25);
    // The setter alone leaves a slot that reads as a decal, as the test before shows; the
    // placements given above with a last argument of 2 end that.
    EXPECT_FALSE(mapLayerIsDecal(slot));
}

TEST_F(MaterialRecords, KindIndexUpperCasesInPlace)
{
    // A word that names no kind gets 4, one past wood, and is upper-cased all the same; the empty
    // word is treated alike. Only a null pointer gives -1.
    struct Case {
        const char* word;
        int index;
        const char* after;
    } cases[] = {{"wood", 3, "WOOD"},
                 {"STANDARD", 0, "STANDARD"},
                 {"Granite", 1, "GRANITE"},
                 {"marble", 2, "MARBLE"},
                 {"glass", 4, "GLASS"},
                 {"", 4, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        // The function writes into its argument, so a literal cannot be passed and each word is
        // copied first. The longest, STANDARD, needs 9 of the 40 bytes with its terminator.
        char word[40];
        std::strcpy(word, c.word);
        EXPECT_EQ(materialKindIndex(word), c.index);
        EXPECT_STREQ(word, c.after);
    }
    EXPECT_EQ(materialKindIndex(nullptr), -1);
}

TEST_F(MaterialRecords, AProceduralGetterMakesTheKind)
{
    // The parameters start as zeros, so the turbulence of 3 checked below can only come from the
    // getter.
    MarbleParams marble{};
    // Despite its name the getter changes the record: on a standard one it makes the marble block,
    // drops the diffuse value to 0.0 and raises the first blend to 1.0, so that the map replaces
    // the plain colour.
    ASSERT_TRUE(materialMarbleParams(record, &marble));
    EXPECT_EQ(materialProcKind(record), procMarble);
    EXPECT_FLOAT_EQ(record->diffuse.value, 0.0f);
    EXPECT_FLOAT_EQ(record->diffuse.blend1, 1.0f);
    EXPECT_EQ(marble.turbulence, 3);
    EXPECT_EQ(isSolidMaterial(record), 1);

    // Granite is looked for before wood.
    MapSlot* slot = &record->diffuse.map1->main;
    // The chain puts wood ahead of granite and joins a slot that already holds marble. The answer
    // is still granite, so the search goes by kind and not by place in the list.
    ProcExtEntry* wood = procExtEntryNew("WOOD", woodBlockSize, procDefaultBlock(procWood));
    wood->next = procExtEntryNew("GRANITE", graniteBlockSize, procDefaultBlock(procGranite));
    procExtListAdd(slot, builtinTextureClass, wood);
    EXPECT_EQ(materialProcKind(record), procGranite);
}

TEST_F(MaterialRecords, ParameterBlocksAreLittleEndianAtTheirOffsets)
{
    // The granite layout adds up as four colours of 32 bytes (0 to 127), four amounts (128 to
    // 159), sharpness at 160, three scales (168 to 191), the seed at 192 and four filler bytes,
    // 200 in all.
    unsigned char g[graniteBlockSize];
    GraniteParams gp = graniteDefaults();
    // Four different bytes, so a swapped order cannot pass unnoticed.
    gp.seed = 0x01020304;
    graniteEncode(gp, g);
    expectBytes(g, 0, leDouble(1.0));
    expectBytes(g, 32, leDouble(0.5));    // colour 2
    expectBytes(g, 128, leDouble(1.0));   // amounts
    expectBytes(g, 160, leDouble(1.0));   // sharpness
    expectBytes(g, 168, leDouble(0.16));  // scale
    expectBytes(g, 184, leDouble(0.16));
    expectBytes(g, 192, leInt(0x01020304));  // seed
    // The filler after the seed must be written as zeros; the array starts uninitialised, so bytes
    // the encoder skipped could hold anything.
    expectBytes(g, 196, {0, 0, 0, 0});

    unsigned char m[marbleBlockSize];
    marbleEncode(marbleDefaults(), m);
    // The vein is the second colour, from 32, and alpha is its fourth double: 32 + 3 * 8 = 56. The
    // 4-byte turbulence at 64 is followed by a gap of 4, which brings sharpness to a multiple of 8
    // at 72.
    expectBytes(m, 32 + 24, leDouble(1.0));  // vein alpha
    expectBytes(m, 64, leInt(3));            // turbulence
    expectBytes(m, 72, leDouble(1.0));       // sharpness
    expectBytes(m, 80, leDouble(0.16));      // scale
    expectBytes(m, 104, leInt(1));           // seed

    unsigned char w[woodBlockSize];
    WoodParams wp = woodDefaults();
    // A negative number also checks the sign bit, which sits in the last of the eight bytes.
    wp.centre[2] = -2.5;
    wp.grain = 7;
    woodEncode(wp, w);
    expectBytes(w, 0, leDouble(0.6));
    expectBytes(w, 32, leDouble(0.3));
    expectBytes(w, 64, leDouble(0.5));    // ratio
    expectBytes(w, 72, leDouble(6.0));    // density
    expectBytes(w, 80, leDouble(0.4));    // width
    expectBytes(w, 88, leDouble(0.2));    // shape
    expectBytes(w, 112, leDouble(-2.5));  // centre z
    expectBytes(w, 120, leDouble(0.16));  // scale
    // The two integers sit side by side at 144 and 148 and end the layout at 152, so wood needs no
    // filler.
    expectBytes(w, 144, leInt(7));        // grain
    expectBytes(w, 148, leInt(1));        // seed
}

TEST_F(MaterialRecords, AShortBlockReadsAsItsBytesThenTheDefaults)
{
    unsigned char bytes[graniteBlockSize];
    GraniteParams p = graniteDefaults();
    // One value is changed on each side of the cut: the first colour at 0 must come from the
    // bytes, the sharpness at 160 from the defaults.
    p.colours[0][0] = 0.25;
    p.sharpness = 9.0;  // at 160: beyond the short block
    graniteEncode(p, bytes);
    // A length of 100 also ends inside the double at 96 to 103, so the decoder has to cope with a
    // cut that does not fall between fields.
    const GraniteParams shortRead = graniteDecode(bytes, 100);
    EXPECT_DOUBLE_EQ(shortRead.colours[0][0], 0.25);
    EXPECT_DOUBLE_EQ(shortRead.sharpness, 1.0);
    EXPECT_EQ(shortRead.seed, 1);
    // No bytes at all is a valid input and yields the defaults.
    EXPECT_DOUBLE_EQ(graniteDecode(nullptr, 0).scale[2], 0.16);

    // Written into a record whose block is short, the block grows to the
    // layout; a longer block keeps its further bytes.
    ProcExtEntry* e = materialProcBlock(record, procWood);
    // Size and block are changed together, because the size is what tells a reader how many bytes
    // the block holds. The entry itself is kept in e across both setter calls, so the setter must
    // resize it in place.
    rendFreeNull(&e->block);
    e->size = 10;
    e->block = static_cast<unsigned char*>(zeroAlloc(10));
    materialSetWoodParams(record, woodDefaults());
    EXPECT_EQ(e->size, woodBlockSize);
    EXPECT_DOUBLE_EQ(woodDecode(e->block, e->size).density, 6.0);

    rendFreeNull(&e->block);
    e->size = woodBlockSize + 4;
    e->block = static_cast<unsigned char*>(zeroAlloc(woodBlockSize + 4));
    // The marker is the last byte, at 152 + 3 = 155, beyond what the wood layout covers. A setter
    // that replaced the block with one of 152 bytes would lose it.
    e->block[woodBlockSize + 3] = 0xAB;
    materialSetWoodParams(record, woodDefaults());
    EXPECT_EQ(e->size, woodBlockSize + 4);
    EXPECT_EQ(e->block[woodBlockSize + 3], 0xAB);
}

TEST_F(MaterialRecords, CopiesShareNothing)
{
    // Every kind of owned part is filled in below: texts, a map layer, a second slot, bitmap
    // information and extension entries. A part left empty would pass even if the copy shared it.
    strReplace(&record->name, "Brass");
    strReplace(&record->note, "a note");
    // This field is deliberately not carried over, so the copy must show 0. The unstored word of
    // the bitmap information follows the same rule.
    record->reserved = 77;
    materialSetDiffuseMap(record, "brick.tga", 1.0f);
    MapSlot* main = &record->diffuse.map1->main;
    main->bitmap.info = static_cast<BitmapInfo*>(zeroAlloc(sizeof(BitmapInfo)));
    main->bitmap.info->word1 = 5;
    main->bitmap.info->unstored = 99;
    main->bitmap.extensions = procExtEntryNew("KIND", 3, "abc");
    // Zeroed memory gives mapLayerSet an empty slot to fill, with no old pointers in it.
    record->diffuse.map1->second = static_cast<MapSlot*>(zeroAlloc(sizeof(MapSlot)));
    mapLayerSet(record->diffuse.map1->second, "mask.tga", 0, 1, 0);
    record->options.extensions = procExtEntryNew("OPT", 2, "xy");
    record->extraValues[3] = 1.5f;

    MaterialRecord* copy = materialRecordDup(record);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->reserved, 0);
    // Each part is checked twice, once for a different address and once for equal content. Either
    // check alone would accept a shared part or an empty one.
    EXPECT_NE(copy->name, record->name);
    EXPECT_STREQ(copy->name, "Brass");
    EXPECT_NE(copy->note, record->note);
    ASSERT_NE(copy->diffuse.map1, nullptr);
    EXPECT_NE(copy->diffuse.map1, record->diffuse.map1);
    const MapSlot* c = &copy->diffuse.map1->main;
    EXPECT_NE(c->bitmap.fileName, main->bitmap.fileName);
    ASSERT_NE(c->bitmap.info, nullptr);
    EXPECT_NE(c->bitmap.info, main->bitmap.info);
    EXPECT_EQ(c->bitmap.info->word1, 5);
    EXPECT_EQ(c->bitmap.info->unstored, 0);
    ASSERT_NE(c->bitmap.extensions, nullptr);
    EXPECT_NE(c->bitmap.extensions->block, main->bitmap.extensions->block);
    EXPECT_EQ(std::memcmp(c->bitmap.extensions->block, "abc", 3), 0);
    ASSERT_NE(copy->diffuse.map1->second, nullptr);
    EXPECT_NE(copy->diffuse.map1->second, record->diffuse.map1->second);
    EXPECT_STREQ(mapLayerBitmapName(copy->diffuse.map1->second), "mask.tga");
    ASSERT_NE(copy->options.extensions, nullptr);
    EXPECT_NE(copy->options.extensions, record->options.extensions);
    EXPECT_FLOAT_EQ(copy->extraValues[3], 1.5f);

    // Releasing the original leaves the copy whole.
    materialRecordRelease(&record);
    EXPECT_EQ(record, nullptr);
    // Had any file name been shared, it would have gone with the original. The local pointer main
    // refers to released memory from here on.
    EXPECT_STREQ(mapLayerBitmapName(&copy->diffuse.map1->main), "brick.tga");
    materialRecordRelease(&copy);
    // Copying nothing gives nothing, without an error.
    EXPECT_EQ(materialRecordDup(nullptr), nullptr);
}

TEST_F(MaterialRecords, ColourOfALayer)
{
    const float unset[3] = {-1, -1, -1};
    const float orange[3] = {1.0f, 0.5f, 0.0f};
    // A set colour is multiplied by the value: orange at 0.5 gives 0.5, 0.25, 0. An unset one uses
    // the fallback, 0.5 * (0.2, 0.4, 0.6) = (0.1, 0.2, 0.3). If even one fallback component is
    // negative, the fixed colour 0.13, 0.7, 0.1 replaces all three. Results are held to 0 to 1, so
    // orange at 3.0 gives 1, 1, 0 and not 3, 1.5, 0.
    struct Case {
        const float* colour;
        double value;
        double fallback[3];
        double want[3];
        bool used;
    } cases[] = {
        {orange, 0.5, {-1, -1, -1}, {0.5, 0.25, 0.0}, false},
        {unset, 1.0, {-1, -1, -1}, {0.13, 0.7, 0.1}, true},
        {unset, 1.0, {0.2, -1, 0.5}, {0.13, 0.7, 0.1}, true},
        {unset, 0.5, {0.2, 0.4, 0.6}, {0.1, 0.2, 0.3}, true},
        {orange, 3.0, {0, 0, 0}, {1.0, 1.0, 0.0}, false},
        {orange, -1.0, {0, 0, 0}, {0.0, 0.0, 0.0}, false},
    };
    for (const Case& c : cases) {
        double out[3];
        // Zeroed for each case, so a bit set by an earlier one cannot carry over.
        std::int32_t usage[4] = {};
        materialColorResolve(out, c.colour, c.value, c.fallback, usage);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(out[i], c.want[i], 1e-7);
        // The low bit of the fourth word is set when the layer had no colour of its own, whichever
        // fallback was then taken.
        EXPECT_EQ(usage[3] & 1, c.used ? 1 : 0);
    }
}

TEST_F(MaterialRecords, FlatColoursOfEachKind)
{
    // The ten floats are ambient (0 to 2), diffuse (3 to 5), specular (6 to 8) and shininess (9).
    float out[10];
    EXPECT_EQ(materialBasicColors(nullptr, 0, 0, 0, out), -1);

    // Standard: the entity's colour stands in for the unset colours.
    ASSERT_EQ(materialBasicColors(record, 0.2, 0.4, 0.8, out), 0);
    // One component of each colour is checked, each time a different one: red in ambient, green in
    // diffuse, blue in specular. A mix-up of channels or of components would show.
    EXPECT_FLOAT_EQ(out[0], 0.7f * 0.2f);
    EXPECT_FLOAT_EQ(out[4], 0.4f);
    EXPECT_FLOAT_EQ(out[8], 0.2f * 0.8f);
    EXPECT_FLOAT_EQ(out[9], 0.5f);

    GraniteParams g = graniteDefaults();
    g.colours[0][0] = 0.9;
    g.colours[0][1] = 0.3;
    g.colours[0][2] = 0.1;
    // With only the first amount left, the mix is the first colour itself. The entity's colour is
    // passed as black, so it cannot be the source of these numbers.
    g.amounts[1] = g.amounts[2] = g.amounts[3] = 0.0;
    materialSetGraniteParams(record, g);
    ASSERT_EQ(materialBasicColors(record, 0, 0, 0, out), 0);
    EXPECT_FLOAT_EQ(out[3], 0.9f);
    EXPECT_FLOAT_EQ(out[4], 0.3f);
    EXPECT_FLOAT_EQ(out[5], 0.1f);
    // With every amount at zero there is nothing to weigh the colours by; the result has to be 0.0
    // and not a failed division.
    g.amounts[0] = 0.0;
    materialSetGraniteParams(record, g);
    ASSERT_EQ(materialBasicColors(record, 0, 0, 0, out), 0);
    EXPECT_FLOAT_EQ(out[3], 0.0f);

    MaterialRecord* marble = materialSetDefaults(materialRecordNew());
    MarbleParams m = marbleDefaults();
    // The flat colour is the mean of stone and vein: (0.8 + 0.2) / 2 = 0.5.
    m.stone[0] = 0.8;
    m.vein[0] = 0.2;
    materialSetMarbleParams(marble, m);
    ASSERT_EQ(materialBasicColors(marble, 0, 0, 0, out), 0);
    EXPECT_FLOAT_EQ(out[3], 0.5f);
    EXPECT_FLOAT_EQ(out[4], 0.5f);  // (1 + 0) / 2
    materialRecordRelease(&marble);

    MaterialRecord* wood = materialSetDefaults(materialRecordNew());
    WoodParams w = woodDefaults();
    // The ratio weighs the first colour and the rest goes to the second: 0.25 * 0.6 + 0.75 * 0.3 =
    // 0.375.
    w.ratio = 0.25;
    materialSetWoodParams(wood, w);
    ASSERT_EQ(materialBasicColors(wood, 0, 0, 0, out), 0);
    EXPECT_FLOAT_EQ(out[3], float(0.75 * 0.3 + 0.25 * 0.6));
    materialRecordRelease(&wood);
}

TEST_F(MaterialRecords, APartOfAKindTheModuleDoesNotMakeEndsTheCall)
{
    materialSetDiffuseMap(record, "a.tga", 1.0f);
    MapSlot* slot = &record->diffuse.map1->main;
    ChannelValue* opacity = &record->opacity.value;
    // Each case sets a kind the module does not handle, runs one operation on it, and names the
    // message and code expected. The last function puts the kind back.
    struct Case {
        const char* what;
        std::function<void()> spoil;
        std::function<void()> run;
        const char* message;
        const char* code;
        std::function<void()> mend;
    } cases[] = {
        {"slot released",
         [&] { slot->kind = 5; },
         [&] { mapSlotRelease(slot); },
         "map of kind 5 cannot be released",
         "1010",
         [&] { slot->kind = mapSlotBitmap; }},
        {"slot copied",
         [&] { slot->kind = 5; },
         [&] { mapLayerDup(record->diffuse.map1); },
         "map of kind 5 cannot be copied",
         "1011",
         [&] { slot->kind = mapSlotBitmap; }},
        {"channel released",
         [&] { opacity->kind = 2; },
         [&] { channelValueRelease(opacity); },
         "channel of kind 2 cannot be released",
         "1012",
         [&] { opacity->kind = channelKindValue; }},
        {"channel copied",
         [&] { opacity->kind = 2; },
         [&] {
             // The call ends inside the copy, so c is never given a value; the cast only keeps the
             // compiler quiet about an unused variable.
             MaterialRecord* c = materialRecordDup(record);
             (void)c;
         },
         "channel of kind 2 cannot be copied",
         "1013",
         [&] { opacity->kind = channelKindValue; }},
        {"channel set",
         [&] { opacity->kind = 4; },
         [&] { materialSetTransparency(0.5f, record); },
         "channel of kind 4 cannot be set",
         "1014",
         [&] { opacity->kind = channelKindValue; }},
        {"opacity map",
         [&] { opacity->kind = 2; },
         [&] { materialSetOpacityMap(record, "b.tga", 1.0f); },
         "opacity channel of kind 2 takes no map",
         "1015",
         [&] { opacity->kind = channelKindValue; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this the text of an earlier case could satisfy the checks below.
        transcript.clear();
        internalErrorReset();  // each shown as the first of a module's life
        c.spoil();
        // False means that the operation was ended by the error and did not return normally.
        EXPECT_FALSE(runProtected([&] { c.run(); }));
        EXPECT_TRUE(has(c.message)) << transcript;
        EXPECT_TRUE(has(std::string("internal error: ") + c.code)) << transcript;
        // All cases share one record, and TearDown releases it at the end. A kind left spoiled
        // would end those later calls as well.
        c.mend();
    }
}

class MaterialEntries : public DrawingFixture {};

TEST_F(MaterialEntries, EntryAndRecordCarryTheOlderValues)
{
    MaterialEntry* entry = materialEntryNewLast();
    // The record's values are floats.
    EXPECT_DOUBLE_EQ(entry->ka, double(0.7f));
    EXPECT_DOUBLE_EQ(entry->kd, 1.0);
    EXPECT_DOUBLE_EQ(entry->ks, double(0.2f));
    // Roughness is the reciprocal of shininess: 1 / 0.5 = 2.0.
    EXPECT_DOUBLE_EQ(entry->roughness, 2.0);

    // A shininess of 0 has no reciprocal; the entry gets a roughness of 0.0.
    materialSetShininess(entry->record, 0.0f);
    materialEntryFromRecord(entry->record, entry);
    EXPECT_DOUBLE_EQ(entry->roughness, 0.0);
    // In the other direction the result is capped at 1000: 0.0005 would give 2000, 0.001 just
    // reaches the cap, and 0.5 gives 2.
    EXPECT_DOUBLE_EQ(roughnessToShininess(0.0005), 1000.0);
    EXPECT_DOUBLE_EQ(roughnessToShininess(0.001), 1000.0);
    EXPECT_DOUBLE_EQ(roughnessToShininess(0.5), 2.0);

    materialEntrySetName(entry, "Steel");
    entry->colour[0] = 0.5;
    entry->colour[1] = 0.25;
    entry->colour[2] = 1.0;
    entry->roughness = 4.0;
    // This record is made without the defaults, so the version and flags checked below must come
    // from the conversion.
    MaterialRecord* r = materialRecordNew();
    materialRecordFromEntry(entry, r);
    EXPECT_STREQ(r->name, "Steel");
    EXPECT_STREQ(r->version, "2");
    // Exactly these four channels are marked, because an entry carries values for no others.
    EXPECT_EQ(r->flags, channelAmbient | channelDiffuse | channelSpecular | channelShininess);
    EXPECT_FLOAT_EQ(r->ambient.colour[1], 0.25f);
    EXPECT_FLOAT_EQ(r->specular.colour[2], 1.0f);
    EXPECT_FLOAT_EQ(r->shininess.value, 0.25f);
    entry->colour[1] = -1.0;  // one component from the entity: white ambient
    materialRecordFromEntry(entry, r);
    EXPECT_FLOAT_EQ(r->ambient.colour[0], 1.0f);
    // Diffuse keeps the negative component, which still marks it as unset; only ambient is
    // replaced by white.
    EXPECT_FLOAT_EQ(r->diffuse.colour[1], -1.0f);
    materialRecordRelease(&r);
}

TEST_F(MaterialEntries, IndexRules)
{
    ASSERT_EQ(prepare(), TV_NONE) << transcript;
    MaterialGlobals& g = materialGlobals();
    ASSERT_NE(g.global, nullptr);
    EXPECT_EQ(g.list, g.global);
    MaterialEntry* second = materialEntryNewLast();
    // Entries of the list count from 256 in list order, so the global one is 256 and the next 257.
    // Index 0 is a second way to reach the global entry. A number past the end, a negative one, or
    // a colour with no material bound gives null.
    EXPECT_EQ(materialEntryByIndex(-1), nullptr);
    EXPECT_EQ(materialEntryByIndex(0), g.global);
    EXPECT_EQ(materialEntryByIndex(256), g.global);
    EXPECT_EQ(materialEntryByIndex(257), second);
    EXPECT_EQ(materialEntryByIndex(258), nullptr);
    EXPECT_EQ(materialEntryByIndex(7), nullptr);
    // The way back is not symmetrical: the global entry answers 256 although 0 finds it too, and 0
    // is what the working entry answers.
    EXPECT_EQ(materialEntryIndex(g.global), 256);
    EXPECT_EQ(materialEntryIndex(second), 257);
    EXPECT_EQ(materialEntryIndex(g.working), 0);

    // A kept entry bound to colour 7 has the index 7, and 7 names it.
    materialEntrySetName(second, "Second");
    strReplace(&second->handle, "ABC");
    second->flags = entryKept;
    ASSERT_EQ(tciBindMaterialByName(7, "Second"), 1);
    EXPECT_EQ(materialEntryByIndex(7), second);
    // The bound colour now takes precedence over the place in the list, which gave 257 before.
    EXPECT_EQ(materialEntryIndex(second), 7);
}

}  // namespace
