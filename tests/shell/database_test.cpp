// The drawing database helpers on a fixture drawing: opening entities,
// extents, locked layers, extended data, block definitions, tables, views
// and the checked transformation.
#include <cmath>
#include <string>
#include <vector>

#include "drawingdata/renderdata.h"
#include "hostfixture.h"
#include "shell/drawingtables.h"
#include "shell/entityaccess.h"
#include "shell/extents.h"
#include "shell/extentslist.h"
#include "shell/memory.h"
#include "tv/tvdb.h"

namespace {

// Runs the shell's database helpers against one small drawing, which SetUp opens anew for every
// test, so a test may delete entities, lock layers or add blocks without putting them back. Tests
// name entities by handle: entity() turns a handle into the name the helpers take, and handleOf()
// and members() turn names back into handles for comparison. Messages the helpers print collect in
// the transcript, which a test clears before it compares a message exactly. Calls that may be
// ended from inside go through runProtected, which answers false when that happened.
class Database : public HostFixture {
protected:
    // The base sets up the host before a drawing can be opened in it. The transcript is cleared
    // last, so that exact comparisons see only what the test itself caused.
    void SetUp() override
    {
        HostFixture::SetUp();
        std::string error;
        ASSERT_NE(tvhost::newDocument(TAVREL_SOURCE_DIR "/tests/shell/fixtures/database.tvds", &error), 0) << error;
        transcript.clear();
    }
    // An unknown handle is recorded as a failure that shows the handle, but the test goes on with
    // the name as it stands.
    static tvdsName entity(const char* handle)
    {
        tvdsName name{};
        EXPECT_EQ(tvdbHandEnt(handle, &name), TV_NORMAL) << handle;
        return name;
    }
    // Group 5 carries the handle. The text is copied into a string before the list is released,
    // since it lives inside the list. Without a group 5 the answer is empty.
    static std::string handleOf(const tvdsName& name)
    {
        tvResbuf* list = tvdbEntGet(&name);
        std::string handle;
        for (const tvResbuf* item = list; item != nullptr; item = item->next)
            if (item->code == 5)
                handle = item->value.text;
        tvutRelRb(list);
        return handle;
    }
    // Needs at least one handle, because handles[0] is read unconditionally. The first add is
    // given no set and creates one; the later adds pass that set as both source and result. The
    // caller frees the set with tvedSSFree.
    static tvdsName selection(const std::vector<const char*>& handles)
    {
        tvdsName set{};
        tvdsName first = entity(handles[0]);
        EXPECT_EQ(tvedSSAdd(&first, nullptr, &set), TV_NORMAL);
        for (std::size_t i = 1; i < handles.size(); ++i) {
            tvdsName e = entity(handles[i]);
            EXPECT_EQ(tvedSSAdd(&e, &set, &set), TV_NORMAL);
        }
        return set;
    }
    // Handles come in the order of the set, so comparing with a list checks the order as well as
    // the content. The set stays the caller's to free.
    static std::vector<std::string> members(const tvdsName& set)
    {
        std::vector<std::string> out;
        int32_t length = 0;
        tvedSSLength(&set, &length);
        for (int32_t i = 0; i < length; ++i) {
            tvdsName e{};
            tvedSSName(&set, i, &e);
            out.push_back(handleOf(e));
        }
        return out;
    }
    // The box is the smallest x, y, z followed by the largest x, y, z. The index in a failure
    // message therefore tells the side: 0 to 2 the minimum, 3 to 5 the maximum.
    static void expectBox(const double* box, std::vector<double> want)
    {
        for (int i = 0; i < 6; ++i)
            EXPECT_DOUBLE_EQ(box[i], want[static_cast<std::size_t>(i)]) << i;
    }
    bool has(const std::string& piece) const { return transcript.find(piece) != std::string::npos; }
};

TEST_F(Database, OpenObjectByName)
{
    tvdsName face = entity("40");
    TvDbEntity* e = nullptr;
    ASSERT_TRUE(runProtected([&] { e = openObjectByName(&face, false); }));
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->layer(), "0");
    // The caller owns the open entity and has to close it; isEntityWritable is asked about the
    // same face further down.
    e->close();
    EXPECT_EQ(transcript, "");

    // A layer record is no entity: refused, and closed again.
    tvdsName layer{};
    ASSERT_EQ(tvdbTblObjName("LAYER", "WALLS", &layer), TV_NORMAL);
    EXPECT_EQ(openObjectByName(&layer, true), nullptr);
    EXPECT_EQ(transcript, "\nThe object cannot be opened: eNotAnEntity.\n");
    TvDbObjectId id{};
    ASSERT_EQ(tvdbGetObjectId(&id, &layer), tvdbOk);
    // This open for writing is the proof that the refused call closed the record: it could not
    // succeed while the record was still held open.
    TvDbObject* again = nullptr;
    EXPECT_EQ(tvdbOpenTvDbObject(&again, id, tvdbForWrite), tvdbOk);
    if (again != nullptr)
        again->close();

    transcript.clear();
    // Entity 42 lies on a locked layer, so it can be named but not opened for writing.
    // isEntityWritable must agree with that refusal, and must accept the face on its unlocked
    // layer.
    tvdsName locked = entity("42");
    EXPECT_EQ(openObjectByName(&locked, true), nullptr);
    EXPECT_EQ(transcript, "\nThe object cannot be opened: eOnLockedLayer.\n");
    EXPECT_TRUE(isEntityWritable(&face));
    EXPECT_FALSE(isEntityWritable(&locked));

    transcript.clear();
    // A name put together by hand that belongs to no entity. Only the beginning of the message is
    // compared, as a status follows it.
    tvdsName none{{0x7ffff, 0}};
    EXPECT_EQ(openObjectByName(&none, false), nullptr);
    EXPECT_TRUE(has("\nThe entity name does not name an object: ")) << transcript;
}

TEST_F(Database, Extents)
{
    double box[6];
    tvdsName face = entity("40");
    ASSERT_EQ(getEntityExtents(&face, box), 1);
    expectBox(box, {0, 0, 0, 1, 1, 0});
    // A point has no size, so its minimum and maximum are the same corner.
    tvdsName point = entity("42");
    ASSERT_EQ(getEntityExtents(&point, box), 1);
    expectBox(box, {5, 5, 5, 5, 5, 5});

    // The line lies beyond the face on both sides of x: the box grows on both.
    tvdsName set = selection({"40", "41"});
    // The face covers x 0 to 1 and y 0 to 1 at z 0. The sides at x -2 and 3 and at z -1 and 4 can
    // only come from the line.
    ASSERT_TRUE(getSelectionExtents(&set, box));
    expectBox(box, {-2, 0, -1, 3, 1, 4});
    tvedSSFree(&set);

    // An erased entity gives no extents; the others still do.
    tvdsName line = entity("41");
    ASSERT_EQ(tvdbEntDel(&line), TV_NORMAL);
    EXPECT_EQ(getEntityExtents(&line, box), 0);
    set = selection({"42", "43"});
    ASSERT_TRUE(getSelectionExtents(&set, box));
    expectBox(box, {5, 5, 5, 6, 5, 5});
    tvedSSFree(&set);
    // Deleting a second time restores the entity. The drawing's extents below need the line back:
    // x -2 and z -1 come from it.
    ASSERT_EQ(tvdbEntDel(&line), TV_NORMAL);

    // The drawing's extents: every entity of model space, the text at (7, 7).
    getDrawingExtents(box);
    expectBox(box, {-2, 0, -1, 7, 7, 5});
    // Without a selection the scene box is the drawing's.
    getSceneExtents(nullptr);
    sceneBoxGet(box);
    expectBox(box, {-2, 0, -1, 7, 7, 5});
    // Each point moves one side: p takes x from -2 down to -5, q takes y from 7 up to 11. The
    // edges are then 7 + 5 = 12, 11 - 0 = 11 and 5 + 1 = 6.
    const double p[3] = {-5, 0, 0}, q[3] = {1, 11, 1};
    // Grown to x -5..7, y 0..11, z -1..5.
    EXPECT_DOUBLE_EQ(sceneDiagonal(p, q), std::sqrt(12.0 * 12.0 + 11.0 * 11.0 + 6.0 * 6.0));
    // The two points count for the returned diagonal only; the stored scene box must be the same
    // as before the call.
    sceneBoxGet(box);
    expectBox(box, {-2, 0, -1, 7, 7, 5});
}

TEST_F(Database, DropUnwritableEntities)
{
    tvdsName all{};
    ASSERT_EQ(tvedSSGet("_X", nullptr, nullptr, nullptr, &all), TV_NORMAL);
    // Handles 45 and 46 do not appear: they are an attribute and its SEQEND, which a selection
    // does not list as members of their own.
    EXPECT_EQ(members(all), (std::vector<std::string>{"40", "41", "42", "43", "44", "47"}));
    // Two neighbours on the locked layer go, and the last entity too.
    EXPECT_EQ(dropUnwritableEntities(&all), 6);
    // Entities 42, 43 and 47 are gone. The answer 6 is the size before the removal, not the number
    // left. Neighbours matter because removing 42 moves 43 into its index, so a loop that simply
    // stepped on would miss it.
    EXPECT_EQ(members(all), (std::vector<std::string>{"40", "41", "44"}));
    tvedSSFree(&all);

    // The layer lock helper of the render data: a locked layer refuses writes.
    EXPECT_EQ(setLayerLocked("WALLS", 1), 1);
    tvdsName line = entity("41");
    EXPECT_FALSE(isEntityWritable(&line));
    EXPECT_EQ(setLayerLocked("WALLS", 0), 1);
    EXPECT_TRUE(isEntityWritable(&line));
    // A layer that does not exist answers 1 as well, so the answer does not tell whether a lock
    // was changed.
    EXPECT_EQ(setLayerLocked("NO_SUCH_LAYER", 1), 1);
    EXPECT_FALSE(isCurrentLayerLocked());
    // isCurrentLayerLocked takes no argument and follows the host's CLAYER variable, so the test
    // makes a locked layer current. The const_cast is needed only because the text field is a
    // plain char pointer.
    tvResbuf clayer{};
    clayer.code = TVT_STR;
    clayer.value.text = const_cast<char*>("LOCKED");
    ASSERT_EQ(tvedSetVar("CLAYER", &clayer), TV_NORMAL);
    EXPECT_TRUE(isCurrentLayerLocked());

    // A name that is no selection set gives TV_ERROR instead of a count.
    tvdsName bad{{0x12345, 0}};
    EXPECT_EQ(dropUnwritableEntities(&bad), TV_ERROR);
}

TEST_F(Database, ExtendedDataStored)
{
    // Extended data can be attached only under a registered application name; the "unregistered"
    // row below shows the refusal.
    ASSERT_EQ(tvdbRegApp("LMV_RENDER"), TV_NORMAL);
    tvdsName face = entity("40");
    // Group -1 names the entity and -3 starts the extended data. After it come the application
    // name (1001), braces (1002) and a 16-bit integer (1070). The closing 0 ends the argument
    // list. The layer group before the marker must not disturb the call.
    tvResbuf* list = tvutBuildList(-1, &face, 8, "0", -3, 1001, "LMV_RENDER", 1002, "{", 1070, 7, 1002, "}", 0);
    EXPECT_EQ(setEntityXData(list), TV_NORMAL);
    tvutRelRb(list);
    tvResbuf* apps = tvutBuildList(TVT_STR, "LMV_RENDER", 0);
    tvResbuf* read = tvdbEntGetX(&face, apps);
    bool found = false;
    for (const tvResbuf* item = read; item != nullptr; item = item->next)
        if (item->code == 1070 && item->value.i16 == 7)
            found = true;
    EXPECT_TRUE(found);
    tvutRelRb(read);
    tvutRelRb(apps);

    struct Refused {
        const char* why;
        tvResbuf* list;
    };
    tvdsName locked = entity("42");
    // Each row spoils one thing, and the text in front of it names the row in a failure message.
    Refused refused[] = {
        {"no marker", tvutBuildList(-1, &face, 8, "0", 0)},
        {"no name", tvutBuildList(8, "0", -3, 1001, "LMV_RENDER", 1070, 1, 0)},
        {"locked layer", tvutBuildList(-1, &locked, -3, 1001, "LMV_RENDER", 1070, 1, 0)},
        {"unregistered", tvutBuildList(-1, &face, -3, 1001, "NOT_REGISTERED", 1070, 1, 0)},
    };
    // setEntityXData leaves the list to its caller on refusal as on success, so it is released
    // here either way.
    for (Refused& r : refused) {
        EXPECT_EQ(setEntityXData(r.list), TV_ERROR) << r.why;
        tvutRelRb(r.list);
    }
}

TEST_F(Database, BlockDefinitionsAndTables)
{
    // The drawing's layer is WALLS, so the lookup ignores case.
    EXPECT_TRUE(tableHasEntry("LAYER", "walls"));
    EXPECT_TRUE(tableHasEntry("BLOCK", "LABEL"));
    EXPECT_FALSE(tableHasEntry("BLOCK", "RM_SDB"));

    // An existing block is left alone.
    int answer = 0;
    ASSERT_TRUE(runProtected([&] { answer = ensureBlockDef("LABEL"); }));
    EXPECT_EQ(answer, 1);
    tvResbuf* label = tvdbTblSearch("BLOCK", "LABEL", 0);
    ASSERT_NE(label, nullptr);
    // Group -2 of a block record holds the name of the block's first entity. If ensureBlockDef had
    // defined LABEL anew, that entity would no longer be 31.
    const tvResbuf* first = label;
    while (first != nullptr && first->code != -2)
        first = first->next;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(handleOf(first->value.name), "31");  // still its own attribute definition
    tvutRelRb(label);

    // A missing one is made empty on UMBRIX at the world origin.
    ASSERT_TRUE(runProtected([&] { answer = ensureBlockDef("RM_SDB"); }));
    EXPECT_EQ(answer, 1);
    tvResbuf* made = tvdbTblSearch("BLOCK", "RM_SDB", 0);
    ASSERT_NE(made, nullptr);
    tvutRelRb(made);
    EXPECT_TRUE(tableHasEntry("LAYER", "UMBRIX"));
    EXPECT_EQ(transcript, "");

    // A name the host refuses for a block ends the call.
    EXPECT_FALSE(runProtected([&] { ensureBlockDef("BAD*NAME"); }));

    // A definition the host does not finish is a failure, not a success.
    tvhost::refuseNextMake("ENDBLK");
    transcript.clear();
    ASSERT_TRUE(runProtected([&] { answer = ensureBlockDef("RM_RCB"); }));
    // The call returns normally with 0 here, whereas a refused name ends it. Nothing half made may
    // remain in the block table.
    EXPECT_EQ(answer, 0);
    EXPECT_TRUE(has("kex_entmake(block_list) != RTKWORD\n")) << transcript;
    EXPECT_FALSE(tableHasEntry("BLOCK", "RM_RCB"));

    EXPECT_EQ(ensureRegApp("LMV_FINISH"), 1);
    EXPECT_TRUE(tableHasEntry("APPID", "LMV_FINISH"));
    // Registering a name twice also answers 1, so callers need not look in the table first.
    EXPECT_EQ(ensureRegApp("LMV_FINISH"), 1);
    transcript.clear();
    // Unlike ensureBlockDef, which is ended by the same bad name, this helper returns 0 and prints
    // a message.
    EXPECT_EQ(ensureRegApp("BAD*NAME"), 0);
    EXPECT_EQ(transcript, "\nThe application name BAD*NAME cannot be registered.\n");

    // The found view is a list the caller has to release.
    tvResbuf* front = findModelView("front");
    ASSERT_NE(front, nullptr);
    tvutRelRb(front);
    EXPECT_EQ(findModelView("SHEET"), nullptr);  // a paper-space view
    EXPECT_EQ(findModelView("NONE"), nullptr);
}

TEST_F(Database, EntityTexts)
{
    // The attribute's text is replaced and the name moves on to its SEQEND.
    tvdsName name = entity("45");
    int answer = 0;
    // The name is both input and output: after the call it stands on the next entity, which lets a
    // caller walk through the drawing.
    ASSERT_TRUE(runProtected([&] { answer = entitySetText(&name, "second"); }));
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(handleOf(name), "46");
    // Looked up again by handle, because name has already moved on to 46.
    tvdsName attributeName = entity("45");
    tvResbuf* attribute = tvdbEntGet(&attributeName);
    bool replaced = false;
    for (const tvResbuf* item = attribute; item != nullptr; item = item->next)
        if (item->code == 1)
            replaced = std::string(item->value.text) == "second";
    EXPECT_TRUE(replaced);
    tvutRelRb(attribute);

    // Without a text the entity stays; the walk goes on.
    name = entity("40");
    ASSERT_TRUE(runProtected([&] { answer = entitySetText(&name, "x"); }));
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(handleOf(name), "41");

    // A text on a locked layer is refused: 0, with the host's error.
    name = entity("47");
    ASSERT_TRUE(runProtected([&] { answer = entitySetText(&name, "changed"); }));
    EXPECT_EQ(answer, 0);
    EXPECT_FALSE(transcript.empty());
    // The answer 0 alone would not show that the text survived, so group 1 is read back from the
    // drawing.
    tvdsName textName = entity("47");
    tvResbuf* text = tvdbEntGet(&textName);
    std::string kept;
    for (const tvResbuf* item = text; item != nullptr; item = item->next)
        if (item->code == 1)
            kept = item->value.text;
    EXPECT_EQ(kept, "locked text");
    tvutRelRb(text);
}

TEST_F(Database, CheckedTransformation)
{
    // The fixture's user coordinate system coincides with the world, so the point has to come back
    // unchanged.
    const double point[3] = {1, 2, 3};
    double out[3] = {0, 0, 0};
    int status = 0;
    ASSERT_TRUE(runProtected([&] { status = transPointChecked(point, coordWorld, coordUcs, 0, out); }));
    EXPECT_EQ(status, TV_NORMAL);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], 2);
    EXPECT_EQ(out[2], 3);
    // A coordinate system the host does not know ends the call.
    EXPECT_FALSE(runProtected([&] { transPointChecked(point, 7, coordUcs, 0, out); }));
    // Filled with nines so that the zeros can only have been written by the call.
    double origin[3] = {9, 9, 9};
    ASSERT_TRUE(runProtected([&] { wcsOriginInUcs(origin); }));
    EXPECT_EQ(origin[0], 0);
    EXPECT_EQ(origin[2], 0);
}

// Needs no drawing and no host, hence a plain TEST: the records are ordinary memory.
TEST(ExtentsList, ReversedAndFreed)
{
    ExtentsRecord* head = nullptr;
    for (int i = 0; i < 3; ++i) {
        // Records and their buffers come from rendMalloc because freeExtentsList releases them.
        // That memory is raw, so the record is given its initial values before any field is set.
        auto* r = static_cast<ExtentsRecord*>(rendMalloc(sizeof(ExtentsRecord)));
        *r = ExtentsRecord{};
        r->vertexCount = i;
        r->vertices = static_cast<double*>(rendMalloc(3 * sizeof(double)));
        r->facetCopy = rendMalloc(16);
        r->normalCopy = rendMalloc(16);
        r->next = head;
        head = r;
    }
    // Collected 0, 1, 2 in front of each other: reversed they stand in order.
    head = reverseRecordList(head);
    // The final count of 3 catches a record lost in the reversal, since the loop would then simply
    // end early.
    int expected = 0;
    for (ExtentsRecord* r = head; r != nullptr; r = r->next)
        EXPECT_EQ(r->vertexCount, expected++);
    EXPECT_EQ(expected, 3);
    EXPECT_EQ(reverseRecordList(nullptr), nullptr);
    // freeExtentsList takes no argument and works on these two globals, so the list is hung there
    // by hand. Both have to be reset afterwards, or a later user would follow freed records.
    extentsListHead = head;
    extentsListCount = 3;
    freeExtentsList();
    EXPECT_EQ(extentsListHead, nullptr);
    EXPECT_EQ(extentsListCount, 0);
}

}  // namespace
