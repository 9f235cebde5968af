// Readers of the argument forms, their messages, range kinds, keywords and
// name checks.
#include <cstdlib>
#include <cstring>
#include <string>

#include "hostfixture.h"
#include "shell/argmessages.h"
#include "shell/arguments.h"
#include "shell/keywords.h"
#include "shell/names.h"

namespace {

using Arguments = HostFixture;

// Runs the argument readers, range checks, matrix reader, keyword search and name checks against
// small hand-built inputs. The reader tests build a result-buffer list, hand one node to a reader,
// compare its return value and output, and release the list themselves. Refusals are also checked
// by wording: the fixture gathers printed text in transcript, which keeps growing, so a test
// clears it before comparing a later message exactly. The name checks work in place on writable
// char arrays. The string below is the opening shared by many of the refusal messages.
const std::string argumentError = "\nThe argument is not valid.";

TEST_F(Arguments, StringIsCutToItsBuffer)
{
    // 300 letters do not fit 256 bytes. The reader still returns 1 and keeps the first 255,
    // leaving the last byte for the terminator.
    std::string longText(300, 'x');
    tvResbuf* item = tvutBuildList(TVT_STR, longText.c_str(), 0);
    char buffer[256];
    // The '#' fill makes a missing terminator visible: strlen gives 255 only if the reader itself
    // wrote a zero at index 255.
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(argGetString(item, buffer, sizeof buffer), 1);
    EXPECT_EQ(std::strlen(buffer), 255u);
    tvutRelRb(item);

    tvResbuf* nil = tvutBuildList(TVT_NIL, 0);
    // Nil is refused here, unlike in the short and point readers. The transcript was not cleared
    // before, so the exact comparison also shows that cutting the long text printed nothing.
    EXPECT_EQ(argGetString(nil, buffer, sizeof buffer), 0);
    EXPECT_EQ(transcript, argumentError + " Expected text, got nil nil.\n");
    transcript.clear();
    // A null pointer stands for an argument that was not given; it is refused with its own wording
    // instead of being followed.
    EXPECT_EQ(argGetString(nullptr, buffer, sizeof buffer), 0);
    EXPECT_EQ(transcript, argumentError + " Expected text, got no argument (none).\n");
    tvutRelRb(nil);
}

TEST_F(Arguments, ShortRefusesALongOutsideItsRange)
{
    struct Case {
        tvResbuf* item;
        int taken;
        short value;
    };
    // Both integer types are taken as long as the value fits a short, so the limits 32767 and
    // -32768 pass and -32769 fails. The refused longs would wrap if merely narrowed: 65537 - 65536
    // is 1 and 40000 - 65536 is -25536. A real is refused even when it is whole.
    const Case cases[] = {
        {tvutBuildList(TVT_SHORT, -7, 0), 1, -7},
        {tvutBuildList(TVT_LONG, 32767L, 0), 1, 32767},
        {tvutBuildList(TVT_LONG, -32768L, 0), 1, -32768},
        {tvutBuildList(TVT_NIL, 0), 1, 99},           // nil leaves the value
        {tvutBuildList(TVT_LONG, 65537L, 0), 0, 99},  // not 1
        {tvutBuildList(TVT_LONG, 40000L, 0), 0, 99},  // not -25536
        {tvutBuildList(TVT_LONG, -32769L, 0), 0, 99},
        {tvutBuildList(TVT_REAL, 2.0, 0), 0, 99},
    };
    for (const Case& c : cases) {
        // 99 is a marker. Nil and the refused items must leave it, which tells "accepted, value
        // kept" apart from "value written".
        short v = 99;
        transcript.clear();
        EXPECT_EQ(argGetShort(c.item, &v), c.taken) << c.item->code;
        EXPECT_EQ(v, c.value) << c.item->code;
        // A message appears exactly when the item is refused; nil counts as accepted and stays
        // silent.
        EXPECT_EQ(transcript.empty(), c.taken == 1) << transcript;
        tvutRelRb(c.item);
    }
    // The loop only asks whether something was printed, so one refusal is repeated here for its
    // full text.
    tvResbuf* big = tvutBuildList(TVT_LONG, 65537L, 0);
    short v = 0;
    transcript.clear();
    argGetShort(big, &v);
    EXPECT_EQ(transcript, argumentError + " Expected integer, got long integer 65537.\n");
    tvutRelRb(big);
}

TEST_F(Arguments, RealsPointsAndNames)
{
    double r = 0;
    // One chained list serves five reads, because the reader looks at the node it is given and the
    // test steps along next itself. Reals, angles, shorts and longs all convert; the text at the
    // end does not.
    tvResbuf* list = tvutBuildList(TVT_REAL, 1.5, TVT_ANGLE, 0.5, TVT_SHORT, 3, TVT_LONG, 100000L, TVT_STR, "x", 0);
    const double expected[] = {1.5, 0.5, 3, 100000};
    const tvResbuf* item = list;
    for (double e : expected) {
        EXPECT_EQ(argGetReal(item, &r), 1);
        EXPECT_EQ(r, e);
        item = item->next;
    }
    EXPECT_EQ(argGetReal(item, &r), 0);
    EXPECT_EQ(transcript, argumentError + " Expected real, got text \"x\".\n");
    tvutRelRb(list);

    const double p2[2] = {1, 2};
    const double p3[3] = {4, 5, 6};
    tvResbuf* points = tvutBuildList(TVT_POINT2D, p2, TVT_POINT3D, p3, TVT_NIL, TVT_REAL, 1.0, 0);
    // The 9s show what is written: a 2D point sets the third coordinate to 0 and does not leave
    // the old one.
    double p[3] = {9, 9, 9};
    EXPECT_EQ(argGetPoint(points, p), 1);
    EXPECT_EQ(p[0], 1);
    EXPECT_EQ(p[1], 2);
    EXPECT_EQ(p[2], 0);
    EXPECT_EQ(argGetPoint(points->next, p), 1);
    EXPECT_EQ(p[2], 6);
    EXPECT_EQ(argGetPoint(points->next->next, p), 1);  // nil leaves the point
    EXPECT_EQ(p[0], 4);
    transcript.clear();
    // The fourth node is a real. A lone number is not taken as a point, and the message prints it
    // with six decimals.
    EXPECT_EQ(argGetPoint(points->next->next->next, p), 0);
    EXPECT_EQ(transcript, argumentError + " Expected 3D point, got real 1.000000.\n");
    tvutRelRb(points);

    // The same name goes in under two type codes, so the readers have to decide by the code of the
    // node; the value cannot tell an entity from a selection set.
    tvdsName e{{0x2a, 0}};
    tvdsName out{};
    tvResbuf* names = tvutBuildList(TVT_ENAME, &e, TVT_PICKS, &e, TVT_NIL, 0);
    EXPECT_EQ(argGetEname(names, &out), 1);
    EXPECT_EQ(out.w[0], 0x2a);
    EXPECT_EQ(argGetSelSet(names->next, &out), 1);
    transcript.clear();
    EXPECT_EQ(argGetEname(names->next, &out), 0);
    EXPECT_EQ(transcript, argumentError + " Expected entity name, got selection set <selection set>.\n");
    EXPECT_EQ(argGetSelSet(names->next->next, &out), 0);  // nil is no selection set
    EXPECT_EQ(argGetEname(nullptr, &out), 0);
    tvutRelRb(names);
}

TEST_F(Arguments, Colours)
{
    // A negative first component means "no colour". It is accepted only when the last parameter of
    // argGetColor is true, and then comes back as -1 in all three components, whatever the others
    // held.
    const double none[3] = {-0.5, 0, 0};
    const double good[3] = {0, 0.5, 1};
    const double bad[3] = {0.5, 1.25, 0};
    tvResbuf* list = tvutBuildList(TVT_POINT3D, none, TVT_POINT3D, good, TVT_POINT3D, bad, TVT_SHORT, 1, 0);
    double rgb[3] = {7, 7, 7};
    EXPECT_EQ(argGetColor(list, rgb, true), 1);
    EXPECT_EQ(rgb[0], -1);
    EXPECT_EQ(rgb[1], -1);
    EXPECT_EQ(rgb[2], -1);
    EXPECT_EQ(argGetColor(list->next, rgb, false), 1);
    EXPECT_EQ(rgb[1], 0.5);
    EXPECT_EQ(transcript, "");

    // The same node without that permission is an ordinary range error. The output keeps 0.5 from
    // the read before, so a refusal does not touch it.
    EXPECT_EQ(argGetColor(list, rgb, false), 0);
    EXPECT_EQ(transcript, "\nBad argument: the colour (-0.5, 0, 0) has a component outside 0 to 1.\n");
    EXPECT_EQ(rgb[1], 0.5);
    transcript.clear();
    // Allowing "no colour" does not excuse a component above 1: 1.25 is refused with the flag set.
    EXPECT_EQ(argGetColor(list->next->next, rgb, true), 0);
    EXPECT_NE(transcript.find("(0.5, 1.25, 0)"), std::string::npos);
    transcript.clear();
    EXPECT_EQ(argGetColor(list->next->next->next, rgb, true), 0);
    EXPECT_EQ(transcript, argumentError + " Expected a colour (three reals from 0 to 1), got integer 1.\n");
    tvutRelRb(list);
}

TEST_F(Arguments, DescribedValues)
{
    std::string longText(100, 'y');
    tvdsName e{{0x1f, 0}};
    const double p[3] = {1, 2, 3};
    struct Case {
        tvResbuf* item;
        const char* type;
        std::string value;
    };
    // The text value is cut to 62 letters so that the closing quote still fits, 64 characters in
    // all. The entity name 0x1f is printed in hexadecimal, padded on the left to eight columns.
    // Code 1000 is a type the function does not know, and it gets a fixed text instead of its
    // value.
    const Case cases[] = {
        {tvutBuildList(TVT_STR, longText.c_str(), 0), "text", "\"" + std::string(62, 'y') + "\""},
        {tvutBuildList(TVT_ENAME, &e, 0), "entity name", "      1f"},
        {tvutBuildList(TVT_POINT3D, p, 0), "3D point", "1.000000, 2.000000, 3.000000"},
        {tvutBuildList(TVT_LB, 0), "list begin", "\"(\""},
        {tvutBuildList(TVT_LE, 0), "list end", "\")\""},
        {tvutBuildList(TVT_DOTE, 0), "dotted pair", "\".\""},
        {tvutBuildList(TVT_T, 0), "T", "T"},
        {tvutBuildList(TVT_VOID, 0), "void", "<void>"},
        {tvutBuildList(1000, "abc", 0), "unknown type", "<unknown>"},
    };
    for (const Case& c : cases) {
        char type[argTypeNameSize];
        char value[argValueTextSize];
        describeResultBuffer(c.item, type, value);
        EXPECT_STREQ(type, c.type);
        EXPECT_EQ(value, c.value) << c.type;
        // Either output may be null when the caller wants just the other one.
        describeResultBuffer(c.item, nullptr, value);
        describeResultBuffer(c.item, type, nullptr);
        tvutRelRb(c.item);
    }
    // A value too long for its field is cut, not written past it.
    tvResbuf* huge = tvutBuildList(TVT_REAL, 1e300, 0);
    // 1e300 needs over 300 digits. The eight spare bytes filled with '#' are a guard: the text
    // must end at argValueTextSize - 1, and the first byte after the field must stay '#'.
    char value[argValueTextSize + 8];
    std::memset(value, '#', sizeof value);
    describeResultBuffer(huge, nullptr, value);
    EXPECT_EQ(std::strlen(value), static_cast<std::size_t>(argValueTextSize - 1));
    EXPECT_EQ(value[argValueTextSize], '#');
    tvutRelRb(huge);
}

TEST_F(Arguments, RangeKinds)
{
    struct Case {
        int kind;
        long v;
        const char* shown;  // null: passes
    };
    // lo 1, hi 10.
    const Case cases[] = {
        {1, 1, nullptr},   {1, 0, "must lie in [1, 32767]"},
        {2, 10, nullptr},  {2, 11, "must lie in [-32768, 10]"},
        {3, 5, nullptr},   {3, 11, "must lie in [1, 10]"},
        {4, 1, nullptr},   {4, 5, "must lie outside (1, 10)"},
        {5, 2, nullptr},   {5, 1, "must lie in (1, 32767]"},
        {6, 9, nullptr},   {6, 10, "must lie in [-32768, 10)"},
        {7, 1, nullptr},   {7, 10, "must lie in [1, 10)"},
        {8, 10, nullptr},  {8, 1, "must lie in (1, 10]"},
        {9, 5, nullptr},   {9, 10, "must lie in (1, 10)"},
        {10, 1, nullptr},  {10, 10, "must lie outside (1, 10]"},
        {11, 10, nullptr}, {11, 1, "must lie outside [1, 10)"},
        {12, 11, nullptr}, {12, 10, "must lie outside [1, 10]"},
        {0, 5, nullptr},   {13, 5, nullptr},
    };
    // The kind selects which limits count and whether they belong to the range. Kind 4 refuses
    // what lies strictly between, so 1 passes and 5 fails, while kind 12 refuses the limits too,
    // so 10 fails and 11 passes. Where a kind leaves one side open, the message shows the limit of
    // a short there. Kinds 0 and 13 check nothing.
    for (const Case& c : cases) {
        transcript.clear();
        EXPECT_EQ(checkIntRange(c.v, 1, 10, c.kind), c.shown == nullptr ? 1 : 0) << c.kind << " " << c.v;
        if (c.shown != nullptr)
            EXPECT_EQ(transcript, argumentError + " The value " + std::to_string(c.v) + " " + c.shown + ".\n");
        else
            EXPECT_EQ(transcript, "");
    }
    transcript.clear();
    // The real version prints its numbers in short form, 1 and not 1.000000.
    EXPECT_EQ(checkRealRange(0.5, 1.0, 2.5, 3), 0);
    EXPECT_EQ(transcript, argumentError + " The value 0.5 must lie in [1, 2.5].\n");
    transcript.clear();
    // With kind 1 the upper limit is ignored, although it is 0 here, and the message shows the
    // largest double in its place.
    EXPECT_EQ(checkRealRange(-1.0, 0.0, 0.0, 1), 0);
    EXPECT_EQ(transcript, argumentError + " The value -1 must lie in [0, 1.79769e+308].\n");
    // Kind 7 leaves out the upper limit: 2.5 itself fails and 2.4999 passes.
    EXPECT_EQ(checkRealRange(2.5, 1.0, 2.5, 7), 0);
    EXPECT_EQ(checkRealRange(2.4999, 1.0, 2.5, 7), 1);
}

TEST_F(Arguments, Matrices)
{
    double m[4][4];
    // Starting from the identity makes kept elements recognisable, with 1 on the diagonal and 0
    // elsewhere.
    auto reset = [&] {
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                m[i][j] = i == j ? 1 : 0;
    };
    // Takes over the list and releases it, so a position handed out through after must not be
    // followed once this returns.
    auto read = [&](tvResbuf* list, bool expected, const tvResbuf** after = nullptr) {
        const tvResbuf* current = list;
        bool ok = getMatrixArg(&current, m);
        EXPECT_EQ(ok, expected);
        if (after != nullptr)
            *after = current;
        tvutRelRb(list);
    };
    // ((2 0 0 0) nil () (1 2 nil 4)) then a text.
    reset();
    const tvResbuf* after = nullptr;
    // Row 0 is given in full, row 1 is nil, row 2 is an empty list, and row 3 has nil as its third
    // element. Shorts, reals and longs are mixed on purpose.
    tvResbuf* full = tvutBuildList(TVT_LB,
                                   TVT_LB,
                                   TVT_REAL,
                                   2.0,
                                   TVT_SHORT,
                                   0,
                                   TVT_SHORT,
                                   0,
                                   TVT_SHORT,
                                   0,
                                   TVT_LE,
                                   TVT_NIL,
                                   TVT_LB,
                                   TVT_LE,
                                   TVT_LB,
                                   TVT_SHORT,
                                   1,
                                   TVT_REAL,
                                   2.0,
                                   TVT_NIL,
                                   TVT_LONG,
                                   4L,
                                   TVT_LE,
                                   TVT_LE,
                                   TVT_STR,
                                   "next",
                                   0);
    const tvResbuf* rest = full;
    // The matrix takes 17 nodes, brackets included, so 17 steps from the head reach the text after
    // it. That is where the reader must leave the caller's pointer.
    for (int i = 0; i < 17; ++i)
        rest = rest->next;
    ASSERT_EQ(rest->code, TVT_STR);
    const tvResbuf* current = full;
    EXPECT_TRUE(getMatrixArg(&current, m));
    EXPECT_EQ(current, rest);
    tvutRelRb(full);
    // Rows 1 and 2 keep the identity. In row 3 the nil keeps the old 0 between 2 and 4.
    const double want[4][4] = {{2, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 2, 0, 4}};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(m[i][j], want[i][j]) << i << j;

    // nil and "()" leave the matrix; the pointer steps past them.
    reset();
    read(tvutBuildList(TVT_NIL, TVT_STR, "x", 0), true, &after);
    read(tvutBuildList(TVT_LB, TVT_LE, 0), true);
    EXPECT_EQ(m[0][0], 1);

    // Shapes that are refused leave the matrix as it was.
    struct Bad {
        const char* name;
        tvResbuf* list;
    };
    // Several of these fail only after a 5.0 has been read for the first element. As m[0][0] must
    // still be 1 afterwards, the reader may not store into the caller's matrix until the whole
    // list has proved good.
    Bad bad[] = {
        {"not a list", tvutBuildList(TVT_REAL, 1.0, 0)},
        {"three rows", tvutBuildList(TVT_LB, TVT_NIL, TVT_NIL, TVT_NIL, TVT_LE, 0)},
        {"five rows", tvutBuildList(TVT_LB, TVT_NIL, TVT_NIL, TVT_NIL, TVT_NIL, TVT_NIL, TVT_LE, 0)},
        {"short row", tvutBuildList(TVT_LB, TVT_LB, TVT_REAL, 5.0, TVT_LE, TVT_NIL, TVT_NIL, TVT_NIL, TVT_LE, 0)},
        {"text element",
         tvutBuildList(TVT_LB,
                       TVT_LB,
                       TVT_REAL,
                       5.0,
                       TVT_STR,
                       "a",
                       TVT_REAL,
                       1.0,
                       TVT_REAL,
                       1.0,
                       TVT_LE,
                       TVT_NIL,
                       TVT_NIL,
                       TVT_NIL,
                       TVT_LE,
                       0)},
        {"ends early", tvutBuildList(TVT_LB, TVT_LB, TVT_REAL, 5.0, TVT_REAL, 5.0, 0)},
        {"unclosed", tvutBuildList(TVT_LB, TVT_NIL, TVT_NIL, TVT_NIL, TVT_NIL, 0)},
    };
    for (Bad& b : bad) {
        reset();
        const tvResbuf* at = b.list;
        EXPECT_FALSE(getMatrixArg(&at, m)) << b.name;
        // On refusal the position stays at the head as well, so the caller can still report or
        // reread the argument.
        EXPECT_EQ(at, b.list) << b.name;
        EXPECT_EQ(m[0][0], 1) << b.name;
        tvutRelRb(b.list);
    }
}

TEST_F(Arguments, Keywords)
{
    // The words before "_" are the local ones, those after it the global ones, in the same order.
    // A word typed with a leading "_" is looked up among the global ones, and case is ignored.
    const char* list = "Always Off Notnext_ALWAYS OFF NOTNEXT";
    struct Case {
        const char* word;
        int index;
    };
    // An index equal to the count, here 3, means that no keyword matched.
    const Case cases[] = {
        {"Always", 0},
        {"OFF", 1},
        {"notnext", 2},
        {"nothing", 3},
        {"_always", 0},
        {"_NOTNEXT", 2},
        {"_Never", 3},
        {"ALWAYS_", 3},  // the whole word is compared
    };
    for (const Case& c : cases)
        EXPECT_EQ(keywordIndex(list, c.word, 3), c.index) << c.word;
    // The count stops the search.
    EXPECT_EQ(keywordIndex(list, "Notnext", 2), 2);
    // "Off" has index 1, but with a count of 1 just "Always" is compared. The 1 returned is the
    // count, so it means not found.
    EXPECT_EQ(keywordIndex(list, "Off", 1), 1);
    // The caller's word is left as it was.
    char word[] = "_off";
    EXPECT_EQ(keywordIndex(list, word, 3), 1);
    EXPECT_STREQ(word, "_off");
    // A list without "_": no global part.
    EXPECT_EQ(keywordIndex("Yes No", "no", 2), 1);
    // Without a global part "_No" matches nothing and the count 2 comes back.
    EXPECT_EQ(keywordIndex("Yes No", "_No", 2), 2);
    // Extra blanks do not shift the index, and a count above the number of words does no harm.
    EXPECT_EQ(keywordIndex("  Yes   No ", "NO", 5), 1);
}

TEST_F(Arguments, DoubleByteNamesStayInTheirText)
{
    // The code-page class is read once: this test sets it first.
    tvResbuf page{};
    // An ASSERT guards the setting, because in another code page \x81 need not be a lead byte and
    // the checks below would mean nothing.
    page.code = TVT_STR;
    page.value.text = const_cast<char*>("ANSI_932");
    ASSERT_EQ(tvhost::forceVar("syscodepage", &page), TV_NORMAL);
    // "|" as the second byte of a double-byte character is no forbidden
    // character, and the letter after it is upper-cased.
    char pair[] = "a\x81|b";
    EXPECT_TRUE(isValidName(pair));
    EXPECT_STREQ(pair, "A\x81|B");
    // A lead byte just before the end: the walk stops at the terminator.
    char* last = static_cast<char*>(std::malloc(4));
    // The heap block holds exactly a, b, the lead byte and the terminator. A walk that skipped two
    // bytes at the lead byte would leave the block, which a memory checker can report.
    std::memcpy(last, "ab\x81", 4);
    EXPECT_TRUE(isValidName(last));
    EXPECT_STREQ(last, "AB\x81");
    EXPECT_TRUE(normaliseShortName(last));
    std::free(last);
    // Here x is the second byte of the pair, so "|" stands alone and is forbidden again.
    char forbidden[] = "a\x81x|";
    EXPECT_FALSE(isValidName(forbidden));
}

TEST_F(Arguments, NamesAndColours)
{
    struct Case {
        const char* given;
        bool valid;
        const char* after;
    };
    // The name is changed even when it is refused: "two words" comes back in upper case and cut to
    // eight characters, but the blank makes it invalid. Being too long is no reason for refusal.
    const Case names[] = {
        {"wood", true, "WOOD"},
        {"abcdefghij", true, "ABCDEFGH"},  // ten letters, cut to eight
        {"two words", false, "TWO WORD"},
        {"", false, ""},
        {"a.b", false, "A.B"},
        {"ok_name1", true, "OK_NAME1"},
    };
    for (const Case& c : names) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%s", c.given);
        EXPECT_EQ(isValidName(buffer), c.valid) << c.given;
        EXPECT_STREQ(buffer, c.after) << c.given;
    }
    // The forbidden character sits between two letters, so it alone can cause the refusal.
    for (char f : std::string("\"*+,. /:;<=>?[\\]|")) {
        char buffer[4] = {'a', f, 'b', '\0'};
        EXPECT_FALSE(isValidName(buffer)) << f;
    }

    // Short names are cut only when longer, so a short buffer is safe.
    char small[4] = "abc";
    EXPECT_TRUE(normaliseShortName(small));
    EXPECT_STREQ(small, "ABC");
    // Sixteen letters pass. The 21 letters below are refused, and the buffer comes back cut to 17,
    // A to Q.
    char sixteen[] = "abcdefghijklmnop";
    EXPECT_TRUE(normaliseShortName(sixteen));
    char longer[] = "abcdefghijklmnopqrstu";
    EXPECT_FALSE(normaliseShortName(longer));
    EXPECT_STREQ(longer, "ABCDEFGHIJKLMNOPQ");
    char empty[1] = "";
    EXPECT_FALSE(normaliseShortName(empty));

    // Both ends of 0 to 1 belong to the range and there is no tolerance: 1.0001 and -0.0001 fail.
    // The negative "no colour" form of argGetColor is not valid here.
    const double in[3] = {0, 1, 0.5};
    const double out[3] = {0, 1.0001, 0.5};
    const double negative[3] = {-0.0001, 0, 0};
    EXPECT_TRUE(isValidColor(in));
    EXPECT_FALSE(isValidColor(out));
    EXPECT_FALSE(isValidColor(negative));

    // Null counts as blank, so callers need no check of their own.
    EXPECT_TRUE(isBlankString(nullptr));
    EXPECT_TRUE(isBlankString(""));
    EXPECT_TRUE(isBlankString(" \t\r\n"));
    EXPECT_FALSE(isBlankString("  .  "));
}

}  // namespace
