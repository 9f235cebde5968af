// Shader inserts: the attribute texts' readers, a drawing's older inserts
// converted when it is prepared (values, names met twice, bound colours,
// other shaders), a new material's insert and its rewriting, the global
// material in the preferences, and materials saved and read back.
#include <climits>
#include <string>

#include "drawingdata/attachment.h"
#include "drawingdata/blocks.h"
#include "drawingdata/mapping.h"
#include "drawingdata/materialstorage.h"
#include "drawingdata/materialxdata.h"
#include "drawingdata/prefrecord.h"
#include "drawingdata/procparams.h"
#include "drawingdata/shaderinserts.h"
#include "drawingfixture.h"
#include "materialcompare.h"
#include "pipeline/mappingrecord.h"
#include "platform/entitylists.h"
#include "shell/memory.h"
#include "tv/tvhost.h"

namespace {

using testlists::group;
using testlists::List;
using testlists::text;

// A text is taken whole or refused whole: the parser returns 1 with the list, or 0 with no list at
// all, even when pairs before the bad one were good.
TEST(ShaderTexts, AttributeLists)
{
    // The list is compared as name=value texts, so an empty value shows as "Kd=" and differs from
    // a name that is absent. An empty text is a valid list of no items.
    struct Case {
        const char* text;
        int ok;
        std::vector<std::string> items;  // name=value
    } cases[] = {
        {"(11 \"Ka\" \"0.5\")(11 \"Kd\" \"\")(11 \"roughness\" \"0.0005\")", 1, {"Ka=0.5", "Kd=", "roughness=0.0005"}},
        {"( 11  \"Ks\"   \"0.3\" )", 1, {"Ks=0.3"}},
        {"", 1, {}},
        {"(11 \"Ka\" \"0.5\")(11 \"Kd\" \"1.0\"", 0, {}},  // the last ")" missing
        {"(11 \"Ka\" 0.5)", 0, {}},                        // an unquoted value
        {"(11 \"Ka\" \"0.5)", 0, {}},                      // a quote not closed
        {"(\"11\" \"Ka\" \"0.5\")", 0, {}},                // a quoted code
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ShaderAttribute* list = nullptr;
        // For a refused text the pointer must still be null here. The loop below then collects
        // nothing, which matches the empty items of those cases.
        EXPECT_EQ(attributeListParse(c.text, &list), c.ok);
        std::vector<std::string> got;
        for (const ShaderAttribute* a = list; a != nullptr; a = a->next) {
            EXPECT_EQ(a->code, 11);
            got.push_back(std::string(a->name) + "=" + a->value);
        }
        EXPECT_EQ(got, c.items);
        // Freeing also clears the caller's pointer, so a list cannot be walked or freed again
        // through it.
        attributeListFree(&list);
        EXPECT_EQ(list, nullptr);
    }
    // A code of more digits than an int holds is held at the end of its
    // range; one that is no number reads as 0.
    ShaderAttribute* codes = nullptr;
    // The three codes lie above INT_MAX, below INT_MIN and outside the digits. None of them makes
    // the parser refuse the text, so the result is still 1.
    ASSERT_EQ(
        attributeListParse("(99999999999999999999 \"Ka\" \"1\")(-99999999999 \"Kd\" \"1\")(x \"Ks\" \"1\")", &codes),
        1);
    // The next lines follow the chain two links deep, so each link is asserted first: a short list
    // ends the test instead of being dereferenced.
    ASSERT_NE(codes, nullptr);
    ASSERT_NE(codes->next, nullptr);
    ASSERT_NE(codes->next->next, nullptr);
    EXPECT_EQ(codes->code, INT_MAX);
    EXPECT_EQ(codes->next->code, INT_MIN);
    EXPECT_EQ(codes->next->next->code, 0);
    attributeListFree(&codes);
    // A null text counts as an empty one: it gives 1 and no list, not the 0 of a malformed text.
    ShaderAttribute* none = nullptr;
    EXPECT_EQ(attributeListParse(nullptr, &none), 1);
    EXPECT_EQ(none, nullptr);
}

// Each component is read on its own. One that is missing or not finite becomes -1, and the reader
// writes all three places on each call.
TEST(ShaderTexts, Colours)
{
    double c[3];
    shaderColourRead("0.2500,0.5,1", c);
    EXPECT_DOUBLE_EQ(c[0], 0.25);
    EXPECT_DOUBLE_EQ(c[2], 1.0);
    // c[1] still holds 0.5 from the call before, so the -1 expected below shows that absent
    // components are overwritten, not left alone.
    shaderColourRead("0.3", c);
    EXPECT_DOUBLE_EQ(c[0], 0.3);
    EXPECT_DOUBLE_EQ(c[1], -1.0);
    // "nan" and "inf" are texts that number readers such as strtod accept. They must be turned
    // into -1 without stopping the read, so the third component still gives 0.5.
    shaderColourRead("nan,inf,0.5", c);
    EXPECT_DOUBLE_EQ(c[0], -1.0);
    EXPECT_DOUBLE_EQ(c[1], -1.0);
    EXPECT_DOUBLE_EQ(c[2], 0.5);
    // c[2] was 0.5 before this call, so a reader that returned early on null without writing would
    // be caught.
    shaderColourRead(nullptr, c);
    EXPECT_DOUBLE_EQ(c[2], -1.0);
}

// Helpers to make inserts as an older drawing would hold them, and to look at the result from both
// sides: the entries of the material list and the attributes stored in the drawing.
class ShaderInserts : public DrawingFixture {
protected:
    // An RM_SDB insert with the given attribute values (the rest the new
    // insert's), made before the drawing is prepared.
    static tvdsName shaderInsert(const char* name, const char* tci, const char* colour, const char* surface,
                                 const char* surf1, double zScale = 1.0)
    {
        // The order matters twice: the fixed indices below pick values by position, and the lists
        // of texts compared later follow the same 23 places. For example SURFACE is 4 and SURF1,
        // the attribute list, is 5.
        static const char* const tags[] = {"NAME",  "TVRLCOLOR", "COLOR", "OPACITY",     "SURFACE",      "SURF1",
                                           "SURF2", "SURF3",     "SURF4", "SHADINGRATE", "DISPLACEMENT", "DISP1",
                                           "DISP2", "DISP3",     "DISP4", "DBOUND",      "SMOOTH",       "ATMOSHPERE",
                                           "ATMO1", "ATMO2",     "ATMO3", "ATMO4",       "TCCORD"};
        // There are 23 tags and 24 elements: the loop fills 0 to 22, and element 23 stays zeroed
        // behind the last tag.
        AttributeText defs[24] = {};
        AttributeText values[24] = {};
        for (int i = 0; i < 23; ++i) {
            defs[i] = {tags[i], tags[i]};
            values[i] = {tags[i], ""};
        }
        // The places not set here, such as OPACITY at 3, keep the empty text from the loop.
        values[0].text = name;
        values[1].text = tci;
        values[2].text = colour;
        values[4].text = surface;
        values[5].text = surf1;
        // The block is defined again for each insert made, so a repeated definition of the same
        // name must succeed too.
        EXPECT_EQ(blockDefineWithAttributes("RM_SDB", defs), TV_NORMAL);
        const double origin[3] = {0, 0, 0};
        EXPECT_EQ(insertWithAttributes("RM_SDB", origin, 1.0, 1.0, 0.0, values), TV_NORMAL);
        tvdsName made{};
        // The name is taken straight after the insertion, while the insert is still the newest
        // entity of the drawing.
        tvdbEntLast(&made);
        // The insertion has no argument for this value here, so another Z scale is put in
        // afterwards by a modification list that names the entity and the one group to change.
        if (zScale != 1.0) {
            tvResbuf* mod = tvutBuildList(TVG_ENAME, &made, TVG_ZSCALE, zScale, 0);
            EXPECT_EQ(tvdbEntMod(mod), TV_NORMAL);
            tvutRelRb(mod);
        }
        return made;
    }
    // Gives nullptr when no entry has the name, which the tests use to show that an entry is gone.
    // The index is not needed and is dropped.
    static MaterialEntry* named(const char* name)
    {
        int index = 0;
        return materialIndexByName(name, &index, nullptr);
    }
    // The handle is what an entry keeps of its insert as text, and it still finds the same entity
    // after a save and a load, when a tvdsName from before no longer serves.
    static std::string handleOf(const tvdsName& e)
    {
        List l(tvdbEntGet(&e));
        return text(l.rb, TVG_HANDLE);
    }
    // Finds the entry of a given insert even if the conversion changed its name. Entries without a
    // handle are passed over, as comparing with a null text would be undefined.
    static MaterialEntry* byHandle(const std::string& handle)
    {
        for (MaterialEntry* e = materialGlobals().list; e != nullptr; e = e->next)
            if (e->handle != nullptr && handle == e->handle)
                return e;
        return nullptr;
    }
    // The texts of an insert's attributes in order.
    static std::vector<std::string> attributes(const tvdsName& insert)
    {
        // The attributes follow their insert in the database, so the walk starts at the insert and
        // stops at the first entity that is no ATTRIB, or at the end of the drawing.
        std::vector<std::string> texts;
        tvdsName at = insert;
        for (;;) {
            tvdsName next{};
            if (tvdbEntNext(&at, &next) != TV_NORMAL)
                break;
            List l(tvdbEntGet(&next));
            if (text(l.rb, TVG_TYPE) != "ATTRIB")
                break;
            texts.push_back(text(l.rb, TVG_TEXT));
            // In the DXF form of an attribute bit 1 of the flags means invisible. It is checked
            // here, so each test that reads the attributes checks it as well.
            EXPECT_EQ(group(l.rb, TVG_FLAGS)->value.i16 & 1, 1) << text(l.rb, TVG_NAME);
            at = next;
        }
        return texts;
    }
};

// The surface text whose attribute list the conversion reads. An insert with another shader, like
// "plastic" below, gets an entry, but its list is left unread.
constexpr const char* nullsurf = "(\"nullsurf\" \"\")";

// Three inserts for three outcomes: Velvet is read, Broken has a list that does not parse, and Lit
// uses another shader. They also carry the colour indices "", "0" and "300", none of which may end
// in a binding.
TEST_F(ShaderInserts, OlderInsertsBecomeEntries)
{
    const tvdsName values = shaderInsert("Velvet",
                                         "",
                                         "0.5,0.25,1.0",
                                         nullsurf,
                                         "(11 \"Ka\" \"0.5\")(11 \"Kd\" \"\")(11 \"roughness\" \"0.0005\")",
                                         0.0);
    // The closing parenthesis is missing, so the good pair before it is lost too: ka becomes 0.7
    // below and not the 0.5 of the text.
    const tvdsName broken = shaderInsert("Broken", "0", "", nullsurf, "(11 \"Ka\" \"0.5\")(11 \"Kd\" \"1.0\"");
    const tvdsName other = shaderInsert("Lit", "300", "", "(\"plastic\" \"shiny\")", "(11 \"Ka\" \"0.1\")");
    ASSERT_EQ(prepare(), TV_NONE) << transcript;
    EXPECT_TRUE(inOrder({"Converting the drawing's shader inserts", "surface values of the material Broken", "Done."}))
        << transcript;

    MaterialEntry* velvet = named("Velvet");
    ASSERT_NE(velvet, nullptr);
    EXPECT_DOUBLE_EQ(velvet->ka, 0.5);
    // A name with an empty value gives 1.0, unlike a name that is absent: Ks is not in the list,
    // and the next line expects the value of a new entry.
    EXPECT_DOUBLE_EQ(velvet->kd, 1.0);
    EXPECT_DOUBLE_EQ(velvet->ks, double(0.2f));  // a new entry's
    // The insert holds the reciprocal of the entry's roughness. For 0.0005 that would be 2000, so
    // the 1000 here shows that the result is held at a limit.
    EXPECT_DOUBLE_EQ(velvet->roughness, 1000.0);
    EXPECT_EQ(velvet->flags, entryKept);
    EXPECT_DOUBLE_EQ(velvet->colour[1], 0.25);
    EXPECT_EQ(velvet->handle, handleOf(values));
    // Its record was not in the drawing: made from the values and stored.
    EXPECT_TRUE(has("Velvet cannot be read from the drawing")) << transcript;
    // Read through the handle from the drawing itself, so a record that was made in memory but not
    // stored would fail here.
    MaterialRecord* stored = nullptr;
    EXPECT_EQ(materialObjectRead(velvet->handle, nullptr, &stored, nullptr), 1);
    ASSERT_NE(stored, nullptr);
    EXPECT_STREQ(stored->name, "Velvet");
    EXPECT_FLOAT_EQ(stored->ambient.value, 0.5f);
    materialRecordRelease(&stored);
    // Z scale 0 reads as 1.
    List insertList(tvdbEntGet(&values));
    EXPECT_EQ(group(insertList.rb, TVG_ZSCALE)->value.real, 1.0);

    MaterialEntry* b = named("Broken");
    ASSERT_NE(b, nullptr);
    // A list that cannot be parsed has its own set of values, 0.7, 0.0 and 10.0. They differ from
    // those of a new entry, whose ks is 0.2.
    EXPECT_DOUBLE_EQ(b->ka, 0.7);
    EXPECT_DOUBLE_EQ(b->ks, 0.0);
    EXPECT_DOUBLE_EQ(b->roughness, 10.0);
    EXPECT_EQ(materialBoundToColour(0), nullptr);

    MaterialEntry* lit = named("Lit");
    ASSERT_NE(lit, nullptr);
    // The entry exists so that the name is known, but without the kept flag.
    EXPECT_EQ(lit->flags & entryKept, 0);
    EXPECT_DOUBLE_EQ(lit->ka, double(0.7f));  // the list is not read
    // The last surface text read was the first insert's, without argument.
    EXPECT_EQ(shaderArgumentText(), nullptr);
    // The index 300 of Lit is dropped, not held at the end of the range: colour 255 must stay
    // free.
    EXPECT_EQ(materialBoundToColour(255), nullptr);
    (void)other;
    (void)broken;
}

// The index 5 is valid and free, yet it is not bound, because the insert has no values and its
// entry is not kept.
TEST_F(ShaderInserts, AnInsertWithoutValuesIsNotKept)
{
    shaderInsert("Empty", "5", "", nullsurf, "");
    ASSERT_EQ(prepare(), TV_NONE) << transcript;
    ASSERT_NE(named("Empty"), nullptr);
    EXPECT_EQ(named("Empty")->flags & entryKept, 0);
    EXPECT_EQ(materialBoundToColour(5), nullptr);
}

// The numbers follow the order of conversion, not of creation. With three inserts named Brass the
// third keeps the name, the second becomes "Brass*1*" and the first "Brass*2*".
TEST_F(ShaderInserts, NamesMetTwiceAreNumbered)
{
    // Converted from the last insert to the first: the last keeps the name.
    const tvdsName first = shaderInsert("Brass", "", "", nullsurf, "");
    const tvdsName second = shaderInsert("Brass", "", "", nullsurf, "");
    const tvdsName third = shaderInsert("Brass", "", "", nullsurf, "");
    // These names have 16 characters. The suffix "*1*" takes the place of the last three, so 13
    // letters and the suffix make 16 again and the name does not grow.
    const tvdsName longFirst = shaderInsert("ABCDEFGHIJKLMNOP", "", "", nullsurf, "");
    const tvdsName longSecond = shaderInsert("ABCDEFGHIJKLMNOP", "", "", nullsurf, "");
    ASSERT_EQ(prepare(), TV_NONE) << transcript;
    struct Case {
        const tvdsName* insert;
        const char* name;
    } cases[] = {{&third, "Brass"},
                 {&second, "Brass*1*"},
                 {&first, "Brass*2*"},
                 {&longSecond, "ABCDEFGHIJKLMNOP"},
                 {&longFirst, "ABCDEFGHIJKLM*1*"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Looked up by handle, since the name is the very thing under test and three of these
        // inserts began with the same one.
        MaterialEntry* e = byHandle(handleOf(*c.insert));
        ASSERT_NE(e, nullptr);
        EXPECT_STREQ(e->name, c.name);
        ASSERT_NE(e->record, nullptr);
        EXPECT_STREQ(e->record->name, c.name);
        // The drawing keeps the new name too.
        MaterialRecord* stored = nullptr;
        // The new name has three homes that must agree: the entry, its record in memory and the
        // object in the drawing.
        EXPECT_EQ(materialObjectRead(e->handle, nullptr, &stored, nullptr), 1);
        EXPECT_STREQ(stored->name, c.name);
        materialRecordRelease(&stored);
    }
}

TEST_F(ShaderInserts, ColourIndicesAreBoundOnce)
{
    // An insert without values is not kept: each gets one.
    const char* ka = "(11 \"Ka\" \"0.5\")";
    // "Second" is made first but converted after "First", so it finds colour 7 already taken. The
    // names tell the order in which the two ask for it.
    const tvdsName earlier = shaderInsert("Second", "7", "", nullsurf, ka);
    const tvdsName later = shaderInsert("First", "7", "", nullsurf, ka);
    shaderInsert("Zero", "0", "", nullsurf, ka);
    shaderInsert("Big", "300", "", nullsurf, ka);
    ASSERT_EQ(prepare(), TV_NONE) << transcript;
    EXPECT_EQ(materialBoundToColour(7), named("First"));
    EXPECT_TRUE(has("Colour 7 cannot be bound to Second: it belongs to First")) << transcript;
    // Kept all the same, bound to no colour.
    ASSERT_NE(named("Second"), nullptr);
    EXPECT_EQ(named("Second")->flags & entryKept, entryKept);
    EXPECT_NE(named("Zero"), nullptr);
    EXPECT_NE(named("Big"), nullptr);
    // A material bound to no colour gives a null list, so there is nothing to release here.
    tvResbuf* tcis = materialTcisOf("Second");
    EXPECT_EQ(tcis, nullptr);
    (void)earlier;
    (void)later;
}

TEST_F(ShaderInserts, ANewMaterialsInsertAndItsRewriting)
{
    ASSERT_EQ(prepare(), TV_NONE) << transcript;
    MaterialGlobals& g = materialGlobals();
    // A new material is first set up in the working entry. The append then makes a list entry and
    // an insert from it, so all values must be in place before that call.
    materialEntrySetName(g.working, "Chrome");
    g.working->ka = 0.25;
    g.working->kd = 0.5;
    g.working->ks = 0.75;
    g.working->roughness = 4.0;
    g.working->colour[0] = 1.0;
    g.working->colour[1] = 0.0;
    g.working->colour[2] = 0.0;
    ASSERT_EQ(materialEntryAppend(), 1);
    MaterialEntry* chrome = named("Chrome");
    ASSERT_NE(chrome, nullptr);
    EXPECT_EQ(g.last, chrome);
    EXPECT_EQ(chrome->flags & entryKept, entryKept);
    // The index follows from the colour 1, 0, 0. It is separate from a binding: the second
    // attribute below is still blank.
    EXPECT_EQ(chrome->colourIndex, 1);  // red
    // The texts stand in the order of the tags in shaderInsert. The roughness 4.0 is written as
    // its reciprocal, "0.25", and the colour with four decimals.
    std::vector<std::string> want = {
        "Chrome",
        " ",
        "1.0000,0.0000,0.0000",
        "1.0,1.0,1.0",
        nullsurf,
        "(11 \"Ka\" \"0.25\")(11 \"Kd\" \"0.5\")(11 \"Ks\" \"0.75\")(11 \"roughness\" \"0.25\")",
        "",
        "",
        "",
        "-1.0",
        "(\"nulldisp\" \"\")",
        "",
        "",
        "",
        "",
        "0.0",
        "0",
        "(\"\" \"\")",
        "",
        "",
        "",
        "",
        "0.0 0.0 1.0 0.0 0.0 1.0 1.0 1.0"};
    EXPECT_EQ(attributes(chrome->object), want);

    // Saved again after a binding and a change.
    ASSERT_EQ(tciBindMaterialByName(9, "Chrome"), 1);
    chrome->ka = 0.125;
    chrome->colour[1] = 1.0;
    // The attributes are rewritten from the entry as it is now, so the binding to 9, the new ka
    // and the new colour arrive together. The other places must stay as they were.
    EXPECT_EQ(materialEntryToShaderBlock(chrome), TV_NORMAL);
    want[1] = "9";
    want[2] = "1.0000,1.0000,0.0000";
    want[5] = "(11 \"Ka\" \"0.125\")(11 \"Kd\" \"0.5\")(11 \"Ks\" \"0.75\")(11 \"roughness\" \"0.25\")";
    EXPECT_EQ(attributes(chrome->object), want);
    // Red and green at full make yellow, so the index was worked out again during the save.
    EXPECT_EQ(chrome->colourIndex, 2);  // yellow

    // Its insert erased: the check takes it out.
    ASSERT_EQ(tvdbEntDel(&chrome->object), TV_NORMAL);
    // The result 1 means that the entry was taken out of the list. The lines after it ask by name
    // and do not use chrome again.
    EXPECT_EQ(materialEntryCheckEntity(chrome), 1);
    EXPECT_EQ(named("Chrome"), nullptr);
    // The removed entry was the last one, so the list's end pointer has to move back, here to the
    // global entry.
    EXPECT_EQ(g.last, g.global);
    // The global material has its values in the preferences and not in an insert, so the same
    // check must leave it in the list.
    EXPECT_EQ(materialEntryCheckEntity(g.global), 0);
    EXPECT_FALSE(tvhost::alerts().empty());
}

// A record put under the name of a known material replaces the entry's
// record and refreshes the older values, the insert's attributes and the
// stored object; the list keeps one entry of the name.
TEST_F(ShaderInserts, ARecordUnderAKnownNameRefreshesItsEntry)
{
    ASSERT_EQ(prepare(), TV_NONE) << transcript;
    MaterialRecord* first = materialSetDefaults(materialRecordNew());
    strReplace(&first->name, "Chrome");
    ASSERT_EQ(materialRecordToEntry(first), 1);
    // The test gives up its own hold on the record. The entry must remain usable after that, which
    // the lookup below relies on.
    materialRecordRelease(&first);
    MaterialEntry* chrome = named("Chrome");
    ASSERT_NE(chrome, nullptr);
    const auto listLength = [] {
        int n = 0;
        for (const MaterialEntry* e = materialGlobals().list; e != nullptr; e = e->next)
            ++n;
        return n;
    };
    // Counted after the first record is in, so an equal count later means that the second one
    // replaced it and was not added.
    const int entries = listLength();

    MaterialRecord* second = materialSetDefaults(materialRecordNew());
    strReplace(&second->name, "Chrome");
    const float red[3] = {1.0f, 0.0f, 0.0f};
    // The two strengths differ, 0.25 and 0.125, so a mix-up of diffuse and ambient would show in
    // kd and ka below.
    materialSetDiffuse(second, red, 0.25f);
    materialSetAmbient(second, red, 0.125f);
    ASSERT_EQ(materialRecordToEntry(second), 1);
    materialRecordRelease(&second);

    // The same address, not just the same name: pointers to the entry held elsewhere stay good
    // when its record is replaced.
    EXPECT_EQ(named("Chrome"), chrome);
    EXPECT_EQ(listLength(), entries);
    EXPECT_EQ(materialGlobals().last, chrome);
    EXPECT_DOUBLE_EQ(chrome->kd, 0.25);
    EXPECT_DOUBLE_EQ(chrome->ka, 0.125);
    EXPECT_DOUBLE_EQ(chrome->colour[0], 1.0);
    EXPECT_DOUBLE_EQ(chrome->colour[1], 0.0);
    EXPECT_EQ(attributes(chrome->object)[2], "1.0000,0.0000,0.0000");
    EXPECT_EQ(attributes(chrome->object)[5],
              "(11 \"Ka\" \"0.125\")(11 \"Kd\" \"0.25\")(11 \"Ks\" \"0.2\")(11 \"roughness\" \"0.5\")");
    MaterialRecord* stored = nullptr;
    tvdsName object{};
    // This reads the object in the drawing and not the entry's record, so it fails if the
    // replacement stayed in memory.
    ASSERT_EQ(materialObjectRead(chrome->handle, &object, &stored, nullptr), 1);
    EXPECT_FLOAT_EQ(stored->diffuse.value, 0.25f);
    EXPECT_FLOAT_EQ(stored->ambient.value, 0.125f);
    materialRecordRelease(&stored);
}

TEST_F(ShaderInserts, TheGlobalMaterialGoesIntoThePreferences)
{
    ASSERT_EQ(prepare(), TV_NONE) << transcript;
    MaterialEntry* global = globalMaterial();
    ASSERT_NE(global, nullptr);
    EXPECT_STREQ(global->name, "*GLOBAL*");
    global->ka = 0.4;
    global->roughness = 5.0;
    global->colour[0] = 0.5;
    global->colour[1] = 0.5;
    global->colour[2] = 0.5;
    // The call that rewrites the attributes of an insert for other entries writes the Pref record
    // for the global one.
    EXPECT_EQ(materialEntryToShaderBlock(global), TV_NORMAL);
    std::vector<tvResbuf> items = recordItems(settingsEntity(kindPref));
    // Field N is item N - 1 here (the application's name is field 1).
    EXPECT_DOUBLE_EQ(items[prefFieldKa - 1].value.real, 0.4);
    // The roughness stands here as it is, 5.0, while an insert would hold its reciprocal, 0.2.
    EXPECT_DOUBLE_EQ(items[prefFieldRoughness - 1].value.real, 5.0);
    EXPECT_DOUBLE_EQ(items[prefFieldMaterialColor - 1].value.point[1], 0.5);
    freeItems(items);
    // The copy of the preferences in memory must follow the record, or later readers would still
    // get the old value.
    EXPECT_DOUBLE_EQ(drawingData.prefs.ka, 0.4);
}

// One material, one colour binding and one attached mapping go through a save and a load, then
// through a second save to show that nothing is rewritten differently.
TEST_F(ShaderInserts, MaterialsBindingsAndMappingsComeBackFromTheFile)
{
    ASSERT_EQ(prepare(), TV_NONE) << transcript;
    // This record is held to the end of the test, because it is what the reloaded material is
    // compared with.
    MaterialRecord* r = materialSetDefaults(materialRecordNew());
    strReplace(&r->name, "Oak");
    materialSetWoodParams(r, woodDefaults());
    ASSERT_EQ(materialRecordToEntry(r), 1);
    ASSERT_EQ(tciBindMaterialByName(4, "Oak"), 1);
    const double a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {1, 1, 0};
    // The fourth corner repeats the third, which makes the face a triangle.
    tvResbuf* faceList = tvutBuildList(TVT_DXF0, "3DFACE", 10, a, 11, b, 12, c, 13, c, 0);
    ASSERT_EQ(tvdbEntMake(faceList), TV_NORMAL);
    tvutRelRb(faceList);
    tvdsName face{};
    tvdbEntLast(&face);
    MappingRecord* m = mappingRecordNew();
    m->materialName = rendStrDup("Oak");
    m->projectors = projectorNew();
    m->projectors->mapKind = mapKindCylindrical;
    // Elements 0, 5 and 10 lie on the diagonal of a 4 by 4 matrix, so this is a scale of 2 on
    // three axes. Element 5 is looked at again after the load.
    for (int i = 0; i < 3; ++i)
        m->projectors->matrix[5 * i] = 2.0f;
    ASSERT_EQ(materialAttachToEntity(&face, m), 1);
    mappingRecordFree(&m);
    // Taken before the load, as the entity name of the face does not carry over to the reopened
    // drawing.
    const std::string faceHandle = handleOf(face);

    const std::string first = dir.file("first.tvds"), second = dir.file("second.tvds");
    std::string error;
    ASSERT_TRUE(tvhost::saveDrawing(first, &error)) << error;
    ASSERT_TRUE(tvhost::loadDrawing(first, &error)) << error;
    // The lists in memory still describe the drawing before the load. They are emptied so that the
    // next preparation has to build them from the file.
    drawingListsReset();
    ASSERT_EQ(prepare(), TV_NONE) << transcript;

    MaterialEntry* oak = named("Oak");
    ASSERT_NE(oak, nullptr);
    materialcompare::expectRecordsEqual(*r, *oak->record);
    EXPECT_EQ(materialBoundToColour(4), oak);
    tvdsName reopened{};
    ASSERT_EQ(tvdbHandEnt(faceHandle.c_str(), &reopened), TV_NORMAL);
    // Starts at -1 so that the kind checked below must come from the call. It has to say that the
    // material was found by its attachment, not by the binding of colour 4.
    int kind = -1;
    EXPECT_EQ(materialEntryForEntity(&reopened, &kind, 256, "0", 1), oak);
    EXPECT_EQ(kind, foundAttached);
    MappingRecord* back = entityMappingRead(&reopened, 1);
    ASSERT_NE(back, nullptr);
    ASSERT_NE(back->projectors, nullptr);
    EXPECT_EQ(back->projectors->mapKind, mapKindCylindrical);
    EXPECT_FLOAT_EQ(back->projectors->matrix[5], 2.0f);
    mappingRecordFree(&back);
    materialRecordRelease(&r);

    // Read and prepared again, the drawing keeps the stored forms as they
    // were written: the lines of every object that holds them are the same.
    ASSERT_TRUE(tvhost::saveDrawing(second, &error)) << error;
    // Collects the lines that contain one of three application names. The file is opened in binary
    // mode, so its bytes are compared without any change of line ends.
    auto storedLines = [](const std::string& path) {
        std::vector<std::string> lines;
        std::FILE* f = std::fopen(path.c_str(), "rb");
        std::string s;
        char buf[4096];
        std::size_t n;
        // A file that cannot be opened gives an empty result here. The check of the count further
        // down turns that into a failure.
        while (f != nullptr && (n = std::fread(buf, 1, sizeof buf, f)) > 0)
            s.append(buf, n);
        if (f != nullptr)
            std::fclose(f);
        std::size_t at = 0;
        while (at < s.size()) {
            std::size_t end = s.find('\n', at);
            // The last line may have no newline: then the rest of the text is taken, and the step
            // below ends the loop.
            std::string line = s.substr(at, end == std::string::npos ? std::string::npos : end - at);
            for (const char* app : {"LMV_MATERIAL", "LMV_ENTITY_MATERIAL", "LMV_FINISH"})
                if (line.find(app) != std::string::npos) {
                    // A line is added once, even if it contains two of the names, so the count
                    // below is one of lines and not of matches.
                    lines.push_back(line);
                    break;
                }
            at = end == std::string::npos ? s.size() : end + 1;
        }
        return lines;
    };
    const std::vector<std::string> before = storedLines(first);
    // Without this check two empty results would compare equal and the test would pass with
    // nothing stored.
    EXPECT_GE(before.size(), 5u);  // global, Oak, the binding, the face, the layer-less table
    // The comparison covers the order of the lines as well as their text.
    EXPECT_EQ(storedLines(second), before);
}

}  // namespace
