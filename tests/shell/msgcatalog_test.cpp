// The message catalogue reader against catalogues made by the compiler's
// writer, against one laid out by hand from the file layout, and against a
// table of damaged files: each damage gives its error code and nothing is
// read out of bounds.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/msgcatalog.h"
#include "shell/tempdir.h"
#include "shell/xmxformat.h"
#include "tools/xmxc/xmxsource.h"
#include "tools/xmxc/xmxwriter.h"

namespace {

// Carries an error text from the reader's error routine back to the test. The helpers openBytes
// and lookup install or rely on throwingRoutine, catch this type and turn the text into its
// number, so a test can compare plain codes, with 0 meaning that nothing was raised.
struct CatalogError {
    std::string text;
};

// Holds the text of the latest error after the exception is gone, so a test can check the whole
// wording as well as the code. A successful call does not clear it.
std::string lastError;

// Saves the text before throwing, because the throw leaves the reader at once and control does not
// come back to the failing call.
void throwingRoutine(const char* text)
{
    lastError = text;
    throw CatalogError{text};
}

// The prefix "XMFLIB :" is 8 characters long, so the two-wide number stands at positions 8 and 9.
// A one-digit code is padded with a space, which std::stoi skips: "XMFLIB : 7 ..." gives 7.
int codeOf(const std::string& text)
{
    // "XMFLIB :%2d ..."
    return std::stoi(text.substr(8, 2));
}

// Uses EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot stand
// in a function that returns one. After a parse error the caller still gets the source as far as
// it was filled.
XmxSource sourceOf(const std::string& text)
{
    XmxSource s;
    std::string error;
    EXPECT_TRUE(parseXmxSource(text, s, error)) << error;
    return s;
}

std::vector<std::uint8_t> compile(const XmxSource& s, const XmxOptions& o)
{
    std::vector<std::uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(writeXmx(s, o, bytes, error)) << error;
    return bytes;
}

// Opens the bytes; the error code, or 0 when the catalogue opened.
int openBytes(const TempDir& dir, const std::vector<std::uint8_t>& bytes)
{
    // The name is the same on each call, so a test that opens a second set of bytes in the same
    // folder writes to the same path.
    std::string path = dir.write("test.xmx", bytes);
    try {
        // A nonzero answer without a throw becomes -1, which no error code can equal, so a silent
        // failure is not mistaken for success.
        return xmfOpenCatalog(path.c_str(), throwingRoutine) == 0 ? 0 : -1;
    } catch (const CatalogError& e) {
        return codeOf(e.text);
    }
}

// The error code of one lookup, or 0 with the text.
int lookup(int set, int number, std::string* text = nullptr, int* length = nullptr)
{
    try {
        // When msgGet throws, neither the text nor this function's result of 0 is reached, so the
        // caller's string keeps its old value. A null text is stored as "<null>", since a
        // std::string must not be built from a null pointer.
        const char* t = msgGet(set, number, length);
        if (text != nullptr)
            *text = t != nullptr ? t : "<null>";
        return 0;
    } catch (const CatalogError& e) {
        return codeOf(e.text);
    }
}

// The numbering has holes on purpose: set 2 lacks 8, 10 and 11, set 5 starts at 3, and sets 1, 3
// and 4 are not given. The lookup tests depend on these holes. In this raw string the \n of
// message 6 is a backslash and a letter, and the source parser turns it into a line end.
const char* const sample = R"(
set 0
1 "zero one"
set 2
1 "a"
2 "an even text"
3 "odd text!"
4 plain "stored in clear"
5 wide "sixteen-bit units"
6 "%s has %d parts\n"
7 resident "kept across flushes"
9 "after a gap"
12 "the last of set 2"
set 5
3 "only the third"
)";

// One message that must read back, with the text as it stands after escapes are resolved.
struct Expected {
    int set, number;
    const char* text;
};
// Message 2:5 is left out because its own word stores it wide, so it cannot be compared as a byte
// string. NoBudgetKeepsEverything counts one block for each of these rows, so a row added here
// changes its expected 10.
const Expected sampleTexts[] = {
    {0, 1, "zero one"},
    {2, 1, "a"},
    {2, 2, "an even text"},
    {2, 3, "odd text!"},
    {2, 4, "stored in clear"},
    {2, 6, "%s has %d parts\n"},
    {2, 7, "kept across flushes"},
    {2, 9, "after a gap"},
    {2, 12, "the last of set 2"},
    {5, 3, "only the third"},
};

// The reader keeps one open catalogue for the whole process, so each test closes it at its end and
// the next one starts without it.
class CatalogTest : public ::testing::Test {
protected:
    void TearDown() override { msgCatalogClose(); }
    TempDir dir;
};

// One way to write the sample: messages per block, how record bodies are stored, and the number of
// bytes put ahead of the catalogue. The name becomes part of the test's name.
struct GoodCase {
    const char* name;
    int perBlock;
    XmxRecordKind records;
    std::size_t prefix;
};

// Takes its folder and the closing of the catalogue from CatalogTest and adds the parameter, so
// the same check runs over each way of writing.
class GoodCatalog : public CatalogTest, public ::testing::WithParamInterface<GoodCase> {};

TEST_P(GoodCatalog, EveryTextReadsBackWithItsLength)
{
    const GoodCase& c = GetParam();
    XmxOptions o;
    o.perBlock = c.perBlock;
    o.records = c.records;
    o.prefix = c.prefix;
    ASSERT_EQ(openBytes(dir, compile(sourceOf(sample), o)), 0);
    for (const Expected& e : sampleTexts) {
        std::string text;
        // No text has a length of -7, so the later comparison also shows that the reader filled
        // the value in.
        int length = -7;
        ASSERT_EQ(lookup(e.set, e.number, &text, &length), 0) << e.set << "/" << e.number;
        // Message 2:4 is marked plain in the source, and that word wins over the record kind
        // chosen for the whole catalogue, so it stays a byte string even in the wide run.
        bool wide = c.records == XmxRecordKind::Wide && !(e.set == 2 && e.number == 4);
        if (wide) {
            // sixteen-bit units: the low bytes spell the text
            const char* t = msgGet(e.set, e.number);
            // The length counts units and not bytes: "a" has length 1 and takes two bytes plus a
            // two-byte terminator. It is asserted first because the loop below uses it as its
            // bound.
            ASSERT_EQ(length, static_cast<int>(std::strlen(e.text)));
            for (int i = 0; i < length; ++i)
                ASSERT_EQ(t[2 * i], e.text[i]);
            EXPECT_EQ(t[2 * length], 0);
            EXPECT_EQ(t[2 * length + 1], 0);
        } else {
            EXPECT_EQ(text, e.text);
            EXPECT_EQ(length, static_cast<int>(std::strlen(e.text)));
        }
    }
    // The message stored wide by its own word.
    int length = 0;
    // "sixteen-bit units" has 17 characters, and its units start at bytes 0, 2, 4 and so on, so
    // bytes 0 and 2 hold "s" and "i". This holds in each run, whatever the record kind of the
    // catalogue.
    const char* t = msgGet(2, 5, &length);
    EXPECT_EQ(length, 17);
    EXPECT_EQ(std::string(t, 1) + std::string(t + 2, 1), "si");
}

// GoogleTest accepts only letters, digits and underscores in these names, and they must differ
// from one another.
INSTANTIATE_TEST_SUITE_P(Kinds, GoodCatalog,
                         ::testing::Values(GoodCase{"scrambled_k8", 8, XmxRecordKind::Scrambled, 0},
                                           GoodCase{"scrambled_k1", 1, XmxRecordKind::Scrambled, 0},
                                           GoodCase{"plain_k3", 3, XmxRecordKind::Plain, 0},
                                           GoodCase{"wide_k4", 4, XmxRecordKind::Wide, 0},
                                           GoodCase{"prefixed_k2", 2, XmxRecordKind::Scrambled, 13}),
                         [](const auto& info) { return std::string(info.param.name); });

// Numbers 0 and -1 are answered before the set is looked up, so even set 40, which the sample
// lacks, gives no error: 0 yields null, and -1 yields an empty text of length 0.
TEST_F(CatalogTest, ZeroAndMinusOneNeedNoSet)
{
    ASSERT_EQ(openBytes(dir, compile(sourceOf(sample), XmxOptions{})), 0);
    EXPECT_EQ(msgGet(40, 0), nullptr);
    int length = 5;
    const char* empty = msgGet(40, -1, &length);
    ASSERT_NE(empty, nullptr);
    EXPECT_STREQ(empty, "");
    EXPECT_EQ(length, 0);
}

TEST_F(CatalogTest, BadLookupsGiveTheirCodes)
{
    ASSERT_EQ(openBytes(dir, compile(sourceOf(sample), XmxOptions{})), 0);
    EXPECT_EQ(lookup(6, 1), 18);  // no set 6
    EXPECT_EQ(lookup(-1, 1), 18);
    EXPECT_EQ(lookup(2, 13), 7);  // beyond the set's count
    EXPECT_EQ(lookup(2, -2), 7);
    EXPECT_EQ(lookup(2, 8), 7);  // a gap inside a block
    EXPECT_EQ(lookup(5, 1), 7);  // a gap before the set's only message
    // The text names set and message as the caller gave them, here from the lookup just above.
    EXPECT_EQ(lastError, "XMFLIB : 7 Invalid message number 5:1\n");
    EXPECT_EQ(lookup(2, 12), 0);  // the catalogue goes on working
}

TEST_F(CatalogTest, ClosedCatalogIsError16)
{
    ASSERT_EQ(openBytes(dir, compile(sourceOf(sample), XmxOptions{})), 0);
    msgCatalogClose();  // the error routine stays
    EXPECT_EQ(lookup(2, 1), 16);
    EXPECT_EQ(lastError, "XMFLIB :16 Not able to retrieve message 2:1. Initialization failure.\n");
    // Number 0 needs no set, but it does need an open catalogue: that check comes first, so the
    // answer is error 16 and not null.
    EXPECT_EQ(lookup(2, 0), 16);
}

TEST_F(CatalogTest, MissingFileIsError1)
{
    std::string path = dir.file("absent.xmx");
    try {
        xmfOpenCatalog(path.c_str(), throwingRoutine);
        FAIL() << "opened a missing file";
    } catch (const CatalogError& e) {
        EXPECT_EQ(e.text, "XMFLIB : 1 Can't open compiled message file '" + path + "'\n");
    }
    EXPECT_FALSE(msgCatalogIsOpen());
}

// An error routine may also return. The failing call then reports by its result: null from msgGet,
// -1 from xmfOpenCatalog.
TEST_F(CatalogTest, ReturningRoutineMakesCallsAnswerFailure)
{
    // A lambda converts to a plain function pointer only when it captures nothing, so the counter
    // has to be static. It is set to 0 again because a static keeps its value when the test is
    // repeated in one process.
    static int calls = 0;
    calls = 0;
    auto counting = [](const char*) { ++calls; };
    std::string path = dir.write("test.xmx", compile(sourceOf(sample), XmxOptions{}));
    ASSERT_EQ(xmfOpenCatalog(path.c_str(), counting), 0);
    EXPECT_EQ(msgGet(2, 99), nullptr);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(xmfOpenCatalog(dir.file("nothing").c_str(), counting), -1);
    EXPECT_EQ(calls, 2);
    // The first catalogue was open until the second open failed, so a failed open also leaves
    // nothing of the earlier catalogue in use.
    EXPECT_FALSE(msgCatalogIsOpen());
}

TEST_F(CatalogTest, ScrambledTextIsUnscrambledOnce)
{
    ASSERT_EQ(openBytes(dir, compile(sourceOf(sample), XmxOptions{})), 0);
    // Only the difference between two snapshots is compared, so counts from earlier work do not
    // matter.
    MsgCatalogStats before = msgCatalogStats();
    const char* first = msgGet(2, 3);
    const char* again = msgGet(2, 3);
    MsgCatalogStats after = msgCatalogStats();
    // Both lookups give the same address. Scrambling is an exclusive-or, so a second pass over the
    // same bytes would scramble the text again; the reader must remember which records it has
    // already done.
    EXPECT_EQ(first, again);
    EXPECT_STREQ(again, "odd text!");
    EXPECT_EQ(after.unscrambles - before.unscrambles, 1);
    EXPECT_EQ(after.blockLoads - before.blockLoads, 1);
}

// With k messages to a block, message n lies in entry (n - 1) / k of its set: for k = 3, messages
// 1 to 3 give 0 and message 4 gives 1.
TEST_F(CatalogTest, BlockHoldsKMessagesAndTheNextEntryTheRest)
{
    XmxOptions o;
    o.perBlock = 3;
    ASSERT_EQ(openBytes(dir, compile(sourceOf(sample), o)), 0);
    long loads = msgCatalogStats().blockLoads;
    msgGet(2, 1);
    msgGet(2, 2);
    msgGet(2, 3);  // messages 1..3 share the first block
    EXPECT_EQ(msgCatalogStats().blockLoads - loads, 1);
    msgGet(2, 4);  // message k+1 is in the next entry
    EXPECT_EQ(msgCatalogStats().blockLoads - loads, 2);
}

// Callers hold plain pointers into loaded blocks, so going over the budget only marks a flush as
// due, and msgCacheIdle carries it out. The four texts alone take 12 + 19 + 11 + 17 = 59 bytes
// against a budget of 40.
TEST_F(CatalogTest, BudgetFlushWaitsForTheEndOfTheCall)
{
    XmxOptions o;
    o.perBlock = 1;
    o.budget = 40;
    ASSERT_EQ(openBytes(dir, compile(sourceOf(sample), o)), 0);
    const char* held = msgGet(2, 2);
    msgGet(2, 7);  // resident
    msgGet(2, 9);
    msgGet(2, 12);
    MsgCatalogStats during = msgCatalogStats();
    EXPECT_TRUE(during.flushDue);
    EXPECT_EQ(during.loadedBlocks, 4);
    EXPECT_STREQ(held, "an even text");  // still valid while the call runs
    // From here on the pointer in held must not be read, since its block is dropped.
    msgCacheIdle();                      // the host call returned
    MsgCatalogStats after = msgCatalogStats();
    EXPECT_FALSE(after.flushDue);
    EXPECT_EQ(after.loadedBlocks, 1);
    EXPECT_EQ(after.residentBlocks, 1);
    // The resident message answers without a load, while 2:2 has to be loaded again, which adds
    // exactly one.
    long loads = after.blockLoads;
    EXPECT_STREQ(msgGet(2, 7), "kept across flushes");
    EXPECT_EQ(msgCatalogStats().blockLoads, loads);
    EXPECT_STREQ(msgGet(2, 2), "an even text");
    EXPECT_EQ(msgCatalogStats().blockLoads, loads + 1);
}

TEST_F(CatalogTest, NoBudgetKeepsEverything)
{
    XmxOptions o;
    o.perBlock = 1;
    ASSERT_EQ(openBytes(dir, compile(sourceOf(sample), o)), 0);
    for (const Expected& e : sampleTexts)
        msgGet(e.set, e.number);
    msgCacheIdle();
    // With one message to a block, the ten rows of sampleTexts make ten blocks, and without a
    // budget the idle call drops none.
    EXPECT_EQ(msgCatalogStats().loadedBlocks, 10);
    // With false the flush takes the resident block of 2:7 as well, which is why the count falls
    // to 0 and not to 1. The catalogue stays open, and the next lookup loads what it needs.
    msgCacheFlush(false);
    EXPECT_EQ(msgCatalogStats().loadedBlocks, 0);
    EXPECT_STREQ(msgGet(5, 3), "only the third");
}

// A catalogue laid out by hand from the documented layout, so the reader is
// checked against the format and not only against our own writer. Its one
// block holds a plain record of odd size, a record of type 2 that keeps its
// terminator in the body, and a type-1 record, all scrambled where they say.
TEST_F(CatalogTest, HandLaidCatalog)
{
    // The parts follow one another: 200 bytes of header, the 1538-byte ctype part at 200, one
    // 6-byte set record at 1738 and one 8-byte entry at 1744. The records begin where this ends,
    // at 1752.
    std::vector<std::uint8_t> b(200 + 1538 + 6 + 8, 0);
    // The header, index and trailer store the low byte first, unlike the records, which store
    // their number and size high byte first.
    auto w16 = [&](std::size_t at, unsigned v) {
        b[at] = v & 0xFF;
        b[at + 1] = (v >> 8) & 0xFF;
    };
    auto w32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = (v >> (8 * i)) & 0xFF;
    };
    w16(134, 1);             // format word
    w32(136 + 4 * 1, 200);   // ctype offset
    w32(136 + 4 * 6, 1);     // one set
    w32(136 + 4 * 7, 1738);  // index offset
    w32(136 + 4 * 8, 4);     // k
    w32(136 + 4 * 9, 1);     // one entry
    w32(136 + 4 * 14, 0xFFFFFFFF);
    w16(200 + 1536, 2);  // alphabet mode
    w16(1738, 3);        // set 0: three messages
    w32(1740, 0);        // from entry 0
    std::vector<std::uint8_t> recs;
    // Scrambles the body before the header is built. The key depends on the position and on the
    // body's full length, so a terminator kept in the body must already be there.
    auto record = [&](int number, int type, bool plain, std::vector<std::uint8_t> body, bool scramble) {
        if (scramble)
            for (std::size_t i = 0; i < body.size(); ++i)
                body[i] ^= xmx::scrambleKey(i, body.size());
        // The size covers the 8 header bytes and the body but not the padding byte: "one" gives 8
        // + 3 = 11, and the record takes 12 bytes.
        int size = 8 + static_cast<int>(body.size());
        recs.push_back(static_cast<std::uint8_t>((number >> 8) | (plain ? 0x80 : 0)));
        recs.push_back(static_cast<std::uint8_t>(number & 0xFF));
        recs.push_back(static_cast<std::uint8_t>(type));
        recs.push_back(static_cast<std::uint8_t>(size >> 8));
        recs.push_back(static_cast<std::uint8_t>(size & 0xFF));
        recs.insert(recs.end(), {0xEE, 0xEE, 0xEE});
        recs.insert(recs.end(), body.begin(), body.end());
        if (size & 1)
            recs.push_back(0xAB);  // padding; its value does not matter
    };
    auto bytes = [](const char* s, bool nul) {
        std::vector<std::uint8_t> v(s, s + std::strlen(s));
        if (nul)
            v.push_back(0);
        return v;
    };
    record(1, 7, true, bytes("plain!", false), false);   // size 14, terminated by the reader
    record(2, 2, false, bytes("type two", true), true);  // size 17: padded
    record(3, 1, false, bytes("one", false), true);
    b[1744] = xmx::entryValid;
    w16(1746, static_cast<unsigned>(recs.size()));
    // Must run before the records are appended, while the vector's size is still the offset of the
    // first record.
    w32(1748, static_cast<std::uint32_t>(b.size()));
    b.insert(b.end(), recs.begin(), recs.end());
    // Taken before the trailer is added, because the length counts only the bytes ahead of it:
    // 1752 + 14 + 18 + 12 = 1796.
    std::uint32_t length = static_cast<std::uint32_t>(b.size());
    b.insert(b.end(), {0, 0, 0, 0, 'X' ^ 0xA7, 'M' ^ 0x3C, 'F' ^ 0x59});
    w32(b.size() - 7, length);

    ASSERT_EQ(openBytes(dir, b), 0);
    EXPECT_EQ(msgCatalogAlphabetMode(), 2);
    int length1 = 0, length2 = 0, length3 = 0;
    std::string t1, t2, t3;
    ASSERT_EQ(lookup(0, 1, &t1, &length1), 0);
    ASSERT_EQ(lookup(0, 2, &t2, &length2), 0);
    ASSERT_EQ(lookup(0, 3, &t3, &length3), 0);
    EXPECT_EQ(t1, "plain!");
    EXPECT_EQ(length1, 6);
    EXPECT_EQ(t2, "type two");
    EXPECT_EQ(length2, 8);  // body bytes less one
    EXPECT_EQ(t3, "one");
    EXPECT_EQ(length3, 3);
}

// Damage applied to a good catalogue (k = 2, no prefix), and where it shows.
struct Damage {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> apply;
    int openCode;    // error at open, or 0
    int lookupCode;  // error of msgGet(2, 3) when the open succeeded
};

std::uint32_t rd32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    // The top byte is widened to unsigned before the shift, because a byte of 0x80 or more shifted
    // by 24 does not fit a signed int.
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
void wr32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void wr16(std::vector<std::uint8_t>& b, std::size_t at, unsigned v)
{
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
// File offset of a header word: word 7, the index offset, lies at 136 + 28 = 164.
std::size_t word(int i) { return 136 + 4 * static_cast<std::size_t>(i); }
// Message-table entry of (set 2, message 3) with k = 2: set 2's first entry + 1.
std::size_t entryOf23(const std::vector<std::uint8_t>& b)
{
    // A set's index record is 6 bytes, a 16-bit count and then the 32-bit first entry, so set 2's
    // first entry is read at index + 12 + 2. These reads trust the bytes, so call this before the
    // damage is written.
    std::size_t index = rd32(b, word(7));
    std::size_t sets = rd32(b, word(6));
    std::size_t first = rd32(b, index + 6 * 2 + 2);
    return index + 6 * sets + 8 * (first + 1);
}
// Message 3 is the first in its entry, so the entry's offset leads straight to its record. Offsets
// count from the start of the catalogue, which is the start of the file when there is no prefix.
std::size_t recordOf23(const std::vector<std::uint8_t>& b) { return rd32(b, entryOf23(b) + 4); }

// Damage to the trailer, header and index shows at open; damage inside an entry or record shows
// only when that block is looked up. The huge counts also test the arithmetic: 0x40000000 sets of
// 6 bytes make 0x180000000, more than 32 bits hold. An entry size of 0 counts as a missing
// message, code 7, while 5 is too short for a record header, code 10.
const Damage damages[] = {
    {"shorter_than_trailer", [](auto& b) { b.resize(5); }, 4, 0},
    {"empty_file", [](auto& b) { b.clear(); }, 4, 0},
    {"trailer_cut", [](auto& b) { b.resize(b.size() - 2); }, 4, 0},
    {"bad_signature", [](auto& b) { b[b.size() - 2] ^= 1; }, 4, 0},
    {"length_zero", [](auto& b) { wr32(b, b.size() - 7, 0); }, 4, 0},
    {"length_past_start", [](auto& b) { wr32(b, b.size() - 7, static_cast<std::uint32_t>(b.size() - 6)); }, 4, 0},
    {"length_huge", [](auto& b) { wr32(b, b.size() - 7, 0xFFFFFFF0u); }, 4, 0},
    {"block_smaller_than_header", [](auto& b) { wr32(b, b.size() - 7, 150); }, 11, 0},
    {"format_word", [](auto& b) { wr16(b, 134, 2); }, 15, 0},
    {"ctype_past_block", [](auto& b) { wr32(b, word(1), rd32(b, b.size() - 7) - 100); }, 15, 0},
    {"set_count_huge", [](auto& b) { wr32(b, word(6), 0x40000000u); }, 15, 0},
    {"entry_count_huge", [](auto& b) { wr32(b, word(9), 0xFFFFFFFFu); }, 15, 0},
    {"index_past_block", [](auto& b) { wr32(b, word(7), 0x7FFFFFFFu); }, 15, 0},
    {"per_block_zero", [](auto& b) { wr32(b, word(8), 0); }, 15, 0},
    {"set_first_past_entries", [](auto& b) { wr32(b, rd32(b, word(7)) + 6 * 2 + 2, 1000); }, 15, 0},
    {"set_count_past_entries", [](auto& b) { wr16(b, rd32(b, word(7)) + 6 * 2, 60000); }, 15, 0},
    {"entry_offset_past_block", [](auto& b) { wr32(b, entryOf23(b) + 4, 0x00FFFFFFu); }, 15, 0},
    {"entry_runs_past_block",
     [](auto& b) {
         std::size_t e = entryOf23(b);
         // The entry now starts 4 bytes before the end, so its start is inside the catalogue and
         // only a check of start plus size finds the damage.
         wr32(b, e + 4, rd32(b, b.size() - 7) - 4);
     },
     15,
     0},
    {"entry_not_valid", [](auto& b) { b[entryOf23(b)] = 0; }, 0, 7},
    {"entry_shorter_than_head", [](auto& b) { wr16(b, entryOf23(b) + 2, 5); }, 0, 10},
    {"entry_empty", [](auto& b) { wr16(b, entryOf23(b) + 2, 0); }, 0, 7},
    {"record_size_zero",
     [](auto& b) {
         // The size is in bytes 3 and 4 of the record, high byte first. A record of size 0 would
         // not move a walk on to the next record, so it has to be refused.
         std::size_t r = recordOf23(b);
         b[r + 3] = 0;
         b[r + 4] = 0;
     },
     0,
     15},
    {"record_size_negative", [](auto& b) { b[recordOf23(b) + 3] = 0x80; }, 0, 15},
    {"record_past_block", [](auto& b) { b[recordOf23(b) + 3] = 0x40; }, 0, 15},
    {"record_number_changed", [](auto& b) { b[recordOf23(b) + 1] = 40; }, 0, 7},
};

class DamagedCatalog : public CatalogTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedCatalog, GivesItsErrorCode)
{
    const Damage& d = GetParam();
    XmxOptions o;
    o.perBlock = 2;
    std::vector<std::uint8_t> bytes = compile(sourceOf(sample), o);
    d.apply(bytes);
    int code = openBytes(dir, bytes);
    EXPECT_EQ(code, d.openCode) << lastError;
    if (d.openCode != 0) {
        EXPECT_FALSE(msgCatalogIsOpen());
        return;
    }
    EXPECT_EQ(lookup(2, 3), d.lookupCode) << lastError;
    std::string text;
    // With k = 2, messages 1 and 2 share the entry before the damaged one, so this lookup must
    // still work after the failed one.
    EXPECT_EQ(lookup(2, 1, &text), 0);  // other blocks are untouched
    EXPECT_EQ(text, "a");
}

INSTANTIATE_TEST_SUITE_P(Table, DamagedCatalog, ::testing::ValuesIn(damages),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(XmfError, TextsAndCodes)
{
    lastError.clear();
    try {
        // The open fails, but it leaves throwingRoutine installed, and the xmfError calls below
        // rely on that to reach their catch blocks. A null path is printed as an empty name.
        xmfOpenCatalog(nullptr, throwingRoutine);
    } catch (const CatalogError&) {}
    EXPECT_EQ(lastError, "XMFLIB : 1 Can't open compiled message file ''\n");
    try {
        xmfError(14, {123456L});
    } catch (const CatalogError& e) {
        EXPECT_EQ(e.text, "XMFLIB :14 Error getting 123456 bytes of memory.\n");
    }
    try {
        xmfError(10, {3, 9});
    } catch (const CatalogError& e) {
        EXPECT_EQ(e.text, "XMFLIB :10 Error loading header of message 3:9 from compiled messge file.\n");
    }
    try {
        xmfError(42);
    } catch (const CatalogError& e) {
        EXPECT_EQ(e.text, "XMFLIB :42 Unknown error type.\n");
    }
    // At 600 characters the path shows that the message is not cut to a small fixed buffer.
    std::string longPath(600, 'p');
    try {
        xmfError(4, {longPath.c_str()});
    } catch (const CatalogError& e) {
        EXPECT_EQ(e.text, "XMFLIB : 4 Not a regular compiled message file '" + longPath + "'\n");
    }
}

}  // namespace
