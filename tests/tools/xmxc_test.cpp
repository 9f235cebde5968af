// The message compiler: its source syntax, its refusals, the command line,
// and the shipped catalogue read back through the module's own reader.
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/msgcatalog.h"
#include "shell/tempdir.h"
#include "tools/xmxc/xmxsource.h"
#include "tools/xmxc/xmxwriter.h"

namespace {

// Checks the message compiler in stages: parsing source text, writing the parsed sets as bytes,
// running the built program, and reading the built catalogue through msgGet. The command-line test
// takes its expected bytes from the same parser and writer, so it proves agreement with them
// rather than a correct format. Reading back is left to the catalogue test, which compares each
// text with its parsed source.
struct SourceCase {
    const char* name;
    const char* text;
    const char* error;  // null: parses
};

const SourceCase sourceCases[] = {
    {"good", "set 1\n1 \"a\"\n", nullptr},
    {"comments_and_blanks", "# head\n\nset 1  # trailing\n  1 \"a\" # after\n", nullptr},
    {"no_set", "1 \"a\"\n", "line 1: a message needs a set line above it"},
    {"zero_number", "set 1\n0 \"a\"\n", "line 2: a message number from 1 to 32767 was expected"},
    {"number_too_big", "set 1\n32768 \"a\"\n", "line 2: a message number from 1 to 32767 was expected"},
    {"twice", "set 1\n1 \"a\"\n1 \"b\"\n", "line 3: message 1/1 is given twice"},
    {"unterminated", "set 1\n1 \"abc\n", "line 2: the quoted text does not end on its line"},
    {"bad_escape", "set 1\n1 \"a\\q\"\n", "line 2: unknown escape \\q"},
    {"zero_byte", "set 1\n1 \"a\\x00\"\n", "line 2: a text cannot hold a zero byte"},
    {"unknown_word", "set 1\n1 loud \"a\"\n", "line 2: unknown word loud"},
    {"continuation_first", "set 1\n\"a\"\n", "line 2: a continued text needs a message above it"},
    {"set_without_number", "set\n", "line 1: set needs a number from 0 to 65535"},
    {"junk_after_text", "set 1\n1 \"a\" b\n", "line 2: text after the quoted part"},
};

class Source : public ::testing::TestWithParam<SourceCase> {};

TEST_P(Source, ParsesOrSaysWhere)
{
    XmxSource s;
    std::string error;
    bool ok = parseXmxSource(GetParam().text, s, error);
    if (GetParam().error == nullptr) {
        EXPECT_TRUE(ok) << error;
    } else {
        EXPECT_FALSE(ok);
        // The whole string is compared, so rewording a parser error means changing the table too.
        EXPECT_EQ(error, GetParam().error);
    }
}

// The case name becomes part of the test name, so it must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, Source, ::testing::ValuesIn(sourceCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SourceText, EscapesContinuationsAndWords)
{
    XmxSource s;
    std::string error;
    ASSERT_TRUE(parseXmxSource("set 7\n"
                               "3 resident wide \"tab\\there \\\"q\\\" \\x41\\\\\"\n"
                               "   \" and more\\n\"\n"
                               "4 plain \"x\"\n",
                               s,
                               error))
        << error;
    const XmxMessage& m = s.sets.at(7).at(3);
    // The continued text is joined with nothing added; the space before "and" comes from inside
    // its own quotes.
    EXPECT_EQ(m.text, "tab\there \"q\" A\\ and more\n");
    EXPECT_TRUE(m.resident);
    EXPECT_EQ(m.kind, XmxRecordKind::Wide);
    EXPECT_EQ(s.sets.at(7).at(4).kind, XmxRecordKind::Plain);
}

TEST(Writer, RefusesWhatTheFormatCannotHold)
{
    XmxSource s;
    s.sets[1][1].text = std::string(40000, 'x');
    std::vector<std::uint8_t> out;
    std::string error;
    EXPECT_FALSE(writeXmx(s, XmxOptions{}, out, error));
    EXPECT_EQ(error, "set 1, message 1 is too long for one record");

    // Here the sum is what counts: eight texts of 9000 characters make 72000, while each is far
    // shorter than the 40000 refused above.
    XmxSource big;
    for (int i = 1; i <= 8; ++i)
        big.sets[1][i].text = std::string(9000, 'y');
    EXPECT_FALSE(writeXmx(big, XmxOptions{}, out, error));
    // Only part of the message is matched, so the wording around it may change.
    EXPECT_NE(error.find("longer than 65535 bytes"), std::string::npos);

    XmxOptions zero;
    zero.perBlock = 0;
    EXPECT_FALSE(writeXmx(s, zero, out, error));
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(CommandLine, WritesWhatTheWriterMakesAndRefusesBadUse)
{
    TempDir dir;
    std::string xmxc = XMXC_PATH;
    std::string source = dir.write("m.msg", std::string("set 2\n1 \"one\"\n2 plain \"two\"\n"));
    std::string out = dir.file("m.xmx");
    std::string command = xmxc + " --per-block 2 --budget 100 -o " + out + " " + source;
    ASSERT_EQ(std::system(command.c_str()), 0);

    XmxSource s;
    std::string error;
    ASSERT_TRUE(parseXmxSource(readFile(source), s, error));
    XmxOptions o;
    // These must equal the --per-block and --budget values in the command, or the two outputs are
    // not comparable.
    o.perBlock = 2;
    o.budget = 100;
    std::vector<std::uint8_t> expected;
    ASSERT_TRUE(writeXmx(s, o, expected, error));
    EXPECT_EQ(readFile(out), std::string(expected.begin(), expected.end()));

    EXPECT_NE(std::system((xmxc + " --per-block 0 -o x y 2>/dev/null").c_str()), 0);
    // The missing closing quote makes the parse fail, which the program must pass on as a nonzero
    // exit status.
    std::string bad = dir.write("bad.msg", std::string("set 1\n1 \"a\n"));
    EXPECT_NE(std::system((xmxc + " -o " + dir.file("bad.xmx") + " " + bad + " 2>/dev/null").c_str()), 0);
}

// Handed to the catalogue reader as its error callback, so a complaint from the reader fails the
// test without stopping it.
void failTest(const char* text) { ADD_FAILURE() << text; }

// The catalogue the build ships holds every message of the source, and the
// module's reader gives each one back as written.
TEST(ShippedCatalogue, EveryMessageReadsBack)
{
    std::string bin = TAVREL_BIN_DIR;
    std::string src = TAVREL_SOURCE_DIR;
    XmxSource s;
    std::string error;
    ASSERT_TRUE(parseXmxSource(readFile(src + "/resources/render.msg"), s, error)) << error;
    // The catalogue must be open before the first msgGet and stay open until the loop has compared
    // the last text.
    ASSERT_EQ(xmfOpenCatalog((bin + "/render.xmx").c_str(), failTest), 0);
    int count = 0;
    for (const auto& [set, messages] : s.sets)
        for (const auto& [number, msg] : messages) {
            const char* text = msgGet(set, number);
            ASSERT_NE(text, nullptr) << set << "/" << number;
            EXPECT_EQ(std::string(text), msg.text) << set << "/" << number;
            ++count;
        }
    msgCatalogClose();
    // The loop passes trivially when there is nothing to visit; this floor catches a source that
    // parses to few or no messages.
    EXPECT_GT(count, 150);
}

}  // namespace
