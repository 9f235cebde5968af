// Blocks with attributes made by entity make: the definition's groups and
// attribute definitions, an existing block left alone, a definition the
// host does not finish, inserts with invisible attributes, and the test
// for a block or its block drawing.
#include "drawingdata/blocks.h"
#include "drawingfixture.h"
#include "platform/entitylists.h"
#include "tv/tvhost.h"

namespace {

using testlists::group;
using testlists::List;
using testlists::text;

// Defines blocks and inserts them in the host running inside the test process, then reads the
// results back as entity lists and compares their groups. The calls go through runProtected,
// because some refusals come back as a status while others end the call. members() walks a
// definition's entities and hands over lists that the test must give to release().
class Blocks : public DrawingFixture {
protected:
    // The entities of a block definition, each as its list.
    static std::vector<tvResbuf*> members(const char* block)
    {
        std::vector<tvResbuf*> found;
        List header(tvdbTblSearch("BLOCK", block, 0));
        // The header's owner group holds the name of the definition's first entity. A block
        // without entities has no such group, so the result is an empty vector.
        const tvResbuf* first = group(header.rb, TVG_OWNER);
        if (first == nullptr)
            return found;
        tvdsName at = first->value.name;
        for (;;) {
            found.push_back(tvdbEntGet(&at));
            tvdsName next{};
            if (tvdbEntNext(&at, &next) != TV_NORMAL)
                break;
            // Each step asks for the entity after the current one; the walk stops at the first
            // answer other than TV_NORMAL, so the last entity is already stored by then.
            at = next;
        }
        return found;
    }
    static void release(std::vector<tvResbuf*>& lists)
    {
        for (tvResbuf* l : lists)
            tvutRelRb(l);
        // Emptying the vector keeps the freed lists from being reached or freed again.
        lists.clear();
    }
};

TEST_F(Blocks, DefinitionByEntityMakeHasInvisibleAttributeDefinitions)
{
    // Three different non-zero values make a swapped axis or a lost sign show up in the base point
    // check.
    const double ucsOrigin[3] = {1, 2, 3};
    ASSERT_EQ(tvedCommand(TVT_STR, "_.UCS", TVT_STR, "_ORIGIN", TVT_POINT3D, ucsOrigin, 0), TV_NORMAL);
    // The pair with a null tag ends the array, so no count is passed.
    const AttributeText pairs[] = {{"NAME", "Material name"}, {"COLOR", "Colour"}, {nullptr, nullptr}};
    int status = 0;
    ASSERT_TRUE(runProtected([&] { status = blockDefineWithAttributes("SHADE", pairs); })) << transcript;
    EXPECT_EQ(status, TV_NORMAL);
    // The host finished the definition with its name as the last input.
    char input[64] = {};
    ASSERT_EQ(tvedGetInput(input, sizeof input), TV_NORMAL);
    EXPECT_STREQ(input, "SHADE");

    List header(tvdbTblSearch("BLOCK", "SHADE", 0));
    ASSERT_NE(header.rb, nullptr);
    EXPECT_EQ(group(header.rb, TVG_FLAGS)->value.i16, 2);
    EXPECT_EQ(text(header.rb, TVG_LAYER), "UMBRIX");
    // The base point: the world origin given in the moved UCS.
    const tvResbuf* base = group(header.rb, TVG_POINT);
    ASSERT_NE(base, nullptr);
    // The world origin seen from a UCS at (1, 2, 3) is (0-1, 0-2, 0-3), so (-1, -2, -3) is
    // expected.
    for (int c = 0; c < 3; ++c)
        EXPECT_DOUBLE_EQ(base->value.point[c], -ucsOrigin[c]);

    std::vector<tvResbuf*> defs = members("SHADE");
    // This must stop the test on a wrong count: a third entity would make the loop use the null
    // tag of the closing pair.
    ASSERT_EQ(defs.size(), 2u);
    for (std::size_t i = 0; i < defs.size(); ++i) {
        SCOPED_TRACE(pairs[i].tag);
        EXPECT_EQ(text(defs[i], TVG_TYPE), "ATTDEF");
        EXPECT_EQ(text(defs[i], TVG_NAME), pairs[i].tag);
        // In a definition the pair's text goes to TVG_TEXT2 and TVG_TEXT stays empty; in an insert
        // the text is the value and goes to TVG_TEXT.
        EXPECT_EQ(text(defs[i], TVG_TEXT2), pairs[i].text);
        EXPECT_EQ(text(defs[i], TVG_TEXT), "");
        EXPECT_DOUBLE_EQ(group(defs[i], TVG_HEIGHT)->value.real, 0.2);
        EXPECT_EQ(group(defs[i], TVG_FLAGS)->value.i16, 1);
    }
    release(defs);
}

TEST_F(Blocks, AnExistingBlockIsLeftAndNoPairsGiveAnEmptyBlock)
{
    int status = 0;
    ASSERT_TRUE(runProtected([&] { status = blockDefineWithAttributes("BARE", nullptr); }));
    EXPECT_EQ(status, TV_NORMAL);
    // Checked before members(), since an empty vector shows only that no first entity was found,
    // not that the block was made.
    ASSERT_TRUE(tableHasEntry("BLOCK", "BARE"));
    std::vector<tvResbuf*> none = members("BARE");
    EXPECT_TRUE(none.empty());
    release(none);

    const AttributeText one[] = {{"TAG", "Prompt"}, {nullptr, nullptr}};
    ASSERT_TRUE(runProtected([&] { status = blockDefineWithAttributes("BARE", one); }));
    // The status is TV_NORMAL for an existing block too, so only reading the entities again shows
    // that TAG was not added.
    EXPECT_EQ(status, TV_NORMAL);
    std::vector<tvResbuf*> still = members("BARE");
    EXPECT_TRUE(still.empty()) << "the existing definition was changed";
    release(still);
}

TEST_F(Blocks, AnUnfinishedDefinitionIsReportedAndRefused)
{
    const AttributeText one[] = {{"TAG", "Prompt"}, {nullptr, nullptr}};
    tvhost::refuseNextMake("ENDBLK");
    int status = 0;
    ASSERT_TRUE(runProtected([&] { status = blockDefineWithAttributes("HALF", one); }));
    // A refused ENDBLK is returned as a status and the protected call still finishes, unlike the
    // refusals in the next test.
    EXPECT_EQ(status, TV_ERROR);
    EXPECT_TRUE(has("kex_entmake(block_list) != RTKWORD\n")) << transcript;
    EXPECT_FALSE(tableHasEntry("BLOCK", "HALF"));
    // The host is not left inside the definition: the next one is made.
    ASSERT_TRUE(runProtected([&] { status = blockDefineWithAttributes("HALF", one); }));
    EXPECT_EQ(status, TV_NORMAL);
    // The table is checked as well because TV_NORMAL alone would also fit a block that was already
    // there.
    EXPECT_TRUE(tableHasEntry("BLOCK", "HALF"));
}

TEST_F(Blocks, RefusedPartsEndTheCallWithTheirCodes)
{
    struct Case {
        const char* refused;
        bool insert;
        const char* code;
    } cases[] = {
        {"BLOCK", false, "1009"},
        {"ATTDEF", false, "1008"},
        {"INSERT", true, "1005"},
        {"ATTRIB", true, "1007"},
        {"SEQEND", true, "1006"},
    };
    const AttributeText one[] = {{"TAG", "v"}, {nullptr, nullptr}};
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refused);
        transcript.clear();
        internalErrorReset();
        // Each case needs a new name, B1 to B5: an existing block is left alone, so nothing would
        // be made and the refusal would not be met.
        std::string name = std::string("B") + std::to_string(++made);
        if (c.insert) {
            // An insert case needs its definition in place first; the refusal is set afterwards,
            // just before the call under test.
            ASSERT_TRUE(runProtected([&] { blockDefineWithAttributes(name.c_str(), one); }));
        }
        tvhost::refuseNextMake(c.refused);
        const double at[3] = {0, 0, 0};
        bool finished = runProtected([&] {
            if (c.insert)
                insertWithAttributes(name.c_str(), at, 1, 1, 0, one);
            else
                blockDefineWithAttributes(name.c_str(), one);
        });
        EXPECT_FALSE(finished);
        EXPECT_TRUE(has(std::string("internal error: ") + c.code)) << transcript;
        // For insert cases the block was defined on purpose above, so its table entry is expected
        // to remain.
        if (!c.insert) {
            EXPECT_FALSE(tableHasEntry("BLOCK", name.c_str()));
        }
    }
}

TEST_F(Blocks, InsertCarriesInvisibleAttributesInOrder)
{
    const AttributeText defs[] = {{"NAME", "n"}, {"COLOR", "c"}, {nullptr, nullptr}};
    const AttributeText values[] = {{"NAME", "BRASS"}, {"COLOR", "0.5,0.5,0.5"}, {nullptr, nullptr}};
    const double at[3] = {4, 5, 6};
    int status = 0;
    ASSERT_TRUE(runProtected([&] {
        blockDefineWithAttributes("SHADE", defs);
        status = insertWithAttributes("SHADE", at, 2.0, 3.0, 0.5, values);
    })) << transcript;
    EXPECT_EQ(status, TV_NORMAL);
    tvdsName insert{};
    // The last entity is the insert itself although its attributes were made after it; they are
    // reached from it with tvdbEntNext.
    ASSERT_EQ(tvdbEntLast(&insert), TV_NORMAL);
    List list(tvdbEntGet(&insert));
    EXPECT_EQ(text(list.rb, TVG_TYPE), "INSERT");
    EXPECT_EQ(text(list.rb, TVG_NAME), "SHADE");
    EXPECT_EQ(text(list.rb, TVG_LAYER), "0");
    EXPECT_DOUBLE_EQ(group(list.rb, TVG_XSCALE)->value.real, 2.0);
    EXPECT_DOUBLE_EQ(group(list.rb, TVG_YSCALE)->value.real, 3.0);
    EXPECT_DOUBLE_EQ(group(list.rb, TVG_ANGLE)->value.real, 0.5);
    for (int c = 0; c < 3; ++c)
        EXPECT_DOUBLE_EQ(group(list.rb, TVG_POINT)->value.point[c], at[c]);
    tvdsName at2 = insert;
    for (const AttributeText* v = values; v->tag != nullptr; ++v) {
        SCOPED_TRACE(v->tag);
        tvdsName next{};
        ASSERT_EQ(tvdbEntNext(&at2, &next), TV_NORMAL);
        List attribute(tvdbEntGet(&next));
        EXPECT_EQ(text(attribute.rb, TVG_TYPE), "ATTRIB");
        EXPECT_EQ(text(attribute.rb, TVG_NAME), v->tag);
        EXPECT_EQ(text(attribute.rb, TVG_TEXT), v->text);
        // Only the lowest bit is compared, so other flag bits may be set here, while the
        // definition's flags must equal 1 exactly.
        EXPECT_EQ(group(attribute.rb, TVG_FLAGS)->value.i16 & 1, 1);
        at2 = next;
    }
}

TEST_F(Blocks, ABlockExistsInTheDrawingOrAsABlockDrawingOnTheSearchPath)
{
    // The light drawings ship beside the program; upper-case names find them.
    EXPECT_EQ(blockExists("DIRECT"), 1);
    EXPECT_EQ(blockExists("rm_sdb"), 1);
    EXPECT_EQ(blockExists("NO_SUCH_BLOCK"), 0);
    // This name is found through the drawing's own block table, the other way for blockExists to
    // answer 1.
    ASSERT_TRUE(runProtected([] { blockDefineWithAttributes("ONLY_HERE", nullptr); }));
    EXPECT_EQ(blockExists("ONLY_HERE"), 1);
    EXPECT_EQ(blockExists(nullptr), 0);
}

}  // namespace
