// Result-buffer lists, extended-data groups and name lists.
#include <string>
#include <vector>

#include "hostfixture.h"
#include "shell/callcontext.h"
#include "shell/namelist.h"
#include "shell/resbuf.h"
#include "shell/xdata.h"

namespace {

using ResultBuffers = HostFixture;

// The texts of a list's items, "{" and "}" included; other items as "#code".
std::vector<std::string> texts(const tvResbuf* list)
{
    std::vector<std::string> out;
    for (; list != nullptr; list = list->next) {
        bool text =
            list->code == TVT_STR || list->code == 1000 || list->code == 1002 || (list->code > 0 && list->code < 10);
        if (text)
            out.push_back(list->value.text != nullptr ? list->value.text : "");
        else
            out.push_back("#" + std::to_string(list->code));
    }
    return out;
}

using Texts = std::vector<std::string>;

TEST_F(ResultBuffers, FindCodeAndItsLink)
{
    tvResbuf* list = tvutBuildList(2, "LMV_RENDER", 8, "UMBRIX", 62, 3, 8, "SECOND", 0);
    EXPECT_EQ(rbFindCode(8, list), list->next);
    EXPECT_EQ(rbFindCode(70, list), nullptr);
    tvResbuf** head = &list;
    EXPECT_EQ(rbFindCodeRef(2, head), head);                // the head itself for the first item
    EXPECT_EQ(rbFindCodeRef(62, head), &list->next->next);  // the link of the item before
    EXPECT_EQ(rbFindCodeRef(70, head), nullptr);

    // Replacing the layer keeps the items after it, in order.
    tvResbuf* item = rbReplaceNext(rbFindCodeRef(8, head), 8, "RENDER");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(list->next, item);
    EXPECT_EQ(texts(list), (Texts{"LMV_RENDER", "RENDER", "#62", "SECOND"}));
    EXPECT_EQ(list->next->next->value.i16, 3);
    // The first item replaced through the head.
    rbReplaceNext(head, 2, "LMV_GLOBAL");
    EXPECT_STREQ(list->value.text, "LMV_GLOBAL");
    EXPECT_EQ(list->next, item);

    EXPECT_EQ(rbReleaseNull(&list), TV_NORMAL);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(rbReleaseNull(&list), TV_NONE);
}

TEST_F(ResultBuffers, NullListsAreInternalErrors)
{
    tvResbuf* none = nullptr;
    EXPECT_FALSE(runProtected([&] { rbFindCode(8, none); }));
    EXPECT_FALSE(runProtected([&] { rbFindCodeRef(8, &none); }));
    EXPECT_FALSE(runProtected([&] { rbFindCodeRef(8, nullptr); }));
}

TEST_F(ResultBuffers, GroupSkips)
{
    // { a { b } c } d [e] { f }
    tvResbuf* list = tvutBuildList(1002,
                                   "{",
                                   1000,
                                   "a",
                                   1002,
                                   "{",
                                   1000,
                                   "b",
                                   1002,
                                   "}",
                                   1000,
                                   "c",
                                   1002,
                                   "}",
                                   1000,
                                   "d",
                                   1000,
                                   "e",
                                   1002,
                                   "{",
                                   1000,
                                   "f",
                                   1002,
                                   "}",
                                   0);
    // The nested group is skipped whole: past the outer "}".
    const tvResbuf* after = xdSkipBraces(list);
    ASSERT_NE(after, nullptr);
    EXPECT_STREQ(after->value.text, "d");
    // "b" and "c" lie inside a group that the search steps over.
    EXPECT_EQ(xdSkipToGroup(1000, "b", list), nullptr);
    const tvResbuf* e = xdSkipToGroup(1000, "d", list);
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->value.text, "e");
    // From inside the group, the inner items are at the top.
    EXPECT_STREQ(xdSkipToGroup(1000, "c", list->next)->value.text, "}");
    EXPECT_EQ(xdSkipBraces(static_cast<const tvResbuf*>(nullptr)), nullptr);
    tvutRelRb(list);

    // A group that the data leave open ends the walk with nothing.
    tvResbuf* open = tvutBuildList(1002, "{", 1000, "a", 1002, "{", 1000, "b", 1002, "}", 0);
    EXPECT_EQ(xdSkipBraces(open), nullptr);
    EXPECT_EQ(xdSkipToGroup(1000, "z", open), nullptr);
    tvutRelRb(open);
}

TEST_F(ResultBuffers, EmptyBraces)
{
    struct Case {
        tvResbuf* list;
        bool empty;
    };
    const Case cases[] = {
        {nullptr, true},
        {tvutBuildList(1000, "x", 0), true},
        {tvutBuildList(1002, "{", 1002, "}", 1000, "x", 0), true},
        {tvutBuildList(1002, "{", 1000, "a", 1002, "}", 0), false},
        {tvutBuildList(1000, "a", 1002, "}", 0), false},
    };
    int i = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(xdIsEmptyBraces(c.list), c.empty) << i++;
        tvutRelRb(c.list);
    }
}

TEST_F(ResultBuffers, NextRealWarnsOnceAboutAMissingValue)
{
    xdClearMissingCode();
    tvResbuf* list = tvutBuildList(1040, 0.25, 1040, 2.5, 1002, "}", 1070, 4, 0);
    float v = -1;
    const tvResbuf* item = xdNextReal(1040, &v, list);
    EXPECT_EQ(v, 0.25f);
    item = xdNextReal(1040, &v, item);
    EXPECT_EQ(v, 2.5f);
    // The group's end is answered as it is and leaves the value.
    const tvResbuf* end = xdNextReal(1040, &v, item);
    EXPECT_EQ(end, item);
    EXPECT_EQ(v, 2.5f);
    EXPECT_EQ(transcript, "");

    // Another code: the message once, null, and the code marked.
    EXPECT_EQ(xdNextReal(1040, &v, end->next), nullptr);
    EXPECT_EQ(xdMissingCode(), 1040);
    EXPECT_EQ(transcript, "\nThe render data lack a value of group 1040; defaults are used.\n");
    EXPECT_EQ(xdNextReal(1041, &v, end->next), nullptr);
    EXPECT_EQ(transcript.find("1041"), std::string::npos);

    // Data that end early are a missing value, not a read through null.
    xdClearMissingCode();
    transcript.clear();
    EXPECT_EQ(xdNextReal(1040, &v, static_cast<const tvResbuf*>(nullptr)), nullptr);
    EXPECT_EQ(xdMissingCode(), 1040);
    EXPECT_NE(transcript.find("group 1040"), std::string::npos);
    EXPECT_EQ(v, 2.5f);
    xdClearMissingCode();
    tvutRelRb(list);
}

// The names of a name list in order, and each value after its name.
Texts pairs(const tvResbuf* list)
{
    Texts out;
    for (; list != nullptr && list->next != nullptr; list = list->next->next)
        out.push_back(std::string(list->value.text) + "=" + list->next->value.text);
    return out;
}

TEST_F(ResultBuffers, NameListKeepsByteOrder)
{
    tvResbuf* list = nullptr;
    nameListAdd(&list, "B", "2");
    nameListAdd(&list, "A", "1");
    nameListAdd(&list, "C", "3");
    EXPECT_EQ(pairs(list), (Texts{"A=1", "B=2", "C=3"}));
    // Plain byte order: upper case before lower case; equal names side by side.
    nameListAdd(&list, "b", "4");
    nameListAdd(&list, "B", "5");
    EXPECT_EQ(pairs(list), (Texts{"A=1", "B=5", "B=2", "C=3", "b=4"}));

    // A rename moves the pair to its place.
    ASSERT_NE(nameListSet(&list, "Z", "1"), nullptr);
    EXPECT_EQ(pairs(list), (Texts{"B=5", "B=2", "C=3", "Z=1", "b=4"}));
    tvResbuf* renamed = nameListSet(&list, "0", "4");
    ASSERT_NE(renamed, nullptr);
    EXPECT_EQ(renamed, list);
    EXPECT_EQ(pairs(list), (Texts{"0=4", "B=5", "B=2", "C=3", "Z=1"}));
    // A later insert still finds its place in the sorted list.
    nameListAdd(&list, "D", "6");
    EXPECT_EQ(pairs(list), (Texts{"0=4", "B=5", "B=2", "C=3", "D=6", "Z=1"}));

    transcript.clear();
    EXPECT_EQ(nameListSet(&list, "Q", "99"), nullptr);
    EXPECT_EQ(transcript, "\nNo entry of the list belongs to the record 99.\n");
    tvutRelRb(list);
}

TEST_F(ResultBuffers, NameListRemovals)
{
    tvResbuf* list = nullptr;
    EXPECT_EQ(nameListRemove(&list, "A"), 0);
    nameListAdd(&list, "A", "1");
    nameListAdd(&list, "B", "2");
    nameListAdd(&list, "C", "3");
    EXPECT_EQ(nameListRemove(&list, "B"), TV_NORMAL);
    EXPECT_EQ(pairs(list), (Texts{"A=1", "C=3"}));
    transcript.clear();
    EXPECT_EQ(nameListRemove(&list, "B"), 0);
    EXPECT_EQ(transcript, "\nThe list has no entry named B.\n");

    int answer = 0;
    EXPECT_TRUE(runProtected([&] { answer = nameListRemoveOrFail(&list, "A"); }));
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(pairs(list), (Texts{"C=3"}));
    EXPECT_FALSE(runProtected([&] { nameListRemoveOrFail(&list, "A"); }));
    EXPECT_EQ(pairs(list), (Texts{"C=3"}));
    tvutRelRb(list);
}

TEST_F(ResultBuffers, NameListRecordsAndResults)
{
    // A scene record: its handle and, in its extended data, its name.
    tvResbuf* record = tvutBuildList(
        2, "LMV_RENDER", 5, "2F", 8, "UMBRIX", -3, 1001, "LMV_RENDER", 1002, "{", 1070, 7, 1000, "DUSK", 1002, "}", 0);
    tvResbuf* list = nullptr;
    nameListAdd(&list, "NOON", "30");
    ASSERT_NE(nameListAddRecord(&list, record), nullptr);
    EXPECT_EQ(pairs(list), (Texts{"DUSK=2F", "NOON=30"}));
    // A record without a name is not listed.
    tvResbuf* bare = tvutBuildList(2, "LMV_RENDER", 5, "31", 0);
    EXPECT_EQ(nameListAddRecord(&list, bare), nullptr);
    EXPECT_EQ(pairs(list).size(), 2u);

    // In a programmatic call the names go to the result slot.
    tvResbuf* slot = tvutBuildList(TVT_STR, "stale", 0);
    callContext().inApiCall = true;
    callContext().apiResult = &slot;
    EXPECT_EQ(returnNameList(list), TV_NONE);
    EXPECT_EQ(texts(slot), (Texts{"DUSK", "NOON"}));
    EXPECT_EQ(returnNameList(nullptr), TV_NONE);
    EXPECT_EQ(slot, nullptr);
    callContext().inApiCall = false;
    callContext().apiResult = nullptr;
    // Outside a function call the host refuses the value.
    EXPECT_EQ(returnNameList(list), TV_ERROR);

    tvutRelRb(list);
    tvutRelRb(record);
    tvutRelRb(bare);
}

}  // namespace
