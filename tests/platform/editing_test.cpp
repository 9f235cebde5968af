// The user's editing of a drawing: the light block drawings that INSERT
// finds, COPY, MOVE, ROTATE, SCALE and MIRROR with the extended data that
// follows its entity, UNDO taking groups back, and the database reactors
// hearing each change once.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "entitylists.h"
#include "hostfixture.h"
#include "tv/tvdb.h"
#include "tv/tved.h"
#include "tv/tvut.h"

namespace {

using testlists::group;
using testlists::handleOf;
using testlists::last;
using testlists::List;
using testlists::make;
using testlists::text;

constexpr double pi = 3.14159265358979323846;

// An entity name is a pair of words, and two names are equal only when both words match. The tests
// use this to tell a copy from its original.
bool same(const tvdsName& a, const tvdsName& b) { return a.w[0] == b.w[0] && a.w[1] == b.w[1]; }

// Compares each coordinate within an absolute 1e-9, so the rounding of a quarter turn passes. The
// checks are non-fatal, so one wrong point reports each coordinate that is off, each labelled with
// `what`.
void expectPoint(const double* got, double x, double y, double z, const std::string& what)
{
    EXPECT_NEAR(got[0], x, 1e-9) << what;
    EXPECT_NEAR(got[1], y, 1e-9) << what;
    EXPECT_NEAR(got[2], z, 1e-9) << what;
}

// What a reactor heard: "appended 2A", "modified 2A", "erased 2A",
// "restored 2A".
class Listener : public TvDbDatabaseReactor {
public:
    void objectAppended(const TvDbDatabase*, const TvDbObject* object) override
    {
        // The handle is turned into text while the notification runs, so the record needs no
        // object pointer afterwards.
        heard.push_back(describe("appended", object));
    }
    void objectModified(const TvDbDatabase*, const TvDbObject* object) override
    {
        heard.push_back(describe("modified", object));
    }
    // One callback serves both directions: `erased` is true when the object goes and false when it
    // comes back.
    void objectErased(const TvDbDatabase*, const TvDbObject* object, bool erased) override
    {
        heard.push_back(describe(erased ? "erased" : "restored", object));
    }
    // Hands over what was heard since the previous call and leaves the record empty. The tests
    // call it to compare events and also, ignoring the result, to drop the events of a setup step.
    std::vector<std::string> take()
    {
        std::vector<std::string> h;
        h.swap(heard);
        return h;
    }

private:
    static std::string describe(const char* what, const TvDbObject* object)
    {
        return std::string(what) + " " + object->handle();
    }
    // Kept in order of arrival; the undo checks compare that order as well as the content.
    std::vector<std::string> heard;
};

// Gives each test a new document in which the application name MAPS is registered, the name under
// which lampInsert stores extended data and withData reads it back.
class EditingTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        ASSERT_NE(tvhost::newDocument("", nullptr), 0);
        ASSERT_EQ(tvdbRegApp("MAPS"), TV_NORMAL);
    }

    // A light insert at (1, 0, 0) with its name attribute and extended
    // data: a handle, a world position (2, 0, 0) and a distance 3.
    tvdsName lampInsert()
    {
        const double at[3] = {1, 0, 0}, target[3] = {2, 0, 0};
        // The answers go in prompt order: block, point, three Enters where the block drawing test
        // gives 1.0, 1.0 and 0.0, then SUN for the attribute. The final 0 ends the variadic list.
        EXPECT_EQ(tvedCommand(TVT_STR,
                              "_.INSERT",
                              TVT_STR,
                              "direct",
                              TVT_POINT3D,
                              at,
                              TVT_STR,
                              "",
                              TVT_STR,
                              "",
                              TVT_STR,
                              "",
                              TVT_STR,
                              "SUN",
                              0),
                  TV_NORMAL)
            << transcript;
        // The name is that of the insert itself, although its attribute was made with it; callers
        // reach the attribute with tvdbEntNext.
        tvdsName insert = last();
        // The -1 group names the entity to change and -3 opens the extended data. The position is
        // put one unit away from the insert's own point, so a turn about that point moves the one
        // and leaves the other.
        tvResbuf* list = tvutBuildList(-1, &insert, -3, 1001, "MAPS", 1005, "2F", 1011, target, 1041, 3.0, 0);
        EXPECT_EQ(tvdbEntMod(list), TV_NORMAL) << transcript;
        tvutRelRb(list);
        return insert;
    }

    // Reads an entity together with its MAPS extended data. The application filter is released
    // here; the returned list belongs to the caller, and the tests hand it to a List.
    static tvResbuf* withData(const tvdsName& name)
    {
        tvResbuf* apps = tvutBuildList(TVT_STR, "MAPS", 0);
        tvResbuf* list = tvdbEntGetX(&name, apps);
        tvutRelRb(apps);
        return list;
    }
};

TEST_F(EditingTest, LightBlockDrawingsBeginWithAnInvisibleNameAttribute)
{
    for (const char* block : {"OVERHEAD", "DIRECT", "SH_SPOT"}) {
        SCOPED_TRACE(block);
        std::string file = std::string(block) + ".tvd";
        // SH_SPOT becomes sh_spot.tvd, for instance. The inner cast matters because std::tolower
        // is undefined for negative values other than EOF, which a plain char may hold.
        for (char& c : file)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        char found[4096];
        ASSERT_EQ(tvedFindFile(file.c_str(), found, sizeof found), TV_NORMAL);
        const double at[3] = {0, 0, 0};
        // ATTREQ is set to 0, so the insert asks for no attribute values and the answers below end
        // with the rotation. The attribute must still be created, as the end of the loop checks.
        tvResbuf off{};
        off.code = TVT_SHORT;
        ASSERT_EQ(tvedSetVar("ATTREQ", &off), TV_NORMAL);
        ASSERT_EQ(
            tvedCommand(
                TVT_STR, "_.INSERT", TVT_STR, block, TVT_POINT3D, at, TVT_REAL, 1.0, TVT_REAL, 1.0, TVT_REAL, 0.0, 0),
            TV_NORMAL)
            << transcript;
        // INSERT has brought the definition into the block table by now. The -2 group of the table
        // entry names the first entity of the block, where the attribute definition must stand.
        List definition(tvdbTblSearch("BLOCK", block, 0));
        ASSERT_NE(definition.rb, nullptr);
        tvdsName first = group(definition.rb, -2)->value.name;
        List attdef(tvdbEntGet(&first));
        EXPECT_EQ(text(attdef.rb, 0), "ATTDEF");
        EXPECT_EQ(text(attdef.rb, 2), "SNAME");
        // Bit 1 of group 70 marks an attribute definition as invisible; the mask ignores the other
        // flags. The attribute made from it is held to the same test below.
        EXPECT_EQ(group(attdef.rb, 70)->value.i16 & 1, 1);
        // The block holds an icon besides.
        tvdsName next{};
        ASSERT_EQ(tvdbEntNext(&first, &next), TV_NORMAL);
        // An insert's attributes follow it in the entity order, so the next entity after it is its
        // first attribute.
        tvdsName insert = last(), attrib{};
        ASSERT_EQ(tvdbEntNext(&insert, &attrib), TV_NORMAL);
        List att(tvdbEntGet(&attrib));
        EXPECT_EQ(text(att.rb, 0), "ATTRIB");
        EXPECT_EQ(text(att.rb, 2), "SNAME");
        EXPECT_EQ(group(att.rb, 70)->value.i16 & 1, 1);
    }
}

TEST_F(EditingTest, CopyMakesNewHandlesAndKeepsTheDataOfItsEntity)
{
    tvdsName insert = lampInsert(), attrib{};
    ASSERT_EQ(tvdbEntNext(&insert, &attrib), TV_NORMAL);
    // The handles are noted before the copy, to be compared with those of the new insert and the
    // new attribute.
    std::string insertHandle = handleOf(insert), attribHandle = handleOf(attrib);
    const double from[3] = {0, 0, 0}, to[3] = {5, 0, 0};
    ASSERT_EQ(tvedCommand(TVT_STR, "_.COPY", TVT_ENAME, &insert, TVT_STR, "", TVT_POINT3D, from, TVT_POINT3D, to, 0),
              TV_NORMAL)
        << transcript;
    tvdsName copy = last(), copyAttrib{};
    ASSERT_FALSE(same(copy, insert));
    EXPECT_NE(handleOf(copy), insertHandle);
    ASSERT_EQ(tvdbEntNext(&copy, &copyAttrib), TV_NORMAL);
    EXPECT_NE(handleOf(copyAttrib), attribHandle);
    EXPECT_NE(handleOf(copyAttrib), handleOf(copy));
    List c(withData(copy));
    // The copy is displaced by (5,0,0) - (0,0,0), so the insert's x goes from 1 to 6 and the 1011
    // position from 2 to 7.
    expectPoint(group(c.rb, 10)->value.point, 6, 0, 0, "the copy's point");
    const tvResbuf* x = group(c.rb, -3);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(text(x, 1005), "2F");  // a handle it refers to stays
    expectPoint(group(x, 1011)->value.point, 7, 0, 0, "1011");
    // Exact equality is meant: a plain displacement must leave a distance untouched.
    EXPECT_EQ(group(x, 1041)->value.real, 3.0);
    List a(tvdbEntGet(&copyAttrib));
    EXPECT_EQ(text(a.rb, 1), "SUN");
    // The attribute has to travel with its insert: same displacement, and its text SUN kept.
    expectPoint(group(a.rb, 10)->value.point, 6, 0, 0, "the copy's attribute");
    // The original stays where it was.
    List o(withData(insert));
    expectPoint(group(o.rb, 10)->value.point, 1, 0, 0, "the original");
    expectPoint(group(group(o.rb, -3), 1011)->value.point, 2, 0, 0, "the original's 1011");
    // A typed second point of Enter takes the first as the displacement.
    ASSERT_EQ(tvedCommand(TVT_STR, "_.COPY", TVT_ENAME, &insert, TVT_STR, "", TVT_STR, "0,3,0", TVT_STR, "", 0),
              TV_NORMAL);
    List d(tvdbEntGet(&insert));
    tvdsName second = last();
    List s(tvdbEntGet(&second));
    expectPoint(group(s.rb, 10)->value.point, 1, 3, 0, "copy by a displacement");
}

TEST_F(EditingTest, TransformingCommandsCarryWorldPositionsAndScaleDistances)
{
    // One row for each command. ROTATE by 90 about (1,0,0) leaves the insert on the base point and
    // turns the offset (1,0,0) of the 1011 position into (0,1,0), giving (1,1,0). SCALE by 2 about
    // the origin doubles x from 1 to 2 and from 2 to 4, and the distance from 3 to 6.
    struct Case {
        const char* what;
        std::vector<const char*> answers;  // after the object and the Enter
        double point[3];                   // the insert's point after
        double position[3];                // its 1011 after
        double distance;                   // its 1041 after
        bool copies;                       // the result is a new entity
        // False only where MIRROR is answered _Y, which erases the source; an Enter keeps it. For
        // the mirror line x = 3, a point at x goes to 6 - x, so 1 becomes 5 and 2 becomes 4.
        bool originalStays;
    } cases[] = {
        {"MOVE", {"0,0,0", "0,0,4"}, {1, 0, 4}, {2, 0, 4}, 3.0, false, true},
        {"ROTATE", {"1,0,0", "90"}, {1, 0, 0}, {1, 1, 0}, 3.0, false, true},
        {"SCALE", {"0,0,0", "2"}, {2, 0, 0}, {4, 0, 0}, 6.0, false, true},
        {"MIRROR", {"0,0,0", "0,1,0", ""}, {-1, 0, 0}, {-2, 0, 0}, 3.0, true, true},
        {"MIRROR", {"3,0,0", "3,1,0", "_Y"}, {5, 0, 0}, {4, 0, 0}, 3.0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what + std::string(" ") + c.answers[0]);
        // Every case starts from a fresh insert at (1,0,0), so no result depends on the row before
        // it.
        tvdsName insert = lampInsert();
        tvResbuf* list = tvutBuildList(TVT_STR, c.what, TVT_ENAME, &insert, TVT_STR, "", 0);
        // The number of answers differs from row to row, so they are chained on at the end of the
        // list. Each call in the loop builds a single node, which becomes the new tail, and the
        // one release after the command frees the whole chain.
        tvResbuf* tail = list;
        while (tail->next)
            tail = tail->next;
        for (const char* answer : c.answers) {
            tail->next = tvutBuildList(TVT_STR, answer, 0);
            tail = tail->next;
        }
        ASSERT_EQ(tvedCmd(list), TV_NORMAL) << transcript;
        tvutRelRb(list);
        // MIRROR makes a new entity, which is then the last one; the other commands change the
        // insert in place under its old name.
        tvdsName result = c.copies ? last() : insert;
        if (c.copies) {
            ASSERT_FALSE(same(result, insert));
        }
        List after(withData(result));
        ASSERT_NE(after.rb, nullptr);
        // The insert's point in the world: its extrusion may be turned.
        const double* p = group(after.rb, 10)->value.point;
        // Group 10 is in the entity's own coordinate system. It can be compared directly with
        // world numbers only when no extrusion (210) is present.
        if (!group(after.rb, 210))
            expectPoint(p, c.point[0], c.point[1], c.point[2], "the insert's point");
        // The entity name as source means its own coordinate system, and the short 0 as target
        // means the world. This check holds with or without a turned extrusion, so it runs for
        // every case.
        tvResbuf ocs{}, world{};
        ocs.code = TVT_ENAME;
        ocs.value.name = result;
        world.code = TVT_SHORT;
        double w[3];
        ASSERT_EQ(tvedTrans(p, &ocs, &world, 0, w), TV_NORMAL);
        expectPoint(w, c.point[0], c.point[1], c.point[2], "the insert's point in the world");
        const tvResbuf* x = group(after.rb, -3);
        // 1011 is already a world position, so it is compared without conversion.
        expectPoint(group(x, 1011)->value.point, c.position[0], c.position[1], c.position[2], "1011");
        EXPECT_NEAR(group(x, 1041)->value.real, c.distance, 1e-12);
        // An erased entity yields no list, so a null here means that the source is gone.
        List original(tvdbEntGet(&insert));
        EXPECT_EQ(original.rb != nullptr, c.originalStays);
    }
    // The objects answered are the previous selection for the next
    // command; a scale of 0 and an unknown answer are refused.
    tvdsName insert = lampInsert();
    // Refused for its factor, yet the insert it was given still becomes the previous selection
    // that _P picks up next.
    EXPECT_EQ(tvedCommand(TVT_STR, "_.SCALE", TVT_ENAME, &insert, TVT_STR, "", TVT_STR, "0,0,0", TVT_REAL, 0.0, 0),
              TV_ERROR);
    EXPECT_EQ(tvedCommand(TVT_STR, "_.MOVE", TVT_STR, "_P", TVT_STR, "", TVT_STR, "0,0,0", TVT_STR, "1,1,0", 0),
              TV_NORMAL);
    List moved(tvdbEntGet(&insert));
    // (1,0,0) moved by (1,1,0). The result also shows that the refused scale left the insert where
    // it was.
    expectPoint(group(moved.rb, 10)->value.point, 2, 1, 0, "moved as the previous selection");
    EXPECT_EQ(tvedCommand(TVT_STR,
                          "_.MIRROR",
                          TVT_ENAME,
                          &insert,
                          TVT_STR,
                          "",
                          TVT_STR,
                          "0,0,0",
                          TVT_STR,
                          "0,1,0",
                          TVT_STR,
                          "PERHAPS",
                          0),
              TV_ERROR);
}

TEST_F(EditingTest, UndoTakesBackGroupsErasingWhatTheyMadeAndRestoringWhatTheyErased)
{
    const double a[3] = {0, 0, 0}, b[3] = {1, 0, 0};
    // Changes outside a group belong to the line that made them.
    ASSERT_EQ(make(tvutBuildList(TVT_DXF0, "LINE", 10, a, 11, b, 0)), TV_NORMAL);
    tvdsName line = last();
    // Closes the undo group of the line just made, so COPY below starts a group of its own.
    tvhost::endLine();
    const double from[3] = {0, 0, 0}, to[3] = {0, 5, 0};
    ASSERT_EQ(tvedCommand(TVT_STR, "_.COPY", TVT_ENAME, &line, TVT_STR, "", TVT_POINT3D, from, TVT_POINT3D, to, 0),
              TV_NORMAL);
    tvdsName copy = last();
    ASSERT_EQ(tvedCommand(TVT_STR, "_.ERASE", TVT_ENAME, &line, TVT_STR, "", 0), TV_NORMAL);
    EXPECT_EQ(tvdbEntGet(&line), nullptr);
    // Takes back the ERASE alone; the earlier COPY has to survive, which is checked next.
    ASSERT_EQ(tvedCommand(TVT_STR, "_.U", 0), TV_NORMAL);
    List back(tvdbEntGet(&line));
    EXPECT_NE(back.rb, nullptr) << "U restores what ERASE erased";
    List stillCopied(tvdbEntGet(&copy));
    EXPECT_NE(stillCopied.rb, nullptr);
    // The two groups still left are the COPY and the making of the line, so both entities
    // disappear.
    ASSERT_EQ(tvedCommand(TVT_STR, "_.UNDO", TVT_SHORT, 2, 0), TV_NORMAL);
    EXPECT_EQ(tvdbEntGet(&copy), nullptr) << "the copy is gone";
    EXPECT_EQ(tvdbEntGet(&line), nullptr) << "the line made on the first line is gone";
    tvdsName none{};
    // With both lines gone the drawing holds no entity, and asking for the last one fails.
    EXPECT_EQ(tvdbEntLast(&none), TV_ERROR);
    // Nothing left to take back is no error.
    EXPECT_EQ(tvedCommand(TVT_STR, "_.U", 0), TV_NORMAL);

    // A module's group: everything between _GROUP and _END goes at once;
    // a modification gets its groups back.
    ASSERT_EQ(make(tvutBuildList(TVT_DXF0, "LINE", 10, a, 11, b, 62, 1, 0)), TV_NORMAL);
    tvdsName kept = last();
    // Puts the making of `kept` into a group of its own, so the U after _END leaves the entity in
    // place and reverts only what was done to it.
    tvhost::endLine();
    ASSERT_EQ(tvedCommand(TVT_STR, "_.UNDO", TVT_STR, "_GROUP", 0), TV_NORMAL);
    ASSERT_EQ(make(tvutBuildList(TVT_DXF0, "LINE", 10, b, 11, a, 0)), TV_NORMAL);
    tvdsName inGroup = last();
    // Colour 1 becomes 5 here and the MOVE shifts the line by 2 in z: two different changes to one
    // entity inside the group, both to be reverted by a single U.
    tvResbuf* mod = tvutBuildList(-1, &kept, 62, 5, 0);
    ASSERT_EQ(tvdbEntMod(mod), TV_NORMAL);
    tvutRelRb(mod);
    ASSERT_EQ(tvedCommand(TVT_STR, "_.MOVE", TVT_ENAME, &kept, TVT_STR, "", TVT_STR, "0,0,0", TVT_STR, "0,0,2", 0),
              TV_NORMAL);
    EXPECT_EQ(tvedCommand(TVT_STR, "_.U", 0), TV_ERROR) << "no undo while a group is open";
    ASSERT_EQ(tvedCommand(TVT_STR, "_.UNDO", TVT_STR, "_END", 0), TV_NORMAL);
    // One U for three changes: the new line goes, `kept` has colour 1 again and starts at (0,0,0).
    ASSERT_EQ(tvedCommand(TVT_STR, "_.U", 0), TV_NORMAL);
    EXPECT_EQ(tvdbEntGet(&inGroup), nullptr);
    List restored(tvdbEntGet(&kept));
    ASSERT_NE(restored.rb, nullptr);
    EXPECT_EQ(group(restored.rb, 62)->value.i16, 1);
    expectPoint(group(restored.rb, 10)->value.point, 0, 0, 0, "the move taken back");

    // A block redefined by INSERT gets its entities back.
    auto secondMember = [](const char* block) {
        // The first member is the name attribute in either drawing, so the type of the second
        // tells which drawing the definition came from: 3DFACE for overhead, LINE for direct.
        List definition(tvdbTblSearch("BLOCK", block, 0));
        tvdsName first = group(definition.rb, -2)->value.name, second{};
        EXPECT_EQ(tvdbEntNext(&first, &second), TV_NORMAL);
        List member(tvdbEntGet(&second));
        return text(member.rb, 0);
    };
    ASSERT_EQ(tvedCommand(TVT_STR,
                          "_.INSERT",
                          TVT_STR,
                          "OVERHEAD",
                          TVT_STR,
                          "0,0",
                          TVT_STR,
                          "",
                          TVT_STR,
                          "",
                          TVT_STR,
                          "",
                          TVT_STR,
                          "",
                          0),
              TV_NORMAL)
        << transcript;
    EXPECT_EQ(secondMember("OVERHEAD"), "3DFACE");
    // The form name=file redefines the existing block OVERHEAD from the drawing direct, so its
    // second member changes from 3DFACE to LINE.
    ASSERT_EQ(tvedCommand(TVT_STR,
                          "_.INSERT",
                          TVT_STR,
                          "OVERHEAD=direct",
                          TVT_STR,
                          "0,0",
                          TVT_STR,
                          "",
                          TVT_STR,
                          "",
                          TVT_STR,
                          "",
                          TVT_STR,
                          "",
                          0),
              TV_NORMAL)
        << transcript;
    EXPECT_EQ(secondMember("OVERHEAD"), "LINE");
    // Has to bring back the former definition of the block, not only remove the insert that the
    // same command made.
    ASSERT_EQ(tvedCommand(TVT_STR, "_.U", 0), TV_NORMAL);
    EXPECT_EQ(secondMember("OVERHEAD"), "3DFACE");

    // A dictionary gets its entries back.
    tvdsName dictionary{}, entry{};
    ASSERT_EQ(tvdbNamedObjDict(&dictionary), TV_NORMAL);
    tvResbuf* d = tvutBuildList(TVT_DXF0, "DICTIONARY", 0);
    // The object is made without a place in the drawing; tvdbDictAdd then enters it in the named
    // object dictionary under TABLE.
    ASSERT_EQ(tvdbEntMakeX(d, &entry), TV_NORMAL);
    tvutRelRb(d);
    ASSERT_EQ(tvdbDictAdd(&dictionary, "TABLE", &entry), TV_NORMAL);
    // Separates the adding from the removal. Without it both would fall into one group, and the U
    // below would take back the adding too.
    tvhost::endLine();
    ASSERT_EQ(tvdbDictRemove(&dictionary, "TABLE"), TV_NORMAL);
    tvhost::endLine();
    ASSERT_EQ(tvedCommand(TVT_STR, "_.U", 0), TV_NORMAL);
    List found(tvdbDictSearch(&dictionary, "TABLE", 0));
    EXPECT_NE(found.rb, nullptr) << "the removed entry is back with its object";

    // Undo turned off forgets the groups and refuses U.
    ASSERT_EQ(tvedCommand(TVT_STR, "_.UNDO", TVT_STR, "_CONTROL", TVT_STR, "_NONE", 0), TV_NORMAL);
    EXPECT_EQ(tvedCommand(TVT_STR, "_.U", 0), TV_ERROR);
    ASSERT_EQ(tvedCommand(TVT_STR, "_.UNDO", TVT_STR, "_CONTROL", TVT_STR, "_ALL", 0), TV_NORMAL);
    // Undo is on again, but the groups from before _NONE are gone. U therefore succeeds with
    // nothing to take back, and the entry must still be there.
    ASSERT_EQ(tvedCommand(TVT_STR, "_.U", 0), TV_NORMAL);
    List stillThere(tvdbDictSearch(&dictionary, "TABLE", 0));
    EXPECT_NE(stillThere.rb, nullptr);
    // A count of groups to take back must be at least 1.
    EXPECT_EQ(tvedCommand(TVT_STR, "_.UNDO", TVT_STR, "0", 0), TV_ERROR);
}

TEST_F(EditingTest, ReactorsHearEachHostSideChangeOnceAfterIt)
{
    Listener listener;
    TvDbDatabase* db = tvdbHostServices()->workingDatabase();
    db->addReactor(&listener);
    const double a[3] = {0, 0, 0}, b[3] = {1, 0, 0};
    ASSERT_EQ(make(tvutBuildList(TVT_DXF0, "LINE", 10, a, 11, b, 0)), TV_NORMAL);
    tvdsName line = last();
    std::string h = handleOf(line);
    // The whole vector is compared, so a second notification for the same change would fail the
    // test just as a missing one would.
    EXPECT_EQ(listener.take(), std::vector<std::string>{"appended " + h});
    tvResbuf* mod = tvutBuildList(-1, &line, 62, 5, 0);
    ASSERT_EQ(tvdbEntMod(mod), TV_NORMAL);
    tvutRelRb(mod);
    EXPECT_EQ(listener.take(), std::vector<std::string>{"modified " + h});
    ASSERT_EQ(tvdbEntDel(&line), TV_NORMAL);
    // tvdbEntDel toggles: the first call erases the line, the second restores it, so the line is
    // present for the commands below.
    ASSERT_EQ(tvdbEntDel(&line), TV_NORMAL);
    EXPECT_EQ(listener.take(), (std::vector<std::string>{"erased " + h, "restored " + h}));
    // Closes the group of the direct changes above, so the UNDO of 3 further down counts only
    // COPY, ROTATE and ERASE.
    tvhost::endLine();

    const double from[3] = {0, 0, 0}, to[3] = {0, 5, 0};
    ASSERT_EQ(tvedCommand(TVT_STR, "_.COPY", TVT_ENAME, &line, TVT_STR, "", TVT_POINT3D, from, TVT_POINT3D, to, 0),
              TV_NORMAL);
    std::string copy = handleOf(last());
    EXPECT_EQ(listener.take(), std::vector<std::string>{"appended " + copy});
    ASSERT_EQ(tvedCommand(TVT_STR, "_.ROTATE", TVT_ENAME, &line, TVT_STR, "", TVT_POINT3D, from, TVT_REAL, 45.0, 0),
              TV_NORMAL);
    EXPECT_EQ(listener.take(), std::vector<std::string>{"modified " + h});
    ASSERT_EQ(tvedCommand(TVT_STR, "_.ERASE", TVT_ENAME, &line, TVT_STR, "", 0), TV_NORMAL);
    EXPECT_EQ(listener.take(), std::vector<std::string>{"erased " + h});
    // Undoing the erase restores; undoing the turn modifies; undoing the
    // copy erases the copy.
    ASSERT_EQ(tvedCommand(TVT_STR, "_.UNDO", TVT_SHORT, 3, 0), TV_NORMAL);
    // Groups are undone newest first, so the events come in the reverse order of the commands. The
    // line itself stays, as its making lies in an older group.
    EXPECT_EQ(listener.take(), (std::vector<std::string>{"restored " + h, "modified " + h, "erased " + copy}));
    // An insert with attributes: its copy undone is heard erased, once, as
    // its main entity, however the undo meets its sub-entities.
    {
        const double base[3] = {0, 0, 0};
        // Flag 2 in group 70 says that the block contains attribute definitions.
        ASSERT_EQ(make(tvutBuildList(TVT_DXF0, "BLOCK", 2, "TAGGED", 10, base, 70, 2, 0)), TV_NORMAL);
        ASSERT_EQ(make(tvutBuildList(TVT_DXF0, "ATTDEF", 10, base, 40, 0.2, 1, "", 2, "T", 3, "t", 70, 0, 0)),
                  TV_NORMAL);
        // ENDBLK completes the block definition, and success is reported as TV_KWORD here instead
        // of TV_NORMAL.
        ASSERT_EQ(make(tvutBuildList(TVT_DXF0, "ENDBLK", 0)), TV_KWORD);
        // The 66 group announces that attributes follow. The insert is complete only with SEQEND,
        // so last() is asked after that.
        ASSERT_EQ(make(tvutBuildList(TVT_DXF0, "INSERT", 66, 1, 2, "TAGGED", 10, base, 0)), TV_NORMAL);
        ASSERT_EQ(make(tvutBuildList(TVT_DXF0, "ATTRIB", 10, base, 40, 0.2, 1, "v", 2, "T", 0)), TV_NORMAL);
        ASSERT_EQ(make(tvutBuildList(TVT_DXF0, "SEQEND", 0)), TV_NORMAL);
        tvdsName insert = last();
        // Ends the group that built the block and the insert, so the U after COPY takes back the
        // copy alone. The events of the building are then dropped.
        tvhost::endLine();
        listener.take();
        ASSERT_EQ(
            tvedCommand(TVT_STR, "_.COPY", TVT_ENAME, &insert, TVT_STR, "", TVT_POINT3D, from, TVT_POINT3D, to, 0),
            TV_NORMAL);
        std::string copied = handleOf(last());
        // The attribute is copied as well, but only the insert is announced.
        EXPECT_EQ(listener.take(), std::vector<std::string>{"appended " + copied});
        ASSERT_EQ(tvedCommand(TVT_STR, "_.U", 0), TV_NORMAL);
        EXPECT_EQ(listener.take(), std::vector<std::string>{"erased " + copied});
        ASSERT_EQ(tvedCommand(TVT_STR, "_.ERASE", TVT_ENAME, &insert, TVT_STR, "", 0), TV_NORMAL);
        // Drops the event of the ERASE, so that the next comparison sees only what U causes.
        listener.take();
        ASSERT_EQ(tvedCommand(TVT_STR, "_.U", 0), TV_NORMAL);
        EXPECT_EQ(listener.take(), std::vector<std::string>{"restored " + handleOf(insert)});
    }
    // A set transformed and a dictionary entry: once each.
    tvdsName set{};
    // Passing no existing set makes a new one with the line as its member; it has to be freed
    // again after use.
    ASSERT_EQ(tvedSSAdd(&line, nullptr, &set), TV_NORMAL);
    // The displacement stands in the fourth column: this matrix moves the set by 2 along x and
    // changes nothing else.
    double m[4][4] = {{1, 0, 0, 2}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    ASSERT_EQ(tvedXformSS(&set, m), TV_NORMAL);
    tvedSSFree(&set);
    EXPECT_EQ(listener.take(), std::vector<std::string>{"modified " + h});
    tvdsName dictionary{}, entry{};
    ASSERT_EQ(tvdbNamedObjDict(&dictionary), TV_NORMAL);
    tvResbuf* d = tvutBuildList(TVT_DXF0, "DICTIONARY", 0);
    ASSERT_EQ(tvdbEntMakeX(d, &entry), TV_NORMAL);
    tvutRelRb(d);
    // Drops whatever making the new dictionary object caused, leaving only the setAt below to be
    // counted.
    listener.take();
    // An object id is built from the same two words as the entity name, which links the two
    // interfaces.
    TvDbObjectId id{{dictionary.w[0], dictionary.w[1]}};
    TvDbObject* object = nullptr;
    ASSERT_EQ(tvdbOpenTvDbObject(&object, id, tvdbForWrite), tvdbOk);
    TvDbObjectId entryId{{entry.w[0], entry.w[1]}};
    ASSERT_EQ(static_cast<TvDbDictionary*>(object)->setAt("KEY", entryId), tvdbOk);
    object->close();
    // Taken after close(), so the count covers opening, changing and closing together. Only the
    // number of events is checked, not their text.
    EXPECT_EQ(listener.take().size(), 1u);
    db->removeReactor(&listener);
}

}  // namespace
