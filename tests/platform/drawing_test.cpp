// The drawing database through the host's calls: entity make and get for
// each type with extended data, complex entities and block definitions,
// walks, modify and erase, locked layers, tables, dictionaries, drawing
// files saved and read back, damaged files, coordinate systems.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include "entitylists.h"
#include "hostfixture.h"
#include "tv/tvdb.h"
#include "tv/tved.h"
#include "tv/tvut.h"
#include "w32/windows.h"

namespace {

using testlists::group;
using testlists::handleOf;
using testlists::List;
using testlists::text;

// Opens an unnamed document for each test, so that the database calls have a drawing to work on.
// Tests that need a prepared drawing open a second document from a file, which then becomes the
// current one.
class DrawingTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        ASSERT_NE(tvhost::newDocument("", nullptr), 0);
    }

    // Gives the name of the newest main entity. The check is an EXPECT because a fatal assertion
    // can only stand in a function that returns nothing; on failure the caller gets a zeroed name.
    tvdsName last()
    {
        tvdsName n{};
        EXPECT_EQ(tvdbEntLast(&n), TV_NORMAL);
        return n;
    }

    // Binary mode keeps line ends as they are in the file, so that two saved drawings can be
    // compared byte for byte.
    std::string readFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

// The corners of the unit square. They are named arrays because `tvutBuildList` takes a point as a
// pointer to its three numbers.
const double origin[3] = {0, 0, 0};
const double p1[3] = {1, 0, 0};
const double p2[3] = {1, 1, 0};
const double p3[3] = {0, 1, 0};

TEST_F(DrawingTest, EachEntityTypeIsMadeAndReadBackWithItsExtendedData)
{
    // Extended data is accepted only for an application the drawing knows, so the name is
    // registered before the first entity that carries it.
    ASSERT_EQ(tvdbRegApp("LMV_RENDER"), TV_NORMAL);
    // One third has no exact binary form. Comparing it with == further down shows that the real
    // comes back unrounded.
    const double third = 1.0 / 3.0;
    // A plain 0 ends the argument list of `tvutBuildList`, which is why the type group is written
    // as TVT_DXF0; it comes back as group 0.
    std::vector<std::pair<std::string, tvResbuf*>> cases = {
        {"3DFACE", tvutBuildList(TVT_DXF0, "3DFACE", 8, "WALLS", 62, 3, 10, origin, 11, p1, 12, p2, 13, p3, 0)},
        {"LINE", tvutBuildList(TVT_DXF0, "LINE", 10, origin, 11, p2, 39, 2.5, 0)},
        {"POINT", tvutBuildList(TVT_DXF0, "POINT", 10, p3, 0)},
        {"CIRCLE", tvutBuildList(TVT_DXF0, "CIRCLE", 10, p1, 40, third, 0)},
        {"TEXT", tvutBuildList(TVT_DXF0, "TEXT", 1, "label", 10, origin, 40, 0.2, 0)},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.first);
        ASSERT_NE(c.second, nullptr);
        // Extended data with a nested group, a chunk and a wide integer.
        tvResbuf* tail = c.second;
        // Finds the last node so that the extended data follows the ordinary groups. The joined
        // list has one owner from then on, and releasing `c.second` releases both halves.
        while (tail->next)
            tail = tail->next;
        // The braces nest two deep: the inner pair holds only the real, and the outer one closes
        // at the very end. The value 100000 does not fit in 16 bits, so group 1071 has to be kept
        // wide, unlike the 7 in group 1070.
        tail->next = tvutBuildList(-3,
                                   1001,
                                   "LMV_RENDER",
                                   1002,
                                   "{",
                                   1070,
                                   7,
                                   1000,
                                   "Pref",
                                   1002,
                                   "{",
                                   1040,
                                   third,
                                   1002,
                                   "}",
                                   1071,
                                   100000L,
                                   1010,
                                   p2,
                                   1002,
                                   "}",
                                   0);
        ASSERT_EQ(tvdbEntMake(c.second), TV_NORMAL);
        tvutRelRb(c.second);
        tvdsName made = last();
        // Extended data is given only for the applications named in this list, which the host no
        // longer needs once the call has returned.
        tvResbuf* apps = tvutBuildList(TVT_STR, "LMV_RENDER", 0);
        List got(tvdbEntGetX(&made, apps));
        tvutRelRb(apps);
        ASSERT_NE(got.rb, nullptr);
        EXPECT_EQ(text(got.rb, 0), c.first);
        // None of the lists gives a group 5, so this handle was assigned by the host when it made
        // the entity.
        EXPECT_FALSE(text(got.rb, 5).empty());
        EXPECT_EQ(text(got.rb, 8), c.first == "3DFACE" ? "WALLS" : "0");  // CLAYER when none is given
        const tvResbuf* x = group(got.rb, -3);
        ASSERT_NE(x, nullptr);
        std::vector<int> codes;
        // Starts behind the -3 node, so `codes` begins with the application name. Comparing the
        // whole sequence also catches a brace that is lost or moved.
        for (const tvResbuf* rb = x->next; rb; rb = rb->next)
            codes.push_back(rb->code);
        EXPECT_EQ(codes, (std::vector<int>{1001, 1002, 1070, 1000, 1002, 1040, 1002, 1071, 1010, 1002}));
        EXPECT_EQ(group(x, 1040)->value.real, third);
        EXPECT_EQ(group(x, 1071)->value.i64, 100000);
        // Without the application the data stays out.
        List plain(tvdbEntGet(&made));
        EXPECT_EQ(group(plain.rb, -3), nullptr);
    }
    // The made layer WALLS is in the table.
    List walls(tvdbTblSearch("LAYER", "walls", 0));
    // The search was made with "walls", yet the record gives the spelling the layer was made with.
    EXPECT_EQ(text(walls.rb, 2), "WALLS");
}

TEST_F(DrawingTest, RefusedListsSetErrnoAndMakeNothing)
{
    tvResbuf* unregistered = tvutBuildList(TVT_DXF0, "POINT", 10, origin, -3, 1001, "NOBODY", 1000, "x", 0);
    EXPECT_EQ(tvdbEntMake(unregistered), TV_ERROR);
    tvutRelRb(unregistered);
    tvResbuf* rb{};
    // The resbuf is created inside the call, and the assignment keeps its pointer for reading and
    // releasing it. ERRNO has to be read before another failing call can set it anew.
    ASSERT_EQ(tvedGetVar("ERRNO", (rb = tvutNewRb(TVT_SHORT))), TV_NORMAL);
    EXPECT_EQ(rb->value.i16, TV_ERRNO_NOT_REGISTERED);
    tvutRelRb(rb);
    // With APP registered, the brace cases below are refused for their braces and not for an
    // unknown application.
    ASSERT_EQ(tvdbRegApp("APP"), TV_NORMAL);
    // One refused list with the name its failure is reported under. The loop releases `list` after
    // its single use.
    struct Bad {
        const char* why;
        tvResbuf* list;
    } bad[] = {
        {"no type", tvutBuildList(10, origin, 0)},
        {"missing point", tvutBuildList(TVT_DXF0, "LINE", 10, origin, 0)},
        {"colour out of range", tvutBuildList(TVT_DXF0, "POINT", 10, origin, 62, 300, 0)},
        {"unclosed brace", tvutBuildList(TVT_DXF0, "POINT", 10, origin, -3, 1001, "APP", 1002, "{", 0)},
        {"brace closes nothing", tvutBuildList(TVT_DXF0, "POINT", 10, origin, -3, 1001, "APP", 1002, "}", 0)},
        {"data before the application", tvutBuildList(TVT_DXF0, "POINT", 10, origin, -3, 1000, "x", 0)},
        {"insert of no block", tvutBuildList(TVT_DXF0, "INSERT", 2, "NONE", 10, origin, 0)},
        {"attribute without insert", tvutBuildList(TVT_DXF0, "ATTRIB", 1, "v", 2, "T", 10, origin, 40, 0.2, 0)},
        {"bad layer name", tvutBuildList(TVT_DXF0, "POINT", 8, "a*b", 10, origin, 0)},
    };
    // TV_ERROR from `tvdbEntLast` means the drawing has no main entity. It is checked before and
    // after the loop, so a refused list that still left an entity behind would be noticed.
    tvdsName none{};
    EXPECT_EQ(tvdbEntLast(&none), TV_ERROR);
    for (Bad& b : bad) {
        SCOPED_TRACE(b.why);
        EXPECT_EQ(tvdbEntMake(b.list), TV_ERROR);
        tvutRelRb(b.list);
    }
    EXPECT_EQ(tvdbEntLast(&none), TV_ERROR);
    // A coordinate that is not a number is refused like a missing one. Only x is bad here; y and z
    // are ordinary zeros.
    double big[3] = {NAN, 0, 0};
    tvResbuf* nan = tvutBuildList(TVT_DXF0, "POINT", 10, big, 0);
    EXPECT_EQ(tvdbEntMake(nan), TV_ERROR);
    tvutRelRb(nan);
}

TEST_F(DrawingTest, BlockDefinitionsAndComplexEntitiesAreMadeInSeveralCalls)
{
    // A definition takes one call for BLOCK, one for each member and one for ENDBLK, in that
    // order. The lists are built up front and kept to the end of the test, since `block` is made a
    // second time to see it refused.
    tvResbuf* block = tvutBuildList(TVT_DXF0, "BLOCK", 2, "LAMP", 8, "UMBRIX", 70, 2, 10, origin, 0);
    tvResbuf* attdef = tvutBuildList(TVT_DXF0, "ATTDEF", 10, origin, 40, 0.2, 1, "", 2, "SNAME", 3, "Name", 70, 1, 0);
    tvResbuf* face = tvutBuildList(TVT_DXF0, "3DFACE", 10, origin, 11, p1, 12, p2, 0);
    tvResbuf* end = tvutBuildList(TVT_DXF0, "ENDBLK", 8, "0", 0);
    ASSERT_EQ(tvdbEntMake(block), TV_NORMAL);
    ASSERT_EQ(tvdbEntMake(attdef), TV_NORMAL);
    ASSERT_EQ(tvdbEntMake(face), TV_NORMAL);
    tvdsName none{};
    EXPECT_EQ(tvdbEntLast(&none), TV_ERROR);  // block members are no main entities
    // ENDBLK answers TV_KWORD instead of TV_NORMAL to say that a name is waiting; `tvedGetInput`
    // then fetches the name of the finished block.
    ASSERT_EQ(tvdbEntMake(end), TV_KWORD);
    char name[32];
    ASSERT_EQ(tvedGetInput(name, sizeof name), TV_NORMAL);
    EXPECT_STREQ(name, "LAMP");
    // The table entry names the first entity; the walk ends at the last.
    List entry(tvdbTblSearch("BLOCK", "lamp", 0));
    ASSERT_NE(group(entry.rb, -2), nullptr);
    // Group -2 of the table entry holds an entity name, the way into the definition. Members keep
    // the order they were made in, so this is the ATTDEF and the face comes second.
    tvdsName first = group(entry.rb, -2)->value.name, second{}, third{};
    List firstList(tvdbEntGet(&first));
    EXPECT_EQ(text(firstList.rb, 0), "ATTDEF");
    ASSERT_EQ(tvdbEntNext(&first, &second), TV_NORMAL);
    // The walk stops at the face, the last member, and does not run on into entities outside the
    // block.
    EXPECT_EQ(tvdbEntNext(&second, &third), TV_ERROR);
    // A second definition of the name is refused at its BLOCK.
    EXPECT_EQ(tvdbEntMake(block), TV_ERROR);
    // An insert with attributes: made at its SEQEND, walked through.
    tvResbuf* insert = tvutBuildList(TVT_DXF0, "INSERT", 2, "LAMP", 10, p1, 66, 1, 0);
    // The insert's group 66 of 1 announces attributes, so the host holds it back and collects the
    // ATTRIB calls until the SEQEND arrives.
    tvResbuf* attrib = tvutBuildList(TVT_DXF0, "ATTRIB", 10, p1, 40, 0.2, 1, "SUN", 2, "SNAME", 70, 1, 0);
    tvResbuf* seqend = tvutBuildList(TVT_DXF0, "SEQEND", 0);
    ASSERT_EQ(tvdbEntMake(insert), TV_NORMAL);
    ASSERT_EQ(tvdbEntMake(attrib), TV_NORMAL);
    EXPECT_EQ(tvdbEntLast(&none), TV_ERROR);  // not made before its SEQEND
    ASSERT_EQ(tvdbEntMake(seqend), TV_NORMAL);
    // The walk leads from the insert to its attribute, then to the SEQEND, and ends there because
    // nothing was made after it.
    tvdsName ins = last(), att{}, seq{}, after{};
    ASSERT_EQ(tvdbEntNext(&ins, &att), TV_NORMAL);
    ASSERT_EQ(tvdbEntNext(&att, &seq), TV_NORMAL);
    List attList(tvdbEntGet(&att)), seqList(tvdbEntGet(&seq)), insList(tvdbEntGet(&ins));
    EXPECT_EQ(text(attList.rb, 1), "SUN");
    ASSERT_NE(group(seqList.rb, -2), nullptr);
    // The SEQEND points back through group -2 to the insert it closes.
    EXPECT_EQ(group(seqList.rb, -2)->value.name.w[0], ins.w[0]);
    EXPECT_EQ(group(insList.rb, 66)->value.i16, 1);
    EXPECT_EQ(tvdbEntNext(&seq, &after), TV_ERROR);
    // An unfinished polyline is dropped by a make without data.
    tvResbuf* polyline = tvutBuildList(TVT_DXF0, "POLYLINE", 66, 1, 70, 64, 71, 3, 72, 1, 0);
    tvResbuf* vertex = tvutBuildList(TVT_DXF0, "VERTEX", 10, p2, 70, 192, 0);
    ASSERT_EQ(tvdbEntMake(polyline), TV_NORMAL);
    ASSERT_EQ(tvdbEntMake(vertex), TV_NORMAL);
    ASSERT_EQ(tvdbEntMake(nullptr), TV_NORMAL);
    EXPECT_EQ(tvdbEntMake(vertex), TV_ERROR);  // no polyline is open now
    // The insert is still the newest entity, so the dropped polyline and its vertex left nothing
    // in the drawing.
    EXPECT_EQ(last().w[0], ins.w[0]);
    // The lists are released only here because `block` and `vertex` were passed twice; making an
    // entity does not take its list over.
    for (tvResbuf* l : {block, attdef, face, end, insert, attrib, seqend, polyline, vertex})
        tvutRelRb(l);
}

TEST_F(DrawingTest, ModifyReplacesEachApplicationAndEraseToggles)
{
    ASSERT_EQ(tvdbRegApp("A"), TV_NORMAL);
    ASSERT_EQ(tvdbRegApp("B"), TV_NORMAL);
    tvResbuf* make = tvutBuildList(TVT_DXF0, "POINT", 10, origin, -3, 1001, "A", 1000, "a1", 1001, "B", 1070, 2, 0);
    ASSERT_EQ(tvdbEntMake(make), TV_NORMAL);
    tvutRelRb(make);
    tvdsName e = last();
    // Group -1 names the entity to change. Groups absent from the list stay as they are, while an
    // application that is named has its data replaced as a whole: "a1" goes, "a2" and "a3" come,
    // and B keeps its 2.
    tvResbuf* change = tvutBuildList(-1, &e, 10, p2, -3, 1001, "A", 1000, "a2", 1000, "a3", 0);
    ASSERT_EQ(tvdbEntMod(change), TV_NORMAL);
    tvutRelRb(change);
    // The pattern "*" asks for the data of all applications. The list serves both reads below, so
    // it is released after the second.
    tvResbuf* all = tvutBuildList(TVT_STR, "*", 0);
    {
        List got(tvdbEntGetX(&e, all));
        EXPECT_EQ(group(got.rb, 10)->value.point[1], 1.0);
        std::vector<std::string> seen;
        // Collects application names and their texts in order. B's only value is a whole number in
        // group 1070, which is passed over, so "B" stands last with nothing behind it.
        for (const tvResbuf* rb = group(got.rb, -3); rb; rb = rb->next)
            if (rb->code == 1000 || rb->code == 1001)
                seen.push_back(rb->value.text);
        EXPECT_EQ(seen, (std::vector<std::string>{"A", "a2", "a3", "B"}));
    }
    // An application name with no data behind it removes that application's data from the entity.
    tvResbuf* removeB = tvutBuildList(-1, &e, -3, 1001, "B", 0);
    ASSERT_EQ(tvdbEntMod(removeB), TV_NORMAL);
    tvutRelRb(removeB);
    {
        List got(tvdbEntGetX(&e, all));
        EXPECT_EQ(group(got.rb, 1070), nullptr);
    }
    tvutRelRb(all);
    // Erase, then the same call brings it back.
    ASSERT_EQ(tvdbEntDel(&e), TV_NORMAL);
    // While erased, the entity cannot be read, and `tvdbEntLast` passes over it. Its name stays
    // usable, though, and the second `tvdbEntDel` below needs it to bring the entity back.
    EXPECT_EQ(tvdbEntGet(&e), nullptr);
    tvdsName none{};
    EXPECT_EQ(tvdbEntLast(&none), TV_ERROR);
    ASSERT_EQ(tvdbEntDel(&e), TV_NORMAL);
    List back(tvdbEntGet(&e));
    EXPECT_NE(back.rb, nullptr);
    // A handle leads to the entity; a forged name leads nowhere.
    tvdsName found{};
    ASSERT_EQ(tvdbHandEnt(text(back.rb, 5).c_str(), &found), TV_NORMAL);
    EXPECT_EQ(found.w[0], e.w[0]);
    // "FFFFF" is a well-formed handle that belongs to nothing here, while "G1" is no hexadecimal
    // number at all. Both end in TV_ERROR.
    EXPECT_EQ(tvdbHandEnt("FFFFF", &found), TV_ERROR);
    EXPECT_EQ(tvdbHandEnt("G1", &found), TV_ERROR);
    // Both words of a name have to match. The first one is right here and the second is off by 99,
    // so the lookup fails.
    tvdsName forged{{e.w[0], e.w[1] + 99}};
    EXPECT_EQ(tvdbEntGet(&forged), nullptr);
}

TEST_F(DrawingTest, LockedLayersRefuseWritesAndObjectsTellTheirClass)
{
    // Each answer to the command is preceded by its type, and the 0 ends the list. _MAKE also
    // makes UMBRIX the current layer, so _SET moves back to layer 0 before UMBRIX is locked.
    ASSERT_EQ(tvedCommand(TVT_STR,
                          "_.LAYER",
                          TVT_STR,
                          "_MAKE",
                          TVT_STR,
                          "UMBRIX",
                          TVT_STR,
                          "_SET",
                          TVT_STR,
                          "0",
                          TVT_STR,
                          "_LOCK",
                          TVT_STR,
                          "UMBRIX",
                          TVT_STR,
                          "",
                          0),
              TV_NORMAL);
    tvResbuf* make = tvutBuildList(TVT_DXF0, "3DFACE", 8, "UMBRIX", 10, origin, 11, p1, 12, p2, 0);
    ASSERT_EQ(tvdbEntMake(make), TV_NORMAL);  // a locked layer takes new entities
    tvutRelRb(make);
    tvdsName e = last();
    TvDbObjectId id;
    ASSERT_EQ(tvdbGetObjectId(&id, &e), tvdbOk);
    TvDbObject* object = nullptr;
    // Opening for write fails with a status of its own. No object was opened, so there is nothing
    // to close before the next try.
    EXPECT_EQ(tvdbOpenTvDbObject(&object, id, tvdbForWrite), tvdbOnLockedLayer);
    // The same list is used twice: refused now, accepted once the layer is unlocked. It is
    // released only after the second use.
    tvResbuf* change = tvutBuildList(-1, &e, 62, 1, 0);
    EXPECT_EQ(tvdbEntMod(change), TV_ERROR);
    EXPECT_EQ(tvdbEntDel(&e), TV_ERROR);
    // The lock stops writes only; reading an entity on the layer still works.
    ASSERT_EQ(tvdbOpenTvDbObject(&object, id, tvdbForRead), tvdbOk);
    EXPECT_TRUE(object->isKindOf(TvDbEntity::desc()));
    EXPECT_FALSE(object->isKindOf(TvDbBlockReference::desc()));
    double box[6];
    // The casts to TvDbEntity rely on the `isKindOf` check above, since `tvdbOpenTvDbObject` hands
    // out a plain TvDbObject.
    ASSERT_EQ(static_cast<TvDbEntity*>(object)->getGeomExtents(box), tvdbOk);
    EXPECT_EQ(box[3], 1.0);
    EXPECT_STREQ(static_cast<TvDbEntity*>(object)->layer(), "UMBRIX");
    // Drawing again is asked of an entity open for write only.
    EXPECT_EQ(static_cast<TvDbEntity*>(object)->recordGraphicsModified(), tvdbNotOpenForWrite);
    object->close();
    // Unlocked through the layer's record, the write goes through.
    TvDbDatabase* db = tvdbHostServices()->workingDatabase();
    // The table is opened for read just to turn the layer's name into an id, then closed. The
    // record itself is opened separately for write, because the lock is a property of the record.
    TvDbSymbolTable* layers = nullptr;
    ASSERT_EQ(db->getLayerTable(&layers, tvdbForRead), tvdbOk);
    TvDbObjectId layerId;
    ASSERT_EQ(layers->getAt("umbrix", &layerId), tvdbOk);
    TvDbObjectId missing;
    // A name that is not in the table gives a status and not a null id to test for. The other
    // lookup shows that case does not matter.
    EXPECT_EQ(layers->getAt("missing", &missing), tvdbKeyNotFound);
    layers->close();
    TvDbObject* layer = nullptr;
    ASSERT_EQ(tvdbOpenTvDbObject(&layer, layerId, tvdbForWrite), tvdbOk);
    ASSERT_TRUE(layer->isKindOf(TvDbLayerTableRecord::desc()));
    EXPECT_TRUE(static_cast<TvDbLayerTableRecord*>(layer)->isLocked());
    // Needs the record open for write, which the open above asked for.
    ASSERT_EQ(static_cast<TvDbLayerTableRecord*>(layer)->setIsLocked(false), tvdbOk);
    layer->close();
    EXPECT_EQ(tvdbEntMod(change), TV_NORMAL);
    tvutRelRb(change);
    // The named-objects dictionary opens as a dictionary, not an entity.
    tvdsName nod{};
    ASSERT_EQ(tvdbNamedObjDict(&nod), TV_NORMAL);
    // `id` and `object` are reused for the dictionary; the entity was closed before, so the
    // pointer is free to be overwritten.
    ASSERT_EQ(tvdbGetObjectId(&id, &nod), tvdbOk);
    ASSERT_EQ(tvdbOpenTvDbObject(&object, id, tvdbForRead), tvdbOk);
    EXPECT_FALSE(object->isKindOf(TvDbEntity::desc()));
    EXPECT_TRUE(object->isKindOf(TvDbDictionary::desc()));
    object->close();
}

TEST_F(DrawingTest, DictionariesHoldObjectsWithExtendedData)
{
    ASSERT_EQ(tvdbRegApp("LMV_FINISH"), TV_NORMAL);
    // Three levels: the named-objects dictionary `nod` will hold `table`, and `table` will hold
    // `entry`.
    tvdsName nod{}, table{}, entry{};
    ASSERT_EQ(tvdbNamedObjDict(&nod), TV_NORMAL);
    EXPECT_EQ(tvdbDictSearch(&nod, "LMV_TCITABLE", 0), nullptr);
    tvResbuf* dictionary = tvutBuildList(TVT_DXF0, "DICTIONARY", 0);
    // `tvdbEntMakeX` makes the object on its own and gives its name through the second argument.
    // `tvdbDictAdd` then files it under a key, so making comes first.
    ASSERT_EQ(tvdbEntMakeX(dictionary, &table), TV_NORMAL);
    ASSERT_EQ(tvdbDictAdd(&nod, "LMV_TCITABLE", &table), TV_NORMAL);
    EXPECT_EQ(tvdbDictAdd(&nod, "LMV_TCITABLE", &table), TV_ERROR);  // the key is taken
    tvResbuf* withData =
        tvutBuildList(TVT_DXF0, "DICTIONARY", -3, 1001, "LMV_FINISH", 1002, "{", 1070, 0, 1005, "2F", 1002, "}", 0);
    ASSERT_EQ(tvdbEntMakeX(withData, &entry), TV_NORMAL);
    ASSERT_EQ(tvdbDictAdd(&table, "5", &entry), TV_NORMAL);
    {
        // The block's end releases the search result before the dictionary is removed. The inner
        // `group` call finds the -3 node, and `text` looks for group 1005 from there on.
        List found(tvdbDictSearch(&table, "5", 0));
        ASSERT_NE(found.rb, nullptr);
        EXPECT_EQ(text(group(found.rb, -3), 1005), "2F");
    }
    // Removing the key erases the dictionary stored under it as well, so `table` is then a name
    // that no longer leads anywhere.
    ASSERT_EQ(tvdbDictRemove(&nod, "LMV_TCITABLE"), TV_NORMAL);
    EXPECT_EQ(tvdbDictSearch(&nod, "LMV_TCITABLE", 0), nullptr);
    EXPECT_EQ(tvdbDictSearch(&table, "5", 0), nullptr);  // removed with its table
    tvutRelRb(dictionary);
    tvutRelRb(withData);
}

// ---- drawing files ----

const char* const fixture = R"((tvdrawing 1
 (header (CLAYER . "0") (LUPREC . 6))
 (tables
  (LAYER ((5 . "10") (2 . "0") (62 . 7) (70 . 0)) ((5 . "11") (2 . "WALLS") (62 . 5) (70 . 0))
         ((5 . "12") (2 . "UMBRIX") (62 . 7) (70 . 4)))
  (APPID ((5 . "13") (2 . "LMV_RENDER")) ((5 . "14") (2 . "LMV_FINISH")) ((5 . "15") (2 . "LMV_INVOKE"))))
 (blocks
  (block ((5 . "20") (2 . "LMV_RENDER") (8 . "UMBRIX") (10 0.0 0.0 0.0) (70 . 0)))
  (block ((5 . "21") (2 . "DIRECT") (8 . "UMBRIX") (10 0.0 0.0 0.0) (70 . 2))
   ((0 . "ATTDEF") (5 . "22") (1 . "") (2 . "SNAME") (3 . "Name") (8 . "UMBRIX") (10 0.0 0.0 0.0) (40 . 0.2) (70 . 1))))
 (entities
  ((0 . "3DFACE") (5 . "30") (8 . "WALLS") (10 0 0 0) (11 1 0 0) (12 1 1 0) (13 0 1 0))
  ((0 . "3DFACE") (5 . "31") (8 . "0") (62 . 1) (10 0 0 0) (11 2 0 0) (12 2 2 0) (13 0 2 0)
   (-3 ("LMV_FINISH" (1002 . "{") (1070 . 0) (1005 . "2F") (1002 . "}"))))
  ((0 . "INSERT") (5 . "32") (2 . "LMV_RENDER") (8 . "UMBRIX") (10 0 0 0) (62 . 1)
   (-3 ("LMV_RENDER" (1002 . "{") (1070 . 7) (1000 . "Pref") (1040 . 0.1) (1002 . "}"))))
  ((0 . "INSERT") (5 . "33") (2 . "LMV_RENDER") (8 . "UMBRIX") (10 0 0 0) (62 . 2)
   (-3 ("LMV_RENDER" (1002 . "{") (1070 . 0) (1000 . "DUSK") (1002 . "}"))))
  ((0 . "INSERT") (5 . "34") (2 . "DIRECT") (8 . "UMBRIX") (10 3 3 3) (66 . 1)
   (sub ((0 . "ATTRIB") (5 . "35") (1 . "SUN") (2 . "SNAME") (8 . "UMBRIX") (10 3 3 3) (40 . 0.2) (70 . 1))
        ((0 . "SEQEND") (5 . "36") (8 . "UMBRIX"))))
  ((0 . "LINE") (5 . "37") (8 . "WALLS") (10 0 0 0) (11 0 0 5) (39 . 0.5)
   (-3 ("LMV_INVOKE" (1000 . "provider")))))
 (paper-entities ((0 . "LINE") (5 . "40") (8 . "0") (10 0 0 0) (11 1 1 0)))
 (objects (named . "1") (dictionary (5 . "1"))))
)";

TEST_F(DrawingTest, FiltersSelectTheExpectedHandles)
{
    // The fixture gives each entity a fixed handle, so the cases below can state their results as
    // handles.
    std::string path = write("fixture.tvds", fixture);
    ASSERT_NE(tvhost::newDocument(path, nullptr), 0) << transcript;
    const double zero[3] = {0, 0, 0};
    // Entities without a group 62 count as colour 256. Only 31, 32 and 33 have one, with 1, 1 and
    // 2, so ">= 2" takes 33 as well as 30, 34, 37 and 40. Under XOR, 37 drops out because it is
    // both on WALLS and a LINE, while 30 and 40 meet one condition each.
    struct Case {
        const char* what;
        // A null filter sets no condition and selects the main entities of model and paper space
        // alike. The loop releases the list after use.
        tvResbuf* filter;
        // The expected handles in drawing order, which is compared too. The attribute 35 and the
        // SEQEND 36 appear in no case, because a selection takes the insert 34 as a whole.
        std::vector<std::string> handles;
    } cases[] = {
        {"everything", nullptr, {"30", "31", "32", "33", "34", "37", "40"}},
        {"type", tvutBuildList(TVT_DXF0, "INSERT", 0), {"32", "33", "34"}},
        {"type and colour", tvutBuildList(TVT_DXF0, "INSERT", 2, "LMV_RENDER", 62, 2, 0), {"33"}},
        {"wild cards and lists", tvutBuildList(2, "DIR*,OVERHEAD,SH_SPOT", 0), {"34"}},
        {"by layer colour stands for 256", tvutBuildList(62, 256, 0), {"30", "34", "37", "40"}},
        {"model space", tvutBuildList(67, 0, 0), {"30", "31", "32", "33", "34", "37"}},
        {"paper space", tvutBuildList(67, 1, 0), {"40"}},
        {"layer without regard to case", tvutBuildList(8, "walls", 0), {"30", "37"}},
        {"or", tvutBuildList(-4, "<or", 8, "WALLS", 62, 1, -4, "or>", 0), {"30", "31", "32", "37"}},
        {"not and",
         tvutBuildList(-4,
                       "<AND",
                       67,
                       0,
                       -4,
                       "<NOT",
                       -4,
                       "<AND",
                       TVT_DXF0,
                       "INSERT",
                       2,
                       "DIRECT,OVERHEAD,SH_SPOT,RM_SDB,RM_RCB,LMV_RENDER,LMV_GLOBAL",
                       -4,
                       "AND>",
                       -4,
                       "NOT>",
                       -4,
                       "AND>",
                       0),
         {"30", "31", "37"}},
        {"xor", tvutBuildList(-4, "<XOR", 8, "WALLS", TVT_DXF0, "LINE", -4, "XOR>", 0), {"30", "40"}},
        {"application", tvutBuildList(-3, 1001, "LMV_INVOKE", 0), {"37"}},
        {"application wild card", tvutBuildList(-3, 1001, "LMV_*", 0), {"31", "32", "33", "37"}},
        {"comparison", tvutBuildList(-4, ">=", 62, 2, 0), {"30", "33", "34", "37", "40"}},
        {"real", tvutBuildList(-4, ">", 39, 0.25, 0), {"37"}},
        {"point", tvutBuildList(10, std::array<double, 3>{3, 3, 3}.data(), 0), {"34"}},
        {"nothing", tvutBuildList(TVT_DXF0, "CIRCLE", 10, zero, 0), {}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        tvdsName set{};
        // "_X" searches the whole drawing, paper space included, and so needs no points.
        int status = tvedSSGet("_X", nullptr, nullptr, c.filter, &set);
        std::vector<std::string> got;
        // A search that finds nothing returns TV_ERROR instead of an empty set. Only a set that
        // was really made is read and freed; otherwise `got` stays empty and is compared as such.
        if (status == TV_NORMAL) {
            int32_t n = 0;
            tvedSSLength(&set, &n);
            for (int32_t i = 0; i < n; ++i) {
                tvdsName e;
                tvedSSName(&set, i, &e);
                got.push_back(handleOf(e));
            }
            tvedSSFree(&set);
        } else {
            EXPECT_EQ(status, TV_ERROR);
        }
        EXPECT_EQ(got, c.handles);
        tvutRelRb(c.filter);
    }
    // Malformed filters are refused, not guessed at.
    for (tvResbuf* bad : {tvutBuildList(-4, "<AND", 8, "0", 0),
                          tvutBuildList(-4, "AND>", 0),
                          tvutBuildList(-4, "<NOT", 8, "0", 8, "WALLS", -4, "NOT>", 0),
                          tvutBuildList(-4, "~", 0),
                          tvutBuildList(-3, 0)}) {
        // The malformed filters are an AND that is never closed, a closing without an opening, a
        // NOT around two conditions, an unknown operator and a -3 without an application.
        tvdsName set{};
        EXPECT_EQ(tvedSSGet("_X", nullptr, nullptr, bad, &set), TV_ERROR);
        tvutRelRb(bad);
    }
}

TEST_F(DrawingTest, SaveThenLoadGivesTheSameDrawingAndASecondSaveIsTheSameFile)
{
    std::string path = write("fixture.tvds", fixture);
    ASSERT_NE(tvhost::newDocument(path, nullptr), 0) << transcript;
    // Reals that need all their digits.
    ASSERT_EQ(tvdbRegApp("EXACT"), TV_NORMAL);
    // 0.1 and one third have no exact binary form, and -1e-300 needs a sign and a three-digit
    // exponent. A file written with too few digits would change them.
    const double awkward[3] = {0.1, 1.0 / 3.0, -1e-300};
    // The zero byte shows that the chunk goes by its length and does not end like a text; 0xFF
    // would show up a byte treated as signed.
    unsigned char chunk[3] = {0, 0x7F, 0xFF};
    tvResbuf* make = tvutBuildList(TVT_DXF0, "POINT", 10, awkward, 0);
    tvResbuf* tail = make->next;
    // The quote, the backslash and the tab have to be escaped in the file and turned back when it
    // is read.
    tail->next = tvutBuildList(-3, 1001, "EXACT", 1040, 2.0 / 3.0, 1000, "quote \" and \\ and\ttab", 0);
    while (tail->next)
        tail = tail->next;
    // The binary group is put together by hand. Its bytes come from `tvrl_malloc` because the list
    // owns them, and `tvutRelRb(make)` releases them with the rest.
    tail->next = tvutNewRb(1004);
    tail->next->value.binary.length = 3;
    tail->next->value.binary.bytes = static_cast<unsigned char*>(tvrl_malloc(3));
    std::memcpy(tail->next->value.binary.bytes, chunk, 3);
    ASSERT_EQ(tvdbEntMake(make), TV_NORMAL);
    tvutRelRb(make);
    std::string first = (root / "first.tvds").string(), second = (root / "second.tvds").string();
    std::string error;
    ASSERT_TRUE(tvhost::saveDrawing(first, &error)) << error;
    // Every entity list of the drawing, in walk order.
    auto everything = [&]() {
        std::vector<std::string> lists;
        tvResbuf* all = tvutBuildList(TVT_STR, "*", 0);
        // A zeroed name starts the walk at the first entity, and each entity found is the start of
        // the next step. The walk also enters the insert, so the attribute and its SEQEND get
        // lines of their own.
        tvdsName at{}, next{};
        while (tvdbEntNext(&at, &next) == TV_NORMAL) {
            List l(tvdbEntGetX(&next, all));
            std::string line;
            for (const tvResbuf* rb = l.rb; rb; rb = rb->next) {
                // Groups -1 and -2 hold entity names, which may differ once the drawing has been
                // loaded again. Handles in group 5 are kept, so they stay in the comparison.
                if (rb->code == -1 || rb->code == -2)
                    continue;
                // Each group is printed by its value type, since reading the wrong member of the
                // union would give garbage. Reals use %a, which shows the exact binary value, so
                // equal texts mean equal numbers.
                char buffer[160];
                int type = tvutGroupType(rb->code);
                if (type == TVT_STR)
                    std::snprintf(buffer, sizeof buffer, "(%d %s)", rb->code, rb->value.text);
                else if (type == TVT_REAL)
                    std::snprintf(buffer, sizeof buffer, "(%d %a)", rb->code, rb->value.real);
                else if (type == TVT_POINT3D)
                    std::snprintf(buffer,
                                  sizeof buffer,
                                  "(%d %a %a %a)",
                                  rb->code,
                                  rb->value.point[0],
                                  rb->value.point[1],
                                  rb->value.point[2]);
                else if (type == 1004)
                    std::snprintf(buffer, sizeof buffer, "(%d %d bytes)", rb->code, rb->value.binary.length);
                else
                    std::snprintf(buffer,
                                  sizeof buffer,
                                  "(%d %lld)",
                                  rb->code,
                                  static_cast<long long>(type == TVT_SHORT ? rb->value.i16 : rb->value.i64));
                line += buffer;
            }
            lists.push_back(line);
            at = next;
        }
        tvutRelRb(all);
        return lists;
    };
    // Taken before `loadDrawing` replaces the open drawing with the saved one.
    std::vector<std::string> before = everything();
    ASSERT_TRUE(tvhost::loadDrawing(first, &error)) << error;
    std::vector<std::string> after = everything();
    EXPECT_EQ(after, before);
    EXPECT_EQ(after.size(), 10u);  // six entities, the attribute and its end, paper space, the point
    ASSERT_TRUE(tvhost::saveDrawing(second, &error)) << error;
    // Saving what was loaded gives the same bytes, so neither the order of the objects nor the
    // form of the numbers depends on how the drawing came about.
    EXPECT_EQ(readFile(second), readFile(first));
    // The drawing's variables come back too.
    tvResbuf rb{};
    ASSERT_EQ(tvedGetVar("LUPREC", &rb), TV_NORMAL);
    EXPECT_EQ(rb.value.i16, 6);
}

TEST_F(DrawingTest, DamagedDrawingFilesAreRefusedWithTheLine)
{
    // One damaged drawing each. A whole number of 70000 does not fit in 16 bits, and 1e999 is
    // beyond the range of a double. The handles "A" and "a" are the same handle given twice. Block
    // B cannot insert itself, because it is not yet defined while its own members are read.
    struct Case {
        const char* text;
        const char* message;  // the start of the reason after "line N: "
        int line;
    } cases[] = {
        {"", "the file is empty", 1},
        {"(tvdrawing 1\n (entities\n", "a list is not closed", 2},
        {"(tvdrawing 2)", "this drawing's format", 1},
        {"(drawing 1)", "this is not a drawing", 1},
        {"(tvdrawing 1\n (entities\n  ((0 . \"LINE\") (10 0 0 0))))", "LINE needs group 11", 3},
        {"(tvdrawing 1\n (entities ((0 . \"POINT\") (10 0 0 1e999))))", "\"1e999\" is not a finite number", 2},
        {"(tvdrawing 1\n (entities ((0 . \"POINT\") (10 0 0 0) (62 . 70000))))", "group 62 takes a whole number", 2},
        {"(tvdrawing 1 (entities\n ((0 . \"POINT\") (5 . \"A\") (10 0 0 0))\n ((0 . \"POINT\") (5 . \"a\") (10 0 0 "
         "0))))",
         "the handle a is given twice",
         3},
        {"(tvdrawing 1 (entities\n ((0 . \"INSERT\") (2 . \"NOWHERE\") (10 0 0 0))))",
         "the block NOWHERE is not defined",
         2},
        {"(tvdrawing 1 (entities\n ((0 . \"POINT\") (10 0 0 0) (-3 (\"UNKNOWN\" (1000 . \"x\"))))))",
         "the application UNKNOWN is not registered",
         2},
        {"(tvdrawing 1 (objects\n (dictionary (5 . \"9\") (entries (\"self\" . \"9\")))))",
         "the entry self names no",
         2},
        {"(tvdrawing 1 (header\n (NOSUCH . 1)))", "\"NOSUCH\" is not a variable", 2},
        {"(tvdrawing 1 (tables (LAYER\n ((2 . \"0\")) ((2 . \"0\")))))", "the LAYER table has 0 twice", 2},
        {"(tvdrawing 1 (entities ((0 . \"TEXT\") (1 . \"unclosed\n", "a text runs over", 1},
        {"(tvdrawing 1 (entities ((0 . \"TEXT\") (1 . \"\\q\"))))", "unknown escape", 1},
        {"(tvdrawing 1 (blocks (block ((2 . \"B\"))\n ((0 . \"INSERT\") (2 . \"B\") (10 0 0 0)))))",
         "the block B is not defined",
         2},
        {"(tvdrawing 1) extra", "text follows the drawing", 1},
        {"(tvdrawing 1 (entities ((0 . \"POINT\") . (10 0 0 0))))", "an object is a list of groups", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string canonical, error;
        EXPECT_FALSE(tvhost::readDrawingText(c.text, &canonical, &error));
        std::string expected = "line " + std::to_string(c.line) + ": " + c.message;
        EXPECT_EQ(error.substr(0, expected.size()), expected) << error;
    }
    // Nesting deeper than a drawing has is refused before it costs.
    std::string deep = "(tvdrawing 1 " + std::string(100000, '(');
    // A reader that called itself for each of these 100000 brackets could run out of stack, so the
    // depth has to be limited while reading.
    std::string error;
    // The canonical text is optional; null is passed when only the verdict and the message matter.
    EXPECT_FALSE(tvhost::readDrawingText(deep, nullptr, &error));
    EXPECT_NE(error.find("nested too deeply"), std::string::npos);
    // A file that fails to load leaves the open drawing as it was.
    tvResbuf* point = tvutBuildList(TVT_DXF0, "POINT", 10, origin, 0);
    ASSERT_EQ(tvdbEntMake(point), TV_NORMAL);
    tvutRelRb(point);
    // The LINE has no points at all. The fault lies in the second line, so it is found only after
    // the reading has begun.
    std::string bad = write("bad.tvds", "(tvdrawing 1\n (entities ((0 . \"LINE\"))))");
    EXPECT_FALSE(tvhost::loadDrawing(bad, &error));
    EXPECT_NE(error.find("bad.tvds, line 2"), std::string::npos) << error;
    // The point made before the failed load is still there, so a drawing is replaced only once its
    // file has been read in full.
    tvdsName kept{};
    EXPECT_EQ(tvdbEntLast(&kept), TV_NORMAL);
}

// Every control character, the quote and the backslash, as the one quoted
// form of the host's files writes them, read back by the drawing file
// and the registry file alike; hexadecimal bytes and handles of either
// case read one way.
TEST_F(DrawingTest, TextsAndHexadecimalFormsReadOneWayInEveryFile)
{
    std::string odd = "a\"b\\c\n\r\t\x1b\x01\x7f\xc3\xa9 z";
    // Newline, return, tab and 0x1B have short forms. Other control characters become \x with two
    // capital digits, so 0x01 gives \x01 and 0x7F gives \x7F. The two bytes above 0x7F pass
    // through unchanged.
    const std::string form = "\"a\\\"b\\\\c\\n\\r\\t\\e\\x01\\x7F\xc3\xa9 z\"";
    EXPECT_EQ(tvhost::quoted(odd), form);

    const std::string app =
        "(tvdrawing 1 (tables (APPID ((2 . \"TST\"))))\n (entities\n  ((0 . \"TEXT\") (10 0 0 0) (40 . 1.0) ";
    std::string drawing = app + "(5 . \"2f\") (1 . " + form + ") (-3 (\"TST\" (1004 . \"00ff7Fa0\"))))))\n";
    std::string canonical, error;
    ASSERT_TRUE(tvhost::readDrawingText(drawing, &canonical, &error)) << error;
    // The canonical text has one spelling for each value: the handle "2f" comes out as "2F" and
    // the mixed-case bytes as capitals, while the quoted text keeps the form it was given in.
    EXPECT_NE(canonical.find("(1 . " + form + ")"), std::string::npos) << canonical;
    EXPECT_NE(canonical.find("(5 . \"2F\")"), std::string::npos) << canonical;
    EXPECT_NE(canonical.find("(1004 . \"00FF7FA0\")"), std::string::npos) << canonical;
    // The reasons differ although some messages agree: "\x4" has one digit too few and "\xG0" a
    // wrong one, "0g" holds a letter that is not hexadecimal, and "abc" has an odd number of
    // digits. A sign is no part of a handle, and nine digits exceed the limit of eight.
    struct Case {
        const char* groups;
        const char* message;
    } refused[] = {
        {"(1 . \"\\x4\")", "\\x takes two hexadecimal digits"},
        {"(1 . \"\\xG0\")", "\\x takes two hexadecimal digits"},
        {"(-3 (\"TST\" (1004 . \"0g\")))", "group 1004 takes hexadecimal bytes"},
        {"(-3 (\"TST\" (1004 . \"abc\")))", "group 1004 takes hexadecimal bytes"},
        {"(5 . \"+1\")", "\"+1\" is not a handle"},
        {"(5 . \"123456789\")", "a handle is a text of 1 to 8"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.groups);
        // The three brackets close the entity, the entities list and the drawing, so the appended
        // group is the only fault.
        std::string text = app + c.groups + ")))";
        EXPECT_FALSE(tvhost::readDrawingText(text, &canonical, &error));
        std::string expected = "line 3: " + std::string(c.message);
        EXPECT_EQ(error.substr(0, expected.size()), expected) << error;
    }

    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Texts", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The odd text serves as both the value's name and its data, since the file has to quote
    // either side. The size counts the terminating zero, as usual for REG_SZ.
    ASSERT_EQ(RegSetValueExA(key,
                             odd.c_str(),
                             0,
                             REG_SZ,
                             reinterpret_cast<const BYTE*>(odd.c_str()),
                             static_cast<DWORD>(odd.size() + 1)),
              ERROR_SUCCESS);
    ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    std::ifstream in(root / "profile" / "registry.txt");
    std::stringstream file;
    file << in.rdbuf();
    // The value stands in the file while the host is still running; it does not wait for the host
    // to stop.
    EXPECT_NE(file.str().find(form + "=" + form + "\n"), std::string::npos) << file.str();
    // Stopping and starting the host makes it read the value back from its file instead of
    // answering from memory.
    tvhost::stop();
    startHost();
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Texts", 0, KEY_READ, &key), ERROR_SUCCESS);
    char value[64] = {};
    // `size` goes in as the room in the buffer and comes back as the bytes used. The text has 15
    // bytes and its zero, well within 64.
    DWORD size = sizeof value, type = 0;
    ASSERT_EQ(RegQueryValueExA(key, odd.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(value), &size), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(std::string(value), odd);
}

// Blocks B1..B10, each inserting the one before ten times one unit apart:
// 10^9 faces in all, measured as ten definitions. B1 is the unit square,
// so B(k) reaches 1 + 9 (k - 1) along x.
TEST_F(DrawingTest, ExtentsOfNestedInsertsMeasureEachDefinitionOnce)
{
    constexpr int levels = 10;
    std::string text = "(tvdrawing 1\n (blocks\n  (block ((2 . \"B1\") (10 0.0 0.0 0.0) (70 . 0))\n"
                       "   ((0 . \"3DFACE\") (8 . \"0\") (10 0 0 0) (11 1 0 0) (12 1 1 0) (13 0 1 0)))\n";
    // The blocks are written in rising order because an insert may only name a block that is
    // already defined.
    for (int k = 2; k <= levels; ++k) {
        text += "  (block ((2 . \"B" + std::to_string(k) + "\") (10 0.0 0.0 0.0) (70 . 0))\n";
        // Ten copies at x = 0 to 9 make a block 9 wider than the one it inserts: B1 is 1 wide, B2
        // is 10 and B3 is 19.
        for (int i = 0; i < 10; ++i)
            text += "   ((0 . \"INSERT\") (8 . \"0\") (2 . \"B" + std::to_string(k - 1) + "\") (10 " +
                    std::to_string(i) + " 0 0))\n";
        text += "  )\n";
    }
    text += " )\n (entities\n  ((0 . \"INSERT\") (8 . \"0\") (2 . \"B" + std::to_string(levels) +
            "\") (10 0 0 0) (41 . 2.0)))\n)\n";
    ASSERT_NE(tvhost::newDocument(write("nested.tvds", text), nullptr), 0) << transcript;
    tvResbuf low{}, high{};
    ASSERT_EQ(tvedGetVar("EXTMIN", &low), TV_NORMAL);
    ASSERT_EQ(tvedGetVar("EXTMAX", &high), TV_NORMAL);
    EXPECT_EQ(low.value.point[0], 0.0);
    // For ten levels this is 2 * (1 + 81) = 164. The copies are shifted along x and only x is
    // scaled, so the height stays 1.
    EXPECT_EQ(high.value.point[0], 2.0 * (1 + 9 * (levels - 1)));  // the outer insert scales x by 2
    EXPECT_EQ(high.value.point[1], 1.0);
}

TEST_F(DrawingTest, PointsMoveBetweenTheWorldTheUcsAndAnEntitysSystem)
{
    // A UCS turned a quarter about Z and moved to (10, 0, 0).
    tvResbuf rb{};
    rb.code = TVT_POINT3D;
    double origin10[3] = {10, 0, 0}, x[3] = {0, 1, 0}, y[3] = {-1, 0, 0};
    std::memcpy(rb.value.point, origin10, sizeof origin10);
    // The three variables are set one after the other from the same resbuf, all in world
    // coordinates. The axes must be perpendicular unit vectors for the numbers below to hold.
    ASSERT_EQ(tvhost::forceVar("UCSORG", &rb), TV_NORMAL);
    std::memcpy(rb.value.point, x, sizeof x);
    ASSERT_EQ(tvhost::forceVar("UCSXDIR", &rb), TV_NORMAL);
    std::memcpy(rb.value.point, y, sizeof y);
    ASSERT_EQ(tvhost::forceVar("UCSYDIR", &rb), TV_NORMAL);
    tvResbuf world{}, ucs{};
    world.code = ucs.code = TVT_SHORT;
    world.value.i16 = 0;
    ucs.value.i16 = 1;
    double p[3] = {10, 2, 0}, out[3];
    // Relative to the UCS origin the point is (0, 2, 0). That is 2 along the UCS x axis (0, 1, 0)
    // and 0 along its y axis (-1, 0, 0).
    ASSERT_EQ(tvedTrans(p, &world, &ucs, 0, out), TV_NORMAL);
    EXPECT_NEAR(out[0], 2, 1e-12);
    EXPECT_NEAR(out[1], 0, 1e-12);
    ASSERT_EQ(tvedTrans(p, &world, &ucs, 1, out), TV_NORMAL);  // a direction is only turned
    // The origin is not subtracted this time: (10, 2, 0) measured along the two axes gives 2 and
    // -10.
    EXPECT_NEAR(out[0], 2, 1e-12);
    EXPECT_NEAR(out[1], -10, 1e-12);
    double o[3] = {0, 0, 0};
    ASSERT_EQ(tvedTrans(o, &world, &ucs, 0, out), TV_NORMAL);
    // The world origin lies at (-10, 0, 0) from the UCS origin, which is 0 along x and 10 along
    // the UCS y axis.
    EXPECT_NEAR(out[0], 0, 1e-12);
    EXPECT_NEAR(out[1], 10, 1e-12);
    // An entity extruded along X: its own Z is the world X.
    double along[3] = {1, 0, 0};
    // Group 210 gives the extrusion direction, from which the entity's own coordinate system is
    // derived.
    tvResbuf* circle = tvutBuildList(TVT_DXF0, "CIRCLE", 10, o, 40, 1.0, 210, along, 0);
    ASSERT_EQ(tvdbEntMake(circle), TV_NORMAL);
    tvutRelRb(circle);
    tvResbuf entity{};
    // An entity name in place of a number selects that entity's own system.
    entity.code = TVT_ENAME;
    entity.value.name = last();
    double zAxis[3] = {0, 0, 1};
    ASSERT_EQ(tvedTrans(zAxis, &entity, &world, 1, out), TV_NORMAL);
    EXPECT_NEAR(out[0], 1, 1e-12);
    EXPECT_NEAR(out[2], 0, 1e-12);
    tvResbuf bogus{};
    bogus.code = TVT_SHORT;
    // 7 names no coordinate system, so the call is refused.
    bogus.value.i16 = 7;
    EXPECT_EQ(tvedTrans(p, &bogus, &world, 0, out), TV_ERROR);
}

}  // namespace

namespace {

TEST_F(DrawingTest, HostCommandsInsertBlockDrawingsEraseAndSetLayers)
{
    // The host takes the folder for block drawings when it starts. It is therefore stopped, the
    // files are written and it is started again; a new document has to be opened after that.
    tvhost::stop();
    // The block's attribute has the tag SNAME and the default NONAME, and sits half a unit along
    // x. The face reaches from the origin to (1, 1, 0). The positions worked out below start from
    // these numbers.
    write("blocks/lamp.tvd", R"((tvdrawing 1 (entities
 ((0 . "ATTDEF") (1 . "NONAME") (2 . "SNAME") (3 . "Name") (10 0.5 0 0) (40 . 0.2) (70 . 1))
 ((0 . "3DFACE") (8 . "GLASS") (10 0 0 0) (11 1 0 0) (12 1 1 0)))))");
    write("blocks/lamp2.tvd", R"((tvdrawing 1 (entities ((0 . "LINE") (10 0 0 0) (11 0 0 9)))))");
    startHost({(root / "blocks").string()});
    ASSERT_NE(tvhost::newDocument("", nullptr), 0);
    const double at[3] = {10, 0, 0};
    // The answers follow the command's prompts: block name, insertion point, X scale, Y scale,
    // rotation in degrees and the value of the attribute. The block is not defined yet, so it is
    // read from lamp.tvd.
    ASSERT_EQ(tvedCommand(TVT_STR,
                          "_.INSERT",
                          TVT_STR,
                          "lamp",
                          TVT_POINT3D,
                          at,
                          TVT_REAL,
                          2.0,
                          TVT_STR,
                          "",
                          TVT_REAL,
                          90.0,
                          TVT_STR,
                          "SUN",
                          0),
              TV_NORMAL)
        << transcript;
    tvdsName insert = last(), attrib{};
    List entry(tvdbTblSearch("BLOCK", "LAMP", 0));
    ASSERT_NE(entry.rb, nullptr);
    List ins(tvdbEntGet(&insert));
    EXPECT_EQ(text(ins.rb, 2), "LAMP");
    EXPECT_EQ(group(ins.rb, 42)->value.real, 2.0);  // Enter takes the X scale
    // The command takes degrees, but the entity stores radians: 90 becomes half of pi.
    EXPECT_NEAR(group(ins.rb, 50)->value.real, 3.14159265358979323846 / 2, 1e-15);
    ASSERT_EQ(tvdbEntNext(&insert, &attrib), TV_NORMAL);
    List att(tvdbEntGet(&attrib));
    EXPECT_EQ(text(att.rb, 1), "SUN");
    // The definition's (0.5, 0, 0) scaled by 2 and turned a quarter about
    // the insertion point (10, 0, 0).
    EXPECT_NEAR(group(att.rb, 10)->value.point[0], 10.0, 1e-12);
    // Scaling takes (0.5, 0, 0) to (1, 0, 0), the quarter turn takes that to (0, 1, 0), and adding
    // the insertion point gives (10, 1, 0).
    EXPECT_NEAR(group(att.rb, 10)->value.point[1], 1.0, 1e-12);
    EXPECT_NEAR(group(att.rb, 50)->value.real, 3.14159265358979323846 / 2, 1e-15);
    // The block's layers came along; the extents follow the insert.
    List glass(tvdbTblSearch("LAYER", "GLASS", 0));
    EXPECT_NE(glass.rb, nullptr);
    tvResbuf rb{};
    ASSERT_EQ(tvedGetVar("EXTMAX", &rb), TV_NORMAL);
    // The face's corners (0, 0), (1, 0) and (1, 1) end up at (10, 0), (10, 2) and (8, 2), so the
    // greatest x is 10 and the greatest y is 2.
    EXPECT_NEAR(rb.value.point[0], 10.0, 1e-12);
    EXPECT_NEAR(rb.value.point[1], 2.0, 1e-12);
    // Without attribute requests the definition's default is taken.
    tvResbuf off{};
    off.code = TVT_SHORT;
    off.value.i16 = 0;
    ASSERT_EQ(tvedSetVar("ATTREQ", &off), TV_NORMAL);
    // With ATTREQ at 0 the command asks for no attribute values, so the answers end with the
    // rotation.
    ASSERT_EQ(
        tvedCommand(TVT_STR, "_.INSERT", TVT_STR, "LAMP", TVT_STR, "0,0,0", TVT_STR, "", TVT_STR, "", TVT_STR, "", 0),
        TV_NORMAL);
    tvdsName second = last();
    ASSERT_EQ(tvdbEntNext(&second, &attrib), TV_NORMAL);
    List att2(tvdbEntGet(&attrib));
    EXPECT_EQ(text(att2.rb, 1), "NONAME");
    // "name=file" redefines the block from another file.
    ASSERT_EQ(
        tvedCommand(
            TVT_STR, "_.INSERT", TVT_STR, "LAMP=lamp2", TVT_STR, "0,0,0", TVT_STR, "", TVT_STR, "", TVT_STR, "", 0),
        TV_NORMAL)
        << transcript;
    // The table is searched again because `entry` describes the definition as it was before. Group
    // -2 now leads to the LINE of lamp2.tvd.
    List redefined(tvdbTblSearch("BLOCK", "LAMP", 0));
    tvdsName member = group(redefined.rb, -2)->value.name;
    List memberList(tvdbEntGet(&member));
    EXPECT_EQ(text(memberList.rb, 0), "LINE");
    // There is neither a block nor a drawing file of this name, so the command fails.
    EXPECT_EQ(tvedCommand(TVT_STR, "_.INSERT", TVT_STR, "NOWHERE", TVT_STR, "0,0,0", 0), TV_ERROR);
    // ERASE makes what it erased the previous selection: an empty one now.
    ASSERT_EQ(tvedCommand(TVT_STR, "_.ERASE", TVT_ENAME, &second, TVT_STR, "", 0), TV_NORMAL);
    EXPECT_EQ(tvdbEntGet(&second), nullptr);
    tvdsName set{};
    EXPECT_EQ(tvedSSGet("_P", nullptr, nullptr, nullptr, &set), TV_ERROR);
    // LAYER: make, set, lock, colour; a missing layer is refused.
    ASSERT_EQ(tvedCommand(TVT_STR,
                          "_.LAYER",
                          TVT_STR,
                          "_MAKE",
                          TVT_STR,
                          "LIGHTS",
                          TVT_STR,
                          "_COLOR",
                          TVT_STR,
                          "3",
                          TVT_STR,
                          "LIGHTS",
                          TVT_STR,
                          "",
                          0),
              TV_NORMAL);
    // _MAKE made LIGHTS the current layer as well as creating it.
    ASSERT_EQ(tvedGetVar("CLAYER", &rb), TV_NORMAL);
    EXPECT_STREQ(rb.value.text, "LIGHTS");
    // The text of a string variable belongs to the caller. `rb` itself is a local, so only the
    // text is freed, not the whole node with `tvutRelRb`.
    tvrl_free(rb.value.text);
    List lights(tvdbTblSearch("LAYER", "LIGHTS", 0));
    EXPECT_EQ(group(lights.rb, 62)->value.i16, 3);
    EXPECT_EQ(tvedCommand(TVT_STR, "_.LAYER", TVT_STR, "_SET", TVT_STR, "NOSUCH", TVT_STR, "", 0), TV_ERROR);
}

}  // namespace
