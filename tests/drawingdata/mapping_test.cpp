// Entity mapping records: the stored form item by item, round trips, the
// projector following its entity through the host's edits, and the
// mapping of an entity inside inserts, found through the chain of a
// nested pick.
#include <cmath>
#include <functional>

#include "drawingdata/mapping.h"
#include "drawingdata/materialxdata.h"
#include "drawingfixture.h"
#include "materialcompare.h"
#include "pipeline/mappingrecord.h"
#include "pipeline/viewrecords.h"
#include "shell/memory.h"
#include "shell/xdata.h"
#include "tv/tvhost.h"

namespace {

using materialcompare::Items;

// A planar projector of origin o and axes x, y, z (columns).
Projector* planar(const double o[3], const double x[3], const double y[3], const double z[3])
{
    // Row r of the 3x4 row-major matrix holds component r of x, y, z and o. The file's own
    // constants give the rows (2, 0, 0, 1), (0, 3, 0, 2) and (0, 0, 1, 3). The tests hang the
    // result in a record's projectors list and never release it on its own.
    Projector* p = projectorNew();
    for (int r = 0; r < 3; ++r) {
        p->matrix[4 * r + 0] = float(x[r]);
        p->matrix[4 * r + 1] = float(y[r]);
        p->matrix[4 * r + 2] = float(z[r]);
        p->matrix[4 * r + 3] = float(o[r]);
    }
    p->mapKind = mapKindPlanar;
    // Factor 1, offset 0 and mode 0 for both directions; a test that needs other placement values
    // sets them after this call.
    layerElementSet(&p->u, 1.0f, 0.0f, 0);
    layerElementSet(&p->v, 1.0f, 0.0f, 0);
    return p;
}

// Takes the frame in the same argument order as planar, so one set of constants serves for
// building and for checking. The tolerance is there because the matrix holds floats and the edits
// bring in rounding, as in the cosine of 90 degrees.
void expectMatrix(const float* got, const double o[3], const double x[3], const double y[3], const double z[3],
                  double tolerance = 1e-5)
{
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE("row " + std::to_string(r));
        EXPECT_NEAR(got[4 * r + 0], x[r], tolerance);
        EXPECT_NEAR(got[4 * r + 1], y[r], tolerance);
        EXPECT_NEAR(got[4 * r + 2], z[r], tolerance);
        EXPECT_NEAR(got[4 * r + 3], o[r], tolerance);
    }
}

// Gives each test a prepared drawing and a list of mapping records to release at the end. Tests
// get records from fresh() or push the ones a read call returned; both kinds are then freed in
// TearDown, even when an ASSERT leaves the test early.
class Mappings : public DrawingFixture {
protected:
    void SetUp() override
    {
        DrawingFixture::SetUp();
        // A fatal failure in this step keeps the test body from running, and the transcript shows
        // what the host said.
        ASSERT_EQ(prepare(), TV_NONE) << transcript;
    }
    void TearDown() override
    {
        // Taken by reference, since the free call wants the address of the pointer. The records go
        // before the base fixture is torn down.
        for (MappingRecord*& r : records)
            mappingRecordFree(&r);
        DrawingFixture::TearDown();
    }
    MappingRecord* fresh()
    {
        // The vector holds pointers, so a record handed out earlier stays where it is when the
        // vector grows.
        records.push_back(mappingRecordNew());
        return records.back();
    }
    // A 3DFACE in model space (or in the block being made).
    static tvdsName face()
    {
        // The fourth corner repeats the third, which makes the face a triangle. The closing 0 ends
        // the argument list of tvutBuildList.
        const double a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {1, 1, 0};
        tvResbuf* list = tvutBuildList(TVT_DXF0, "3DFACE", 10, a, 11, b, 12, c, 13, c, 0);
        EXPECT_EQ(tvdbEntMake(list), TV_NORMAL);
        tvutRelRb(list);
        tvdsName made{};
        // Useful for a face made in model space. The INNER block drops this result and gets its
        // face through firstOf instead.
        tvdbEntLast(&made);
        return made;
    }
    // Owns its entries: a record pushed here must not be freed by the test as well.
    std::vector<MappingRecord*> records;
};

// The axes have lengths 2, 3 and 1, so a swapped axis or a lost scale changes the numbers and
// shows in the checks.
const double origin[3] = {1, 2, 3}, xAxis[3] = {2, 0, 0}, yAxis[3] = {0, 3, 0}, zAxis[3] = {0, 0, 1};

TEST_F(Mappings, StoredFormItemByItem)
{
    MappingRecord* m = fresh();
    strReplace(&m->name, "M");
    optionBlockDefaults(&m->options);
    // Zeroed memory gives value 0 and a null next, so this is a list of one pair.
    m->pairs = static_cast<MappingPair*>(zeroAlloc(sizeof(MappingPair)));
    m->pairs->value2 = 4;
    m->projectors = planar(origin, xAxis, yAxis, zAxis);
    m->projectors->value = 7;
    // Replaces the neutral u placement from planar and leaves v alone, so the two groups in the
    // stored form can be told apart.
    layerElementSet(&m->projectors->u, 2.0f, 0.5f, 1);
    m->projectors->rotation = 0.25f;
    m->projectors->flags = 2;
    tvResbuf* list = xdataWriteMapping(m);
    ASSERT_NE(list, nullptr);
    // The head item only marks the list as xdata. expectItems skips ahead to the application name,
    // so the head needs its own check.
    EXPECT_EQ(list->code, TVG_XDATA);
    Items want;
    want.app("LMV_ENTITY_MATERIAL").open().text("M");
    // The options as optionBlockDefaults left them: one braced group with a nested group of three
    // shorts and a real, and an empty group at its end.
    want.open().i32(0).i16(3).i16(0).open().i16(2).i16(0).i16(0).real(0).close().i16(0).i16(2).empty().close();
    // The outer braces hold the list and the inner ones its single pair, value 0 from the zeroed
    // memory and value2 4.
    want.open().open().i32(0).i16(4).close().close();
    want.open().open().i32(7);
    // One group for the placement: u with 2, 0.5 and 1, the untouched v with 1, 0 and 0, then
    // rotation 0.25 and flags 2.
    want.open().open().real(2).real(0.5).i16(1).close().open().real(1).real(0).i16(0).close().real(0.25).i16(2).close();
    want.open();
    // The matrix row by row, so every fourth number is a coordinate of the origin: 1, 2, 3.
    for (double e : {2.0, 0.0, 0.0, 1.0, 0.0, 3.0, 0.0, 2.0, 0.0, 0.0, 1.0, 3.0})
        want.real(e);
    want.i16(1).empty().i16(0).close();
    // Closes the projector and then the list of projectors; the world points stand outside both.
    want.close().close();
    // P0 the origin, P1 to P3 the ends of the axes.
    want.worldPoint(1, 2, 3).worldPoint(3, 2, 3).worldPoint(1, 5, 3).worldPoint(1, 2, 4);
    // Matches the brace opened right after the application name.
    want.close();
    materialcompare::expectItems(list, want);
    tvutRelRb(list);
}

// Two pairs and two projectors go through writing and reading. The entries of each list differ, so
// a reader that dropped, swapped or doubled one would be caught.
TEST_F(Mappings, RoundTripsKeepOrderAndParts)
{
    MappingRecord* m = fresh();
    strReplace(&m->name, "two");
    const double o2[3] = {-5, 0, 0};
    m->projectors = planar(origin, xAxis, yAxis, zAxis);
    // The same axes in another order with another origin: the second matrix cannot pass for the
    // first.
    m->projectors->next = planar(o2, yAxis, zAxis, xAxis);
    m->projectors->next->mapKind = mapKindSpherical;
    m->projectors->next->value = 2;
    m->projectors->next->word = -3;
    // Only the second projector gets a procedural part, which also shows that the part stays with
    // its own projector.
    m->projectors->next->procedural = static_cast<ProjectorProcedural*>(zeroAlloc(sizeof(ProjectorProcedural)));
    m->projectors->next->procedural->className = rendStrDup("VXR_MATERIAL");
    m->projectors->next->procedural->extensions = procExtEntryNew("WOOD", 4, "wood");
    auto* pair = static_cast<MappingPair*>(zeroAlloc(sizeof(MappingPair)));
    pair->value = 2;
    pair->value2 = 12;
    m->pairs = static_cast<MappingPair*>(zeroAlloc(sizeof(MappingPair)));
    m->pairs->value2 = 4;
    m->pairs->next = pair;
    m->options.wordC = 5;

    tvResbuf* list = xdataWriteMapping(m);
    MappingRecord* back = fresh();
    // On failure the message carries xdMissingCode(), which helps to find the item where reading
    // stopped.
    ASSERT_EQ(mappingRead(list, back), TV_NORMAL) << xdMissingCode();
    // Released before the comparisons, so the record read back has to stand on its own without the
    // list.
    tvutRelRb(list);
    EXPECT_STREQ(back->name, "two");
    EXPECT_EQ(back->options.wordC, 5);
    ASSERT_NE(back->pairs, nullptr);
    EXPECT_EQ(back->pairs->value2, 4);
    ASSERT_NE(back->pairs->next, nullptr);
    EXPECT_EQ(back->pairs->next->value, 2);
    EXPECT_EQ(back->pairs->next->value2, 12);
    ASSERT_NE(back->projectors, nullptr);
    expectMatrix(back->projectors->matrix, origin, xAxis, yAxis, zAxis);
    const Projector* second = back->projectors->next;
    ASSERT_NE(second, nullptr);
    expectMatrix(second->matrix, o2, yAxis, zAxis, xAxis);
    EXPECT_EQ(second->mapKind, mapKindSpherical);
    EXPECT_EQ(second->value, 2);
    EXPECT_EQ(second->word, -3);
    ASSERT_NE(second->procedural, nullptr);
    EXPECT_STREQ(second->procedural->className, "VXR_MATERIAL");
    ASSERT_NE(second->procedural->extensions, nullptr);
    EXPECT_EQ(second->procedural->extensions->size, 4);
    // Exactly two projectors came back, none added at the end.
    EXPECT_EQ(second->next, nullptr);

    // Without a projector the unit points are stored and none comes back.
    MappingRecord* none = fresh();
    tvResbuf* unit = xdataWriteMapping(none);
    int points = 0;
    const double units[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (const tvResbuf* i = unit; i != nullptr; i = i->next)
        if (i->code == TVG_XD_WORLD_POS) {
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(i->value.point[c], units[points][c]);
            ++points;
        }
    // The loop checks only the points it meets; this count catches a list with too few of them.
    EXPECT_EQ(points, 4);
    MappingRecord* noneBack = fresh();
    EXPECT_EQ(mappingRead(unit, noneBack), TV_NORMAL);
    EXPECT_EQ(noneBack->projectors, nullptr);
    tvutRelRb(unit);
    // No list at all is an error, unlike a list without projectors, which reads normally.
    EXPECT_EQ(mappingRead(nullptr, noneBack), TV_ERROR);
}

TEST_F(Mappings, PlacementFlagsDoNotHangOnTheLastMaterialRead)
{
    // A material without a version read last...
    MaterialRecord* old = materialSetDefaults(materialRecordNew());
    // Takes away the version that the defaults may have set, so the material is stored without
    // one.
    strReplace(&old->version, nullptr);
    tvResbuf* oldList = xdataWriteMaterial(old);
    MaterialRecord* read = materialRecordNew();
    EXPECT_EQ(materialRead(oldList, read), 1);
    // The version of the last material read outlives the call as shared state. This check makes
    // sure the state is really "0" before the mapping is read.
    EXPECT_STREQ(materialStorageVersion(), "0");
    tvutRelRb(oldList);
    // The fixture's vector takes mapping records only, so material records are released by hand.
    materialRecordRelease(&old);
    materialRecordRelease(&read);
    // ...and a mapping with flags 0 still reads, flags and all.
    MappingRecord* m = fresh();
    m->projectors = planar(origin, xAxis, yAxis, zAxis);
    m->projectors->flags = 0;
    tvResbuf* list = xdataWriteMapping(m);
    MappingRecord* back = fresh();
    EXPECT_EQ(mappingRead(list, back), TV_NORMAL);
    ASSERT_NE(back->projectors, nullptr);
    EXPECT_EQ(back->projectors->flags, 0);
    tvutRelRb(list);
}

// The mapping is written once, then the host moves, scales, turns and mirrors the entity. After
// each edit entityMappingRead must give the frame carried along, while entityMappingReadXdata
// still gives the matrix as written.
TEST_F(Mappings, TheProjectorFollowsItsEntity)
{
    const tvdsName entity = face();
    MappingRecord* m = fresh();
    m->projectors = planar(origin, xAxis, yAxis, zAxis);
    ASSERT_EQ(entityMappingWrite(&entity, m), TV_NORMAL);

    // One edit with the frame expected after it: origin and axes, as expectMatrix takes them.
    struct Edit {
        const char* what;
        std::function<int()> run;
        double o[3], x[3], y[3], z[3];
    };
    // base is the fixed point of scaling and turning. Together with up it also gives the mirror
    // line, the Y axis.
    const double base[3] = {0, 0, 0}, to[3] = {10, 0, 0}, up[3] = {0, 1, 0};
    tvdsName e = entity;
    // Each edit starts from the previous one's result.
    const Edit edits[] = {
        {"move",
         [&] {
             // Moving by (10, 0, 0) takes the origin from x 1 to 11; the axes are directions and
             // stay.
             return tvedCommand(TVT_STR, "_.MOVE", TVT_ENAME, &e, TVT_STR, "", TVT_POINT3D, base, TVT_POINT3D, to, 0);
         },
         {11, 2, 3},
         {2, 0, 0},
         {0, 3, 0},
         {0, 0, 1}},
        {"scale",
         [&] {
             // Scaling by 2 about (0, 0, 0) doubles origin and axes alike: (11, 2, 3) becomes (22,
             // 4, 6).
             return tvedCommand(TVT_STR, "_.SCALE", TVT_ENAME, &e, TVT_STR, "", TVT_POINT3D, base, TVT_REAL, 2.0, 0);
         },
         {22, 4, 6},
         {4, 0, 0},
         {0, 6, 0},
         {0, 0, 2}},
        {"rotate",
         [&] {
             // A quarter turn takes (x, y) to (-y, x), so the origin (22, 4) goes to (-4, 22) and
             // the y axis (0, 6) to (-6, 0).
             return tvedCommand(TVT_STR, "_.ROTATE", TVT_ENAME, &e, TVT_STR, "", TVT_POINT3D, base, TVT_REAL, 90.0, 0);
         },
         {-4, 22, 6},
         {0, 4, 0},
         {-6, 0, 0},
         {0, 0, 2}},
        {"mirror",
         [&] {
             // Mirroring in the Y axis negates x: the origin goes from -4 to 4 and the y axis from
             // -6 to 6. The frame is left-handed from here on, so a reader that assumed a
             // right-handed one would fail.
             int s = tvedCommand(
                 TVT_STR, "_.MIRROR", TVT_ENAME, &e, TVT_STR, "", TVT_POINT3D, base, TVT_POINT3D, up, TVT_STR, "_Y", 0);
             // The result is looked up again as the last entity. The lambda holds e by reference,
             // so the reads in the loop use the new name.
             tvdbEntLast(&e);
             return s;
         },
         {4, 22, 6},
         {0, 4, 0},
         {6, 0, 0},
         {0, 0, 2}},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.what);
        ASSERT_EQ(edit.run(), TV_NORMAL) << transcript;
        MappingRecord* moved = entityMappingRead(&e, 1);
        ASSERT_NE(moved, nullptr);
        // Handed over before the next ASSERT, which could otherwise leave the test with the record
        // unreleased.
        records.push_back(moved);
        ASSERT_NE(moved->projectors, nullptr);
        expectMatrix(moved->projectors->matrix, edit.o, edit.x, edit.y, edit.z);
        // The face lies directly in model space, so there is no owner whose transform could come
        // along.
        EXPECT_EQ(moved->ownerTransformTaken, 0);
        // The stored matrix stays what was written.
        MappingRecord* stored = entityMappingReadXdata(&e, 1);
        ASSERT_NE(stored, nullptr);
        records.push_back(stored);
        expectMatrix(stored->projectors->matrix, origin, xAxis, yAxis, zAxis);
    }
    // With flag 0 the entity's own data is passed over, although the mapping is still there until
    // the clear below.
    EXPECT_EQ(entityMappingReadXdata(&e, 0), nullptr);
    ASSERT_EQ(entityMappingClear(&e), TV_NORMAL);
    EXPECT_EQ(entityMappingRead(&e, 1), nullptr);
}

// Blocks INNER (a face) and OUTER (an insert of INNER at (0, 5, 0)), an
// insert of OUTER at (100, 0, 0) turned a quarter: the face is picked
// through both inserts.
class NestedMappings : public Mappings {
protected:
    void SetUp() override
    {
        Mappings::SetUp();
        const double zero[3] = {0, 0, 0}, five[3] = {0, 5, 0}, hundred[3] = {100, 0, 0};
        // INNER comes first because the insert in OUTER refers to it by name.
        makeBlock("INNER", [&] { face(); });
        makeBlock("OUTER", [&] {
            tvResbuf* l = tvutBuildList(TVT_DXF0, "INSERT", TVG_NAME, "INNER", TVG_POINT, five, 0);
            EXPECT_EQ(tvdbEntMake(l), TV_NORMAL);
            tvutRelRb(l);
        });
        tvResbuf* l = tvutBuildList(TVT_DXF0, "INSERT", TVG_NAME, "OUTER", TVG_POINT, hundred, TVG_ANGLE, M_PI / 2, 0);
        EXPECT_EQ(tvdbEntMake(l), TV_NORMAL);
        tvutRelRb(l);
        tvdbEntLast(&outer);
        // A block's first entity is its only one here: inner is the insert of INNER that lies in
        // OUTER, and member is the face.
        inner = firstOf("OUTER");
        member = firstOf("INNER");
        (void)zero;
    }
    void TearDown() override
    {
        // The chain filled by pick() belongs to the fixture.
        tvutRelRb(containers);
        Mappings::TearDown();
    }
    // Whatever members() makes between the BLOCK and ENDBLK items becomes the block's contents, so
    // the three steps must keep this order.
    template <class F> static void makeBlock(const char* name, F members)
    {
        const double zero[3] = {0, 0, 0};
        tvResbuf* l = tvutBuildList(TVT_DXF0, "BLOCK", TVG_NAME, name, TVG_POINT, zero, TVG_FLAGS, 0, 0);
        EXPECT_EQ(tvdbEntMake(l), TV_NORMAL);
        tvutRelRb(l);
        members();
        l = tvutBuildList(TVT_DXF0, "ENDBLK", 0);
        // Ending a block reports TV_KWORD on success, not TV_NORMAL as for other entities.
        EXPECT_EQ(tvdbEntMake(l), TV_KWORD);
        tvutRelRb(l);
    }
    static tvdsName firstOf(const char* block)
    {
        // Stays zero when the block is not found or its entry has no such item.
        tvdsName first{};
        tvResbuf* entry = tvdbTblSearch("BLOCK", block, 0);
        for (const tvResbuf* i = entry; i != nullptr; i = i->next)
            if (i->code == TVG_OWNER)
                first = i->value.name;
        // The name was copied out by value, so the entry can go.
        tvutRelRb(entry);
        return first;
    }
    // The nested pick of the face: its chain of inserts.
    void pick()
    {
        tvhost::Answer a;
        a.kind = tvhost::Answer::Pick;
        a.names = {member};
        // Innermost first. The view records keep this order, with inner at index 0 and outer at
        // index 1.
        a.containers = {inner, outer};
        tvhost::queueAnswer(a);
        tvdsName picked{};
        double point[3];
        // Takes the queued answer and fills hostTransform and containers, which the tests use
        // afterwards.
        ASSERT_EQ(tvedNEntSelP(nullptr, &picked, point, 0, hostTransform, &containers), TV_NORMAL);
        // Turns the chain into the view records. entityMappingRead gets no chain as an argument,
        // so the nested tests must pick before they read.
        ASSERT_TRUE(viewRecordsFromContainers(containers));
    }
    tvdsName outer{}, inner{}, member{};
    tvResbuf* containers = nullptr;
    // Holds values only after pick().
    double hostTransform[4][4];
};

TEST_F(NestedMappings, TheChainOfAPickCarriesEachInsertsTransform)
{
    pick();
    // The innermost record's transform is the host's block-to-world one.
    const CalloutViewRecord* first = viewRecordByIndex(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->key.w[0], inner.w[0]);
    // Through both inserts the face's corner (0, 0) goes to (0, 5) in OUTER, is turned to (-5, 0)
    // and ends at (95, 0).
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(first->transform[r][c], hostTransform[r][c], 1e-12);
    // OUTER's contents: turned a quarter, then moved to (100, 0, 0).
    const CalloutViewRecord* second = viewRecordByIndex(1);
    ASSERT_NE(second, nullptr);
    // Matrices act on columns: the turn sits in the upper left, the shift in the last column.
    EXPECT_NEAR(second->transform[0][1], -1.0, 1e-12);
    EXPECT_NEAR(second->transform[1][0], 1.0, 1e-12);
    EXPECT_NEAR(second->transform[0][3], 100.0, 1e-12);
    // Two inserts in the chain give two records and no more.
    EXPECT_EQ(viewRecordByIndex(2), nullptr);
}

TEST_F(NestedMappings, AContainersMappingComesWithTheNextContainersTransform)
{
    MappingRecord* m = fresh();
    m->projectors = planar(origin, xAxis, yAxis, zAxis);
    ASSERT_EQ(entityMappingWrite(&inner, m), TV_NORMAL);
    pick();
    // The face has no mapping yet, so the search goes on to the insert that holds it.
    MappingRecord* found = entityMappingRead(&member, 1);
    ASSERT_NE(found, nullptr);
    records.push_back(found);
    // The matrix comes back as written, in the coordinates of OUTER's contents. The transform
    // beside it, that of outer, leads from there to the world.
    expectMatrix(found->projectors->matrix, origin, xAxis, yAxis, zAxis);
    ASSERT_EQ(found->ownerTransformTaken, 1);
    EXPECT_NEAR(found->ownerTransform[0][3], 100.0, 1e-12);
    EXPECT_NEAR(found->ownerTransform[1][0], 1.0, 1e-12);
    EXPECT_EQ(found->ownerTransform[3][3], 1.0);

    // Held by the outermost insert: no transform comes with it.
    ASSERT_EQ(entityMappingClear(&inner), TV_NORMAL);
    // Written after the pick, without a new one: the view records name the inserts, and the
    // mapping is read from the entity at each call.
    ASSERT_EQ(entityMappingWrite(&outer, m), TV_NORMAL);
    MappingRecord* outerFound = entityMappingRead(&member, 1);
    ASSERT_NE(outerFound, nullptr);
    records.push_back(outerFound);
    // The outermost insert already lies in model space, so nothing is left to apply.
    EXPECT_EQ(outerFound->ownerTransformTaken, 0);

    // The entity's own mapping comes with the innermost insert's transform.
    ASSERT_EQ(entityMappingWrite(&member, m), TV_NORMAL);
    MappingRecord* own = entityMappingRead(&member, 1);
    ASSERT_NE(own, nullptr);
    records.push_back(own);
    ASSERT_EQ(own->ownerTransformTaken, 1);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(own->ownerTransform[r][c], hostTransform[r][c], 1e-12);
    // Without the flag the entity's own data is not looked at.
    MappingRecord* skipped = entityMappingRead(&member, 0);
    ASSERT_NE(skipped, nullptr);
    records.push_back(skipped);
    // A transform would be present had the face's own mapping been taken, so 0 tells the two
    // apart.
    EXPECT_EQ(skipped->ownerTransformTaken, 0);  // the outer insert's
}

}  // namespace
