// INSERT with attributes: the shader block drawing rm_sdb.tvd redefining
// a block and taking its attribute values in the definitions' order, the
// insert placed in the UCS; and a dictionary entry given another key
// without losing its object.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "entitylists.h"
#include "hostfixture.h"
#include "tv/tvdb.h"
#include "tv/tved.h"
#include "tv/tvut.h"

namespace {

using testlists::group;
using testlists::last;
using testlists::List;
using testlists::make;
using testlists::text;

constexpr double pi = 3.14159265358979323846;

// ASSERT_EQ returns from this helper alone, so a setting that fails is reported but the calling
// test runs on. The cast narrows value to 16 bits, so callers must stay within -32768 to 32767.
void setShort(const char* name, int value)
{
    tvResbuf rb{};
    rb.code = TVT_SHORT;
    rb.value.i16 = static_cast<int16_t>(value);
    ASSERT_EQ(tvedSetVar(name, &rb), TV_NORMAL) << name;
}

// The attributes of an insert, (tag, value) in order.
std::vector<std::pair<std::string, std::string>> attributesOf(tvdsName insert)
{
    std::vector<std::pair<std::string, std::string>> found;
    tvdsName next{};
    // insert is a by-value copy used as the cursor, so the caller's name stays put. The walk
    // starts at the entity after the insert and stops at the first that is not an ATTRIB, such as
    // the closing SEQEND; an insert without attributes gives an empty vector.
    while (tvdbEntNext(&insert, &next) == TV_NORMAL) {
        List entity(tvdbEntGet(&next));
        if (text(entity.rb, 0) != "ATTRIB")
            break;
        found.emplace_back(text(entity.rb, 2), text(entity.rb, 1));
        insert = next;
    }
    return found;
}

// The shader block's attributes in their order, with the value a new
// material's insert holds where it is fixed ("" where it is the
// material's own).
const std::pair<const char*, const char*> shaderAttributes[] = {
    {"NAME", ""},
    {"TVRLCOLOR", " "},
    {"COLOR", ""},
    {"OPACITY", "1.0,1.0,1.0"},
    {"SURFACE", "(\"nullsurf\" \"\")"},
    {"SURF1", nullptr},
    {"SURF2", ""},
    {"SURF3", ""},
    {"SURF4", ""},
    {"SHADINGRATE", "-1.0"},
    {"DISPLACEMENT", "(\"nulldisp\" \"\")"},
    {"DISP1", ""},
    {"DISP2", ""},
    {"DISP3", ""},
    {"DISP4", ""},
    {"DBOUND", "0.0"},
    {"SMOOTH", "0"},
    {"ATMOSHPERE", "(\"\" \"\")"},
    {"ATMO1", ""},
    {"ATMO2", ""},
    {"ATMO3", ""},
    {"ATMO4", ""},
    {"TCCORD", "0.0 0.0 1.0 0.0 0.0 1.0 1.0 1.0"},
};

class InsertTest : public HostTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first and the document made after it. A fatal failure in
        // SetUp keeps GoogleTest from running the test body, so the tests can count on a document
        // being there.
        HostTest::SetUp();
        ASSERT_NE(tvhost::newDocument("", nullptr), 0);
    }
};

TEST_F(InsertTest, TheShaderBlockIsRedefinedAndTakesItsValuesInOrder)
{
    // The drawing has an older RM_SDB with one attribute, and an insert.
    const double o[3] = {0, 0, 0};
    // The definition is made piece by piece, and the order matters: BLOCK opens it, ATTDEF adds to
    // it, ENDBLK closes it. Closing is expected to answer TV_KWORD where the other calls answer
    // TV_NORMAL.
    ASSERT_EQ(make(tvutBuildList(TVT_DXF0, "BLOCK", 2, "RM_SDB", 8, "UMBRIX", 70, 2, 10, o, 0)), TV_NORMAL);
    ASSERT_EQ(make(tvutBuildList(TVT_DXF0, "ATTDEF", 10, o, 40, 0.2, 1, "", 2, "OLD", 3, "Old", 70, 1, 0)), TV_NORMAL);
    ASSERT_EQ(make(tvutBuildList(TVT_DXF0, "ENDBLK", 8, "0", 0)), TV_KWORD);
    // Group 66 set to 1 announces that attributes follow, so the insert is complete only once the
    // ATTRIB and the SEQEND below have been made.
    ASSERT_EQ(make(tvutBuildList(TVT_DXF0, "INSERT", 66, 1, 2, "RM_SDB", 10, o, 0)), TV_NORMAL);
    ASSERT_EQ(make(tvutBuildList(TVT_DXF0, "ATTRIB", 10, o, 40, 0.2, 1, "kept", 2, "OLD", 70, 1, 0)), TV_NORMAL);
    ASSERT_EQ(make(tvutBuildList(TVT_DXF0, "SEQEND", 0)), TV_NORMAL);
    // Taken before the command runs, since last() will afterwards name the new insert.
    tvdsName older = last();

    // With ATTDIA 0 and ATTREQ 1 the attribute values are asked for on the command line, where the
    // strings passed to the command can answer them.
    setShort("ATTDIA", 0);
    setShort("ATTREQ", 1);
    // The name=file form loads the definition from the file over the existing one. After the point
    // come X scale, Y scale and rotation; the last three strings answer NAME, TVRLCOLOR and COLOR.
    // The other 20 attributes get no answer and are expected to hold their defaults.
    ASSERT_EQ(tvedCommand(TVT_STR,
                          "_.INSERT",
                          TVT_STR,
                          "rm_sdb=rm_sdb.tvd",
                          TVT_POINT3D,
                          o,
                          TVT_REAL,
                          25.4,
                          TVT_REAL,
                          25.4,
                          TVT_REAL,
                          0.0,
                          TVT_STR,
                          "",
                          TVT_STR,
                          " ",
                          TVT_STR,
                          "",
                          0),
              TV_NORMAL)
        << transcript;
    tvdsName insert = last();
    auto attributes = attributesOf(insert);
    // The count is fatal because the loop below indexes both sequences up to 22 without a check.
    ASSERT_EQ(attributes.size(), 23u);
    for (size_t i = 0; i < 23; ++i) {
        SCOPED_TRACE(shaderAttributes[i].first);
        EXPECT_EQ(attributes[i].first, shaderAttributes[i].first);
        // A null expected value, as for SURF1, skips the comparison, while "" is compared and
        // demands an empty value.
        if (shaderAttributes[i].second) {
            EXPECT_EQ(attributes[i].second, shaderAttributes[i].second);
        }
    }
    // The definition now is the drawing file's: its 23 definitions first.
    List definition(tvdbTblSearch("BLOCK", "RM_SDB", 0));
    // Group -2 of the block's table entry names the first entity in the definition, from which the
    // loop steps on.
    tvdsName member = group(definition.rb, -2)->value.name;
    for (size_t i = 0; i < 23; ++i) {
        List entity(tvdbEntGet(&member));
        EXPECT_EQ(text(entity.rb, 0), "ATTDEF");
        EXPECT_EQ(text(entity.rb, 2), shaderAttributes[i].first);
        // Only the lowest bit is tested, so other flags may be set as well: 9 & 1 is still 1.
        EXPECT_EQ(group(entity.rb, 70)->value.i16 & 1, 1) << "invisible";
        tvdsName next{};
        // This step must succeed on the last pass too, so the definition needs at least one more
        // entity after its 23 attribute definitions.
        ASSERT_EQ(tvdbEntNext(&member, &next), TV_NORMAL);
        member = next;
    }
    // The older insert keeps its own attribute.
    auto kept = attributesOf(older);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].second, "kept");
    List made(tvdbEntGet(&insert));
    EXPECT_EQ(group(made.rb, 41)->value.real, 25.4);
    EXPECT_EQ(group(made.rb, 42)->value.real, 25.4);

    // Every value answered lands in its attribute, in order.
    tvResbuf* list = tvutBuildList(
        TVT_STR, "_.INSERT", TVT_STR, "RM_SDB", TVT_STR, "0,0,0", TVT_STR, "", TVT_STR, "", TVT_STR, "", 0);
    // The list starts with six nodes: the command, the block name, the point and three empty
    // answers for the scales and the rotation. The loop below hangs one node per attribute on its
    // end, "v1" to "v23", which makes 29.
    tvResbuf* tail = list;
    while (tail->next)
        tail = tail->next;
    for (int i = 1; i <= 23; ++i) {
        tail->next = tvutBuildList(TVT_STR, ("v" + std::to_string(i)).c_str(), 0);
        tail = tail->next;
    }
    ASSERT_EQ(tvedCmd(list), TV_NORMAL) << transcript;
    // One release at the head covers the appended nodes too, as they are linked into the same
    // chain.
    tvutRelRb(list);
    auto answered = attributesOf(last());
    ASSERT_EQ(answered.size(), 23u);
    for (size_t i = 0; i < 23; ++i)
        EXPECT_EQ(answered[i].second, "v" + std::to_string(i + 1));
    // Without attribute requests the defaults are taken and a value left
    // over is refused.
    setShort("ATTREQ", 0);
    // The six leading answers are those of the call before, which succeeded; what differs is
    // ATTREQ and that "Brass" finds no prompt to answer.
    EXPECT_EQ(tvedCommand(TVT_STR,
                          "_.INSERT",
                          TVT_STR,
                          "RM_SDB",
                          TVT_STR,
                          "0,0,0",
                          TVT_STR,
                          "",
                          TVT_STR,
                          "",
                          TVT_STR,
                          "",
                          TVT_STR,
                          "Brass",
                          0),
              TV_ERROR);
}

// The origin is moved to world X 10, so a point typed as 0,0,0 must be stored as 10,0,0. The
// attribute is then checked for the same shift, scale and rotation as its insert.
TEST_F(InsertTest, AnInsertLiesInTheUcsAndItsAttributesFollowItsTurn)
{
    const double origin[3] = {10, 0, 0};
    ASSERT_EQ(tvedCommand(TVT_STR, "_.UCS", TVT_STR, "_ORIGIN", TVT_POINT3D, origin, 0), TV_NORMAL);
    setShort("ATTREQ", 0);
    ASSERT_EQ(
        tvedCommand(
            TVT_STR, "_.INSERT", TVT_STR, "DIRECT", TVT_STR, "0,0,0", TVT_REAL, 2.0, TVT_STR, "", TVT_REAL, 30.0, 0),
        TV_NORMAL)
        << transcript;
    tvdsName insert = last(), attrib{};
    List made(tvdbEntGet(&insert));
    EXPECT_NEAR(group(made.rb, 10)->value.point[0], 10.0, 1e-12);
    // The command takes the angle in degrees and the entity holds radians: 30 * pi / 180 = pi / 6.
    EXPECT_NEAR(group(made.rb, 50)->value.real, pi / 6, 1e-12);
    // The Y scale was answered with "", which takes over the X scale of 2.0.
    EXPECT_EQ(group(made.rb, 42)->value.real, 2.0);
    // The UCS is shifted but not tilted, so the normal is the default Z axis and group 210 is left
    // out of the list.
    EXPECT_EQ(group(made.rb, 210), nullptr);
    ASSERT_EQ(tvdbEntNext(&insert, &attrib), TV_NORMAL);
    List att(tvdbEntGet(&attrib));
    EXPECT_NEAR(group(att.rb, 10)->value.point[0], 10.0, 1e-12);  // the definition at the block's origin
    // The text height grows with the insert: 0.2 in the definition times the scale 2.0 gives 0.4.
    EXPECT_NEAR(group(att.rb, 40)->value.real, 0.4, 1e-12);
    EXPECT_NEAR(group(att.rb, 50)->value.real, pi / 6, 1e-12);
    // A zero scale is refused as soon as it is given; no rotation follows it in the list.
    EXPECT_EQ(tvedCommand(TVT_STR, "_.INSERT", TVT_STR, "DIRECT", TVT_STR, "0,0,0", TVT_REAL, 0.0, 0), TV_ERROR);
}

TEST_F(InsertTest, ADictionaryEntryTakesAnotherKeyAndKeepsItsObject)
{
    ASSERT_EQ(tvdbRegApp("LMV_FINISH"), TV_NORMAL);
    tvdsName named{}, table{}, fresh{};
    ASSERT_EQ(tvdbNamedObjDict(&named), TV_NORMAL);
    tvResbuf* d = tvutBuildList(TVT_DXF0, "DICTIONARY", 0);
    // One list serves for two calls, each making an object of its own, and is released after the
    // second.
    ASSERT_EQ(tvdbEntMakeX(d, &table), TV_NORMAL);
    ASSERT_EQ(tvdbEntMakeX(d, &fresh), TV_NORMAL);
    tvutRelRb(d);
    ASSERT_EQ(tvdbDictAdd(&named, "LMV_TCITABLE", &table), TV_NORMAL);
    ASSERT_EQ(tvdbDictAdd(&named, "LMV_TCITABLE_NEW", &fresh), TV_NORMAL);
    // The new table in its place: the old removed (its object erased),
    // the new one given the key, the same object under it.
    ASSERT_EQ(tvdbDictRemove(&named, "LMV_TCITABLE"), TV_NORMAL);
    // The removal has to come first, because renaming to a key still in use is refused, as shown
    // further down.
    ASSERT_EQ(tvdbDictRename(&named, "LMV_TCITABLE_NEW", "LMV_TCITABLE"), TV_NORMAL);
    List entry(tvdbDictSearch(&named, "LMV_TCITABLE", 0));
    ASSERT_NE(entry.rb, nullptr);
    tvdsName under = group(entry.rb, -1)->value.name;
    // Both words of the name are compared, which proves that the entry leads to the very object
    // made as fresh and not to a copy.
    EXPECT_EQ(under.w[0], fresh.w[0]);
    EXPECT_EQ(under.w[1], fresh.w[1]);
    List gone(tvdbDictSearch(&named, "LMV_TCITABLE_NEW", 0));
    EXPECT_EQ(gone.rb, nullptr);
    EXPECT_EQ(tvdbEntGet(&table), nullptr) << "the removed table's object is erased";
    // Refusals: an unknown key, a taken one, an empty one.
    tvResbuf rb{};
    EXPECT_EQ(tvdbDictRename(&named, "NOSUCH", "OTHER"), TV_ERROR);
    // ERRNO is read directly after the refused call, before another call can change it.
    tvedGetVar("ERRNO", &rb);
    EXPECT_EQ(rb.value.i16, TV_ERRNO_NOT_FOUND);
    tvResbuf* d2 = tvutBuildList(TVT_DXF0, "DICTIONARY", 0);
    tvdsName other{};
    ASSERT_EQ(tvdbEntMakeX(d2, &other), TV_NORMAL);
    tvutRelRb(d2);
    ASSERT_EQ(tvdbDictAdd(&named, "OTHER", &other), TV_NORMAL);
    EXPECT_EQ(tvdbDictRename(&named, "OTHER", "LMV_TCITABLE"), TV_ERROR);
    tvedGetVar("ERRNO", &rb);
    EXPECT_EQ(rb.value.i16, TV_ERRNO_BAD_ARGUMENT);
    EXPECT_EQ(tvdbDictRename(&named, "OTHER", ""), TV_ERROR);
    // The object interface does the same.
    TvDbObject* object = nullptr;
    // The object id is built from the two words of the dictionary's entity name. The refused
    // renames above left the entry under "OTHER", which the first rename here relies on.
    ASSERT_EQ(tvdbOpenTvDbObject(&object, TvDbObjectId{{named.w[0], named.w[1]}}, tvdbForWrite), tvdbOk);
    auto* dictionary = static_cast<TvDbDictionary*>(object);
    EXPECT_EQ(dictionary->renameEntry("OTHER", "SECOND"), tvdbOk);
    // "OTHER" went away with the rename before, so this fails for the missing key, whereas the
    // next call fails for a key that is taken.
    EXPECT_EQ(dictionary->renameEntry("OTHER", "THIRD"), tvdbKeyNotFound);
    EXPECT_EQ(dictionary->renameEntry("SECOND", "LMV_TCITABLE"), tvdbInvalidInput);
    EXPECT_TRUE(dictionary->has("SECOND"));
    object->close();
    // Undo gives the old key back.
    tvhost::endLine();
    // The rename stands alone between two endLine calls, so U takes back this step only: the key
    // returns from "FOURTH" to "SECOND", not as far as "OTHER".
    ASSERT_EQ(tvdbDictRename(&named, "SECOND", "FOURTH"), TV_NORMAL);
    tvhost::endLine();
    ASSERT_EQ(tvedCommand(TVT_STR, "_.U", 0), TV_NORMAL);
    List back(tvdbDictSearch(&named, "SECOND", 0));
    EXPECT_NE(back.rb, nullptr);
    List renamed(tvdbDictSearch(&named, "FOURTH", 0));
    EXPECT_EQ(renamed.rb, nullptr);
}

// refuseCall arms a single failure for the named call, after as many successes as its second
// argument says, or at the very next call without one. Each refusal is followed by the same call
// succeeding, which shows that it changed nothing and is used up.
TEST_F(InsertTest, ACallRefusedForATestFailsOnceAfterItsSkips)
{
    tvdsName named{}, a{}, b{};
    ASSERT_EQ(tvdbNamedObjDict(&named), TV_NORMAL);
    tvResbuf* d = tvutBuildList(TVT_DXF0, "DICTIONARY", 0);
    ASSERT_EQ(tvdbEntMakeX(d, &a), TV_NORMAL);
    ASSERT_EQ(tvdbEntMakeX(d, &b), TV_NORMAL);
    tvutRelRb(d);
    // The second add is refused, the third goes through again.
    tvhost::refuseCall("tvdbDictAdd", 1);
    EXPECT_EQ(tvdbDictAdd(&named, "A", &a), TV_NORMAL);
    EXPECT_EQ(tvdbDictAdd(&named, "B", &b), TV_ERROR);
    tvResbuf rb{};
    tvedGetVar("ERRNO", &rb);
    EXPECT_EQ(rb.value.i16, TV_ERRNO_BAD_ARGUMENT);
    // The same key and object as in the refused call: had that one added "B" after all, the key
    // would be taken now.
    EXPECT_EQ(tvdbDictAdd(&named, "B", &b), TV_NORMAL);
    // Other calls are not touched; "" clears a refusal not yet made.
    tvhost::refuseCall("tvdbDictRename");
    EXPECT_EQ(tvdbDictRemove(&named, "A"), TV_NORMAL);
    tvhost::refuseCall("");
    EXPECT_EQ(tvdbDictRename(&named, "B", "C"), TV_NORMAL);
    tvhost::refuseCall("tvdbEntMod");
    List entry(tvdbDictSearch(&named, "C", 0));
    ASSERT_NE(entry.rb, nullptr);
    // The list holds nothing but the entity name, so it changes no data. Passing the identical
    // list twice shows that the first failure comes from the armed refusal and not from the list.
    tvResbuf* mod = tvutBuildList(-1, &group(entry.rb, -1)->value.name, 0);
    EXPECT_EQ(tvdbEntMod(mod), TV_ERROR);
    EXPECT_EQ(tvdbEntMod(mod), TV_NORMAL);
    tvutRelRb(mod);
    // An open object's extended data.
    ASSERT_EQ(tvdbRegApp("TESTAPP"), TV_NORMAL);
    // The application name must be registered before extended data can be attached under it, hence
    // the tvdbRegApp call above.
    tvResbuf* data = tvutBuildList(TVG_XD_APP, "TESTAPP", TVG_XD_INT16, 1, 0);
    TvDbObject* object = nullptr;
    ASSERT_EQ(tvdbOpenTvDbObject(&object, TvDbObjectId{{b.w[0], b.w[1]}}, tvdbForWrite), tvdbOk);
    tvhost::refuseCall("setXData");
    // A method is armed by its bare name, and its refusal comes back as tvdbInvalidInput instead
    // of TV_ERROR.
    EXPECT_EQ(object->setXData(data), tvdbInvalidInput);
    EXPECT_EQ(object->setXData(data), tvdbOk);
    object->close();
    tvutRelRb(data);
    tvhost::refuseCall("tvdbDictRemove");
    EXPECT_EQ(tvdbDictRemove(&named, "C"), TV_ERROR);
    // This can succeed only because the refused removal left "C" in the dictionary.
    EXPECT_EQ(tvdbDictRemove(&named, "C"), TV_NORMAL);
}

}  // namespace
