// The stored form of material records: layouts item by item, round trips
// of records of every kind, and records written by older forms or damaged.
#include <functional>

#include "drawingdata/materialxdata.h"
#include "drawingdata/procparams.h"
#include "drawingfixture.h"
#include "materialcompare.h"
#include "shell/memory.h"
#include "shell/xdata.h"

namespace {

using materialcompare::Items;

// The fixture owns every record and list that its helpers hand out, and releases them after the
// test even when an assertion has ended it early. Tests that make a record themselves push it into
// the same vector.
class MaterialData : public DrawingFixture {
protected:
    void TearDown() override
    {
        // Taken by reference because the release needs the address of the stored pointer, which it
        // sets to null.
        for (MaterialRecord*& r : records)
            materialRecordRelease(&r);
        for (tvResbuf* l : lists)
            tvutRelRb(l);
        DrawingFixture::TearDown();
    }
    MaterialRecord* fresh()
    {
        records.push_back(materialSetDefaults(materialRecordNew()));
        // The pointer is returned by value, so it stays good when a later call makes the vector
        // move its storage.
        return records.back();
    }
    tvResbuf* written(const MaterialRecord* r)
    {
        // The list belongs to the fixture. A caller may read it but must not release it or hand it
        // to a StoredForm, which would release it a second time.
        lists.push_back(xdataWriteMaterial(r));
        return lists.back();
    }
    // Written, then read into a new (zero) record.
    MaterialRecord* roundTrip(const MaterialRecord* r, int* status)
    {
        // The target has no defaults, so a field that comes back with a value must have been read
        // from the items.
        records.push_back(materialRecordNew());
        *status = materialRead(written(r), records.back());
        return records.back();
    }
    std::vector<MaterialRecord*> records;
    std::vector<tvResbuf*> lists;
};

// A default record's items with the diffuse layer's first map, value and
// blend given.
Items materialItems(const char* name, const char* note, double diffuseValue, double blend1,
                    const std::function<void(Items&)>& diffuseMap)
{
    // The expected list is spelled out by hand, independently of the writer. Groups are open and
    // close pairs, and a part that is absent still takes its place as an empty group; leaving one
    // out would shift everything after it.
    Items i;
    i.app("LMV_MATERIAL").open().text(name).text("2").text(note).empty();
    i.open().i16(0x3F);
    i.colourLayer(-1, -1, -1, 0.7);
    // Diffuse is written out in full, unlike the ambient and specular layers around it, because
    // the caller's map items have to go into the middle of the layer.
    i.open().open().point(-1, -1, -1).close().real(diffuseValue).text("").real(0);
    // The callback must add exactly one group here: an empty one for no map, or the whole map
    // layer.
    diffuseMap(i);
    i.real(blend1).empty().real(0).close();
    i.colourLayer(-1, -1, -1, 0.2);
    i.open().i16(0).open().i16(1).valueLayer(1, 1).close().real(1).real(0).real(0).close();  // opacity
    // Two value layers follow each other: general with 1.0, then shininess with 0.5, each with a
    // factor of 1.
    i.valueLayer(1, 1).valueLayer(0.5, 1);
    i.open().i16(0).real(0).empty().real(1).empty().real(0).close();  // bump
    i.open().real(0).colourLayer(0, 0, 0, 1).close();                 // extra colour
    i.open().open().i16(1).valueLayer(0, 1).close().real(0).empty();  // reflection
    // The reflection matrix is stored as three points, one for each row, followed by the mode.
    i.point(1, 0, 0).point(0, 1, 0).point(0, 0, 1).i16(0).close();
    i.open().open().real(1).real(1).open().i16(1).valueLayer(1, 1).close().close();  // refraction
    i.i16(0).real(0).empty().close();
    i.empty();  // the record's extension list
    i.close();
    // The option flags take a 32-bit item while the words after them are 16-bit: flags 3 for the
    // two locks, then the words, the quad group with its value, and an empty extension list.
    i.open().i32(3).i16(3).i16(0).open().i16(2).i16(0).i16(0).real(0).close().i16(0).i16(2).empty().close();
    i.open();
    // The extra values stand in a group of their own without a count, so their order alone tells
    // them apart.
    for (double v : {8030.0, 190.3, 0.305, 228.0, 545.0, 14.0, 17.4, 0.456})
        i.real(v);
    i.close().close();
    return i;
}

TEST_F(MaterialData, DefaultRecordItemByItem)
{
    MaterialRecord* r = fresh();
    strReplace(&r->name, "Plain");
    strReplace(&r->note, "a note");
    tvResbuf* list = written(r);
    ASSERT_NE(list, nullptr);
    // The list starts with a head item ahead of the application name, so the name is not the first
    // thing found.
    EXPECT_EQ(list->code, TVG_XDATA);
    materialcompare::expectItems(list, materialItems("Plain", "a note", 1.0, 0.0, [](Items& i) { i.empty(); }));
}

TEST_F(MaterialData, BitmapMappedRecordItemByItem)
{
    MaterialRecord* r = fresh();
    materialSetDiffuseMap(r, "brick.tga", 0.75f);
    // The groups nest as layer, slot and bitmap. Inside the bitmap come the file, then the
    // placement: size, offset and mode for u and for v, the rotation, and the flags, where 2 is
    // the mirror flag the setter gives.
    const auto map = [](Items& i) {
        i.open();  // the map layer
        i.open().i16(1);
        i.open().open().text("brick.tga").empty().i16(3).i16(0).empty().close();
        i.open().open().real(1).real(0).i16(1).close().open().real(1).real(0).i16(1).close().real(0).i16(2).close();
        i.close();  // the bitmap group
        i.close();  // the slot
        i.empty();  // no second slot
        i.close();
    };
    // The blend of 0.75 is stored after the map and not within it, so it is passed to the outer
    // list.
    materialcompare::expectItems(written(r), materialItems("", "", 1.0, 0.75, map));
}

TEST_F(MaterialData, GraniteRecordItemByItem)
{
    MaterialRecord* r = fresh();
    GraniteParams g{};
    // Asking for the parameters is enough to make the block with its default values; nothing else
    // needs setting before the record is written.
    ASSERT_TRUE(materialGraniteParams(r, &g));
    // A list of one granite entry: "{" "{" "}" "GRANITE" 200 127 73 "}".
    const auto map = [](Items& i) {
        i.open().open().i16(2).open().text("VXR_MATERIAL");
        i.open().empty().text("GRANITE").i16(200).chunk(127).chunk(73).close();
        i.close().close().empty().close();
    };
    // The diffuse value of 0.0 and the blend of 1.0 are side effects of making the block, and they
    // are stored like any other value.
    materialcompare::expectItems(written(r), materialItems("", "", 0.0, 1.0, map));
}

TEST_F(MaterialData, BlocksAreCutInto127ByteChunks)
{
    // A chunk shorter than 127 ends the block, so a size that divides evenly needs an empty chunk
    // at the end: 254 gives 127, 127, 0. A size of 0 is a single empty chunk.
    struct Case {
        int size;
        std::vector<int> chunks;
    } cases[] = {{254, {127, 127, 0}}, {200, {127, 73}}, {127, {127, 0}}, {0, {0}}, {5, {5}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        MaterialRecord* r = fresh();
        std::vector<unsigned char> bytes(static_cast<std::size_t>(c.size));
        // Neighbouring bytes differ and the two chunks start differently (byte 0 is 1, byte 127 is
        // 890 mod 256 = 122), so chunks joined in the wrong order or place would show.
        for (std::size_t k = 0; k < bytes.size(); ++k)
            bytes[k] = static_cast<unsigned char>(k * 7 + 1);
        r->extensions = procExtEntryNew("RAW", c.size, bytes.data());
        tvResbuf* list = written(r);
        // A default record has no binary items of its own, so all those found here belong to the
        // added block.
        std::vector<int> got;
        for (const tvResbuf* item = list; item != nullptr; item = item->next)
            if (item->code == TVG_XD_BINARY)
                got.push_back(item->value.binary.length);
        EXPECT_EQ(got, c.chunks);
        int status = 0;
        MaterialRecord* back = roundTrip(r, &status);
        EXPECT_EQ(status, 1);
        ASSERT_NE(back->extensions, nullptr);
        EXPECT_EQ(back->extensions->size, c.size);
        // An empty vector may give a null pointer, which memcmp must not be handed even for a
        // length of 0.
        if (c.size > 0) {
            EXPECT_EQ(std::memcmp(back->extensions->block, bytes.data(), bytes.size()), 0);
        }
    }
}

// A procedural kind's block is stored under its name with its size: 200
// bytes for granite, 112 for marble, 152 for wood, in chunks of 127.
TEST_F(MaterialData, ProceduralBlocksAreStoredWithTheirSizes)
{
    struct Case {
        const char* kind;
        int proc;
        int size;
        std::vector<int> chunks;
    } cases[] = {
        {"GRANITE", procGranite, 200, {127, 73}},
        {"MARBLE", procMarble, 112, {112}},
        {"WOOD", procWood, 152, {127, 25}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        MaterialRecord* r = fresh();
        // The block is made with its default content; only its name, size and cutting matter here.
        ASSERT_NE(materialProcBlock(r, c.proc), nullptr);
        const tvResbuf* item = written(r);
        // The text is searched for by content because the slot's class name comes before it and is
        // a text as well.
        while (item != nullptr && !(item->code == TVG_XD_STRING && std::strcmp(item->value.text, c.kind) == 0))
            item = item->next;
        ASSERT_NE(item, nullptr);
        item = item->next;
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->code, TVG_XD_INT16);
        // The size has a signed 16-bit item to itself, which can hold at most 32767.
        EXPECT_EQ(item->value.i16, c.size);
        std::vector<int> got;
        // The chunks follow the size without a gap, so the first item of another code ends the
        // block.
        for (item = item->next; item != nullptr && item->code == TVG_XD_BINARY; item = item->next)
            got.push_back(item->value.binary.length);
        EXPECT_EQ(got, c.chunks);
    }
}

TEST_F(MaterialData, RecordsComeBackEqual)
{
    // Each case changes a fresh default record in one area only, so a failure points to the part
    // of the format that lost something.
    struct Case {
        const char* what;
        std::function<void(MaterialRecord*)> make;
    } cases[] = {
        {"standard", [](MaterialRecord*) {}},
        {"granite",
         [](MaterialRecord* r) {
             GraniteParams g = graniteDefaults();
             g.seed = 42;
             g.colours[2][1] = 0.125;
             materialSetGraniteParams(r, g);
         }},
        {"marble", [](MaterialRecord* r) { materialSetMarbleParams(r, marbleDefaults()); }},
        {"wood",
         [](MaterialRecord* r) {
             WoodParams w = woodDefaults();
             w.grain = 3;
             materialSetWoodParams(r, w);
         }},
        {"placements",
         [](MaterialRecord* r) {
             materialSetDiffuseMap(r, "tile.tga", 0.5f);
             BitmapSlot& b = r->diffuse.map1->main.bitmap;
             // The two directions get different sizes, offsets and modes, one offset being
             // negative, so a reader that swapped u and v or dropped a sign would fail.
             layerElementSet(&b.u, 2.0f, 0.25f, 2);
             layerElementSet(&b.v, 0.5f, -0.75f, 0);
             // 0.3 is not exact in binary, but a float widened to the stored double and narrowed
             // again gives the same float, so equality can be asked for.
             b.rotation = 0.3f;
             b.flags = mapFlagTile;
             b.extensions = procExtEntryNew("EXTRA", 3, "xyz");
             r->diffuse.map1->second = static_cast<MapSlot*>(zeroAlloc(sizeof(MapSlot)));
             mapLayerSet(r->diffuse.map1->second, "mask.tga", 0, 1, 2);
             materialSetOpacityMap(r, "holes.tga", 0.25f);
             r->bump.map2 = static_cast<MapLayer*>(zeroAlloc(sizeof(MapLayer)));
             mapLayerSet(&r->bump.map2->main, "bump.tga", 0, 3, 0);
             r->bump.amount = 0.6f;
         }},
        {"option block and extra values",
         [](MaterialRecord* r) {
             // This value needs 17 bits. Stored in a 16-bit item it would come back as 1.
             r->options.flags = 0x10001;
             r->options.wordB = -4;
             r->options.quad[2] = 9;
             r->options.quadValue = 2.5f;
             r->options.wordC = 11;
             ProcExtEntry* first = procExtEntryNew("FIRST", 4, "abcd");
             // Two entries in a chain, to check that both their number and their order survive.
             first->next = procExtEntryNew("SECOND", 2, "ef");
             r->options.extensions = first;
             // The values run from -2.5 to 4.5 and none is zero, so one that was not read cannot
             // pass for a zero of the new record.
             for (int i = 0; i < 8; ++i)
                 r->extraValues[i] = float(i) - 2.5f;
         }},
        {"channels",
         [](MaterialRecord* r) {
             materialSetRefraction(r, 1.33f);
             r->reflection.mode = reflectionMirrorBit;
             r->reflection.blend = 0.4f;
             r->reflection.matrix[0][1] = 0.5f;
             r->opacity.mode = 2;
             r->bump.mode = 1;
             strReplace(&r->specular.name, "spec");
             r->specular.nameWeight = 0.125f;
             // The release comes before the change of kind because it goes by the kind the channel
             // has at that moment.
             channelValueRelease(&r->opacity.value);
             r->opacity.value.kind = channelKindColour;
             const float c[3] = {0.1f, 0.2f, 0.3f};
             vec3Copy(r->opacity.value.colourLayer.colour, c);
             r->extraColour.value = 0.75f;
             r->flags |= channelExtraColour | channelReflection;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MaterialRecord* r = fresh();
        strReplace(&r->name, c.what);
        strReplace(&r->note, "note");
        r->reserved = 5;  // never stored: reads as 0
        c.make(r);
        int status = 0;
        // Both records are kept by the fixture, so they can be compared after the list has been
        // read.
        MaterialRecord* back = roundTrip(r, &status);
        EXPECT_EQ(status, 1);
        EXPECT_EQ(back->reserved, 0);
        materialcompare::expectRecordsEqual(*r, *back);
        EXPECT_STREQ(materialStorageVersion(), "2");
    }
}

// A stored form edited item by item: the items of a written record with
// one item changed, taken out or put in.
class StoredForm {
public:
    // Takes over the list and releases it at the end of the scope. The list therefore comes
    // straight from the writer and not from the fixture's helper.
    explicit StoredForm(tvResbuf* list) : head_(list) {}
    ~StoredForm() { tvutRelRb(head_); }
    tvResbuf* list() { return head_; }
    // The n-th item with the code (0 the first).
    tvResbuf* find(int code, int n = 0)
    {
        // The counter goes down only on items whose code matches, because the second test is
        // skipped for the others; n thus counts matches and not items.
        for (tvResbuf* i = head_; i != nullptr; i = i->next)
            if (i->code == code && n-- == 0)
                return i;
        return nullptr;
    }
    // Takes out the item after the given one.
    void dropAfter(tvResbuf* before)
    {
        // The item is cut loose before it is released, since the release follows the chain and
        // would take the rest of the list along. The given item must have a successor, and the
        // head itself can never be taken out.
        tvResbuf* gone = before->next;
        before->next = gone->next;
        gone->next = nullptr;
        tvutRelRb(gone);
    }
    void insertAfter(tvResbuf* before, tvResbuf* item)
    {
        // The new item gets its successor first; the other way round the tail of the list would be
        // lost.
        item->next = before->next;
        before->next = item;
    }

private:
    tvResbuf* head_;
};

TEST_F(MaterialData, ARecordWithoutVersionReadsItsPlacementFlagsAsOne)
{
    MaterialRecord* r = fresh();
    materialSetDiffuseMap(r, "tile.tga", 1.0f);
    // The stored flags are 0 on purpose: coming back as 1 shows that the stored item was not used.
    r->diffuse.map1->main.bitmap.flags = 0;
    strReplace(&r->version, nullptr);
    // A value that would be noticed if the reader took it. The target starts with zeros, so 0.0
    // below means that the group was passed over.
    r->extraValues[0] = 99.0f;
    StoredForm form(xdataWriteMaterial(r));
    MaterialRecord* back = materialRecordNew();
    records.push_back(back);
    EXPECT_EQ(materialRead(form.list(), back), 1);
    EXPECT_EQ(back->version, nullptr);
    EXPECT_STREQ(materialStorageVersion(), "0");
    ASSERT_NE(back->diffuse.map1, nullptr);
    EXPECT_EQ(back->diffuse.map1->main.bitmap.flags, 1);
    EXPECT_EQ(back->extraValues[0], 0.0f);  // the group is not read
}

TEST_F(MaterialData, VersionOneReadsFlagsOnlyWhenStored)
{
    MaterialRecord* r = fresh();
    materialSetDiffuseMap(r, "tile.tga", 1.0f);
    r->diffuse.map1->main.bitmap.flags = 0;
    // The next two blocks write this same record. In the first the flags item is present and its 0
    // is believed; in the second it is missing and 1 takes its place.
    strReplace(&r->version, "1");
    {
        StoredForm form(xdataWriteMaterial(r));
        MaterialRecord* back = materialRecordNew();
        records.push_back(back);
        EXPECT_EQ(materialRead(form.list(), back), 1);
        EXPECT_EQ(back->diffuse.map1->main.bitmap.flags, 0);
        // The record is brought up to the current version by reading, while the storage version
        // still tells what the list itself said.
        EXPECT_STREQ(back->version, "2");
        EXPECT_STREQ(materialStorageVersion(), "1");
    }
    {
        // The flags item taken out of the placement group: rotation, then "}".
        StoredForm form(xdataWriteMaterial(r));
        tvResbuf* rotation = nullptr;
        // The item is recognised by its surroundings: a real, a 16-bit zero, then two closing
        // items, for the placement and for the bitmap group around it. The u and v groups do not
        // match, as another item follows their close. The first match is kept because the loop
        // runs on to the end.
        for (tvResbuf* i = form.list(); i != nullptr && i->next != nullptr; i = i->next)
            if (i->code == TVG_XD_REAL && i->next->code == TVG_XD_INT16 && i->next->next != nullptr &&
                xdIsClose(i->next->next) && i->next->value.i16 == 0 && rotation == nullptr &&
                i->next->next->next != nullptr && xdIsClose(i->next->next->next))
                rotation = i;
        ASSERT_NE(rotation, nullptr);
        // Only the flags go; the rotation before them and the closing items after them stay, so
        // the group is merely shorter.
        form.dropAfter(rotation);
        MaterialRecord* back = materialRecordNew();
        records.push_back(back);
        EXPECT_EQ(materialRead(form.list(), back), 1);
        EXPECT_EQ(back->diffuse.map1->main.bitmap.flags, 1);
    }
}

TEST_F(MaterialData, AGroupEndingEarlyKeepsTheRestOfItsFields)
{
    MaterialRecord* r = fresh();
    StoredForm form(xdataWriteMaterial(r));
    // The shininess group ends after its value: factor and the rest are
    // not there.
    tvResbuf* value = nullptr;
    // In a default record the shininess value is the first real equal to 0.5, so taking the first
    // match is enough.
    int n = 0;
    for (tvResbuf* i = form.list(); i != nullptr; i = i->next)
        if (i->code == TVG_XD_REAL && float(i->value.real) == 0.5f && n++ == 0)
            value = i;
    ASSERT_NE(value, nullptr);
    // Items are dropped until the closing item of the group itself comes next. Depth counts nested
    // groups, so the end of an inner one does not stop the loop: its opening raises depth to 1,
    // its close brings it back to 0, and both are dropped. The close met at depth 0 stays.
    for (int depth = 0; depth > 0 || !xdIsClose(value->next);) {
        if (xdIsOpen(value->next))
            ++depth;
        else if (xdIsClose(value->next))
            --depth;
        form.dropAfter(value);
    }
    MaterialRecord* back = fresh();
    // These numbers differ from the written ones (a factor of 1, a blend of 0) and from zero, so
    // finding them afterwards proves that the reader left the fields alone.
    back->shininess.factor = 7.0f;
    back->shininess.blend2 = 3.0f;
    EXPECT_EQ(materialRead(form.list(), back), 1);
    EXPECT_EQ(back->shininess.value, 0.5f);
    EXPECT_EQ(back->shininess.factor, 7.0f);
    EXPECT_EQ(back->shininess.blend2, 3.0f);
    // An early end is an accepted form, so it must not be reported as lacking data.
    EXPECT_EQ(transcript.find("render data lack"), std::string::npos) << transcript;
}

TEST_F(MaterialData, ATextWhereARealBelongsFailsWithOneMessage)
{
    MaterialRecord* r = fresh();
    strReplace(&r->name, "Glass");
    StoredForm form(xdataWriteMaterial(r));
    // The ambient value (the first real) becomes a text.
    tvResbuf* real = form.find(TVG_XD_REAL, 0);
    ASSERT_NE(real, nullptr);
    // The text goes in behind the real before the real is taken out, so the replacement keeps its
    // exact place.
    tvResbuf* text = tvutBuildList(TVG_XD_STRING, "0.7", 0);
    form.insertAfter(real, text);
    // The list is linked one way only, so the item before the real has to be found from the head.
    // The head is not a real, so there always is one.
    tvResbuf* before = form.list();
    while (before->next != real)
        before = before->next;
    form.dropAfter(before);
    MaterialRecord* back = materialRecordNew();
    records.push_back(back);
    // Status 3 stands for a failed read, but what was read up to that point stays in the record:
    // the name and the ambient colour are there, the diffuse layer is not.
    EXPECT_EQ(materialRead(form.list(), back), 3);
    EXPECT_STREQ(back->name, "Glass");
    EXPECT_FLOAT_EQ(back->ambient.colour[0], -1.0f);  // read before the text
    EXPECT_EQ(back->diffuse.value, 0.0f);             // never reached
    // The code left behind is the one the reader wanted, not the one it found.
    EXPECT_EQ(xdMissingCode(), TVG_XD_REAL);
    std::size_t first = transcript.find("render data lack");
    ASSERT_NE(first, std::string::npos) << transcript;
    // Searching again from just behind the first match shows that the failure is not reported a
    // second time by the enclosing groups.
    EXPECT_EQ(transcript.find("render data lack", first + 1), std::string::npos) << transcript;
}

TEST_F(MaterialData, KindsTheModuleDoesNotMakeAreNotKept)
{
    MaterialRecord* r = fresh();
    materialSetDiffuseMap(r, "tile.tga", 1.0f);
    StoredForm form(xdataWriteMaterial(r));
    // The diffuse map's slot kind (the 1070 before the bitmap group) and the
    // opacity channel's kind (the 1070 after the opacity mode) spoiled.
    int spoiled = 0;
    // The counter keeps the two changes in order: the slot kind is looked for first, and the
    // opacity pattern (mode 0, an opening item, kind 1) counts only after that.
    for (tvResbuf* i = form.list(); i != nullptr && i->next != nullptr; i = i->next) {
        if (i->code == TVG_XD_INT16 && i->value.i16 == mapSlotBitmap && xdIsOpen(i->next) && spoiled == 0) {
            i->value.i16 = 5;
            ++spoiled;
        } else if (i->code == TVG_XD_INT16 && i->value.i16 == 0 && xdIsOpen(i->next) && i->next->next != nullptr &&
                   i->next->next->code == TVG_XD_INT16 && i->next->next->value.i16 == channelKindValue &&
                   spoiled == 1) {
            i->next->next->value.i16 = 2;
            ++spoiled;
        }
    }
    ASSERT_EQ(spoiled, 2);
    MaterialRecord* back = materialRecordNew();
    records.push_back(back);
    // A foreign kind in stored data does not fail the read. The map layer is still made but its
    // slot is empty, and the opacity channel has no kind, whereas the same kinds met in memory end
    // the call.
    EXPECT_EQ(materialRead(form.list(), back), 1);
    ASSERT_NE(back->diffuse.map1, nullptr);
    EXPECT_EQ(back->diffuse.map1->main.kind, mapSlotEmpty);
    EXPECT_EQ(back->opacity.value.kind, channelKindNone);

    // Written, a part of such a kind is the empty group, with a message.
    r->diffuse.map1->main.kind = 9;
    tvResbuf* list = written(r);
    // Put back at once, because the fixture releases this record later and a release does not
    // accept a slot of kind 9.
    r->diffuse.map1->main.kind = mapSlotBitmap;
    EXPECT_TRUE(has("map of kind 9 is not stored")) << transcript;
    MaterialRecord* emptied = materialRecordNew();
    records.push_back(emptied);
    EXPECT_EQ(materialRead(list, emptied), 1);
    EXPECT_EQ(emptied->diffuse.map1->main.kind, mapSlotEmpty);
}

TEST_F(MaterialData, RefusedForms)
{
    // One target serves all three reads, since only the status and the missing code are looked at.
    MaterialRecord* back = materialRecordNew();
    records.push_back(back);
    // No material data at all.
    tvResbuf* other = tvutBuildList(TVG_XDATA, TVG_XD_APP, "OTHER", TVG_XD_CONTROL, "{", TVG_XD_CONTROL, "}", 0);
    // The list is well formed but carries another application's name, so there is nothing to start
    // reading from.
    EXPECT_EQ(materialRead(other, back), 3);
    tvutRelRb(other);
    // A block of a negative size.
    MaterialRecord* r = fresh();
    r->extensions = procExtEntryNew("RAW", 3, "abc");
    StoredForm form(xdataWriteMaterial(r));
    // The number 3 also occurs elsewhere in a default record, for example among the options.
    // Asking for a binary item right after it picks out the size of the block.
    for (tvResbuf* i = form.list(); i != nullptr; i = i->next)
        if (i->code == TVG_XD_INT16 && i->value.i16 == 3 && i->next != nullptr && i->next->code == TVG_XD_BINARY)
            i->value.i16 = -3;
    EXPECT_EQ(materialRead(form.list(), back), 3);
    // Chunks that hold less than the size.
    StoredForm shortForm(xdataWriteMaterial(r));
    // 300 bytes would take chunks of 127, 127 and 46, but a single chunk of 3 is there. The reader
    // must stop when the next chunk is missing and name the binary code as the one it lacks.
    for (tvResbuf* i = shortForm.list(); i != nullptr; i = i->next)
        if (i->code == TVG_XD_INT16 && i->value.i16 == 3 && i->next != nullptr && i->next->code == TVG_XD_BINARY)
            i->value.i16 = 300;
    EXPECT_EQ(materialRead(shortForm.list(), back), 3);
    EXPECT_EQ(xdMissingCode(), TVG_XD_BINARY);
}

}  // namespace
