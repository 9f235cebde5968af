// Tokenizers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/core/system/tokens.h"

namespace {

// Checks two families of splitters that work inside the caller's buffer: nextToken, parseTokens
// and parseArgs take their separators as an argument, while nextArg, getArgs and getArgsN split at
// commas, blanks and line ends. The helpers tokensOf and argsOf give them a writable copy, turn
// the tokens into strings while that buffer is alive, and check that a null entry follows the last
// token.
std::vector<std::string> tokensOf(const char* text, const char* separators)
{
    std::string copy(text);
    std::vector<char> buffer(copy.begin(), copy.end());
    buffer.push_back(0);
    char* tokens[kMaxArgs + 1];
    int32_t count = parseTokens(buffer.data(), kMaxArgs, tokens, separators);
    std::vector<std::string> out;
    for (int32_t i = 0; i < count; ++i)
        out.emplace_back(tokens[i]);
    EXPECT_EQ(tokens[count], nullptr);
    return out;
}

std::vector<std::string> argsOf(const char* text, int32_t maximum = 16)
{
    std::vector<char> buffer(text, text + std::char_traits<char>::length(text) + 1);
    // One slot more than maximum, for the null entry that getArgs puts after the last token.
    std::vector<char*> tokens(static_cast<size_t>(maximum) + 1, nullptr);
    int32_t count = getArgs(buffer.data(), maximum, tokens.data());
    std::vector<std::string> out;
    for (int32_t i = 0; i < count; ++i)
        out.emplace_back(tokens[static_cast<size_t>(i)]);
    EXPECT_EQ(tokens[static_cast<size_t>(count)], nullptr);
    return out;
}

using Tokens = std::vector<std::string>;

TEST(KitTokens, SplitsWithQuotes)
{
    struct Case {
        const char* text;
        const char* separators;
        Tokens expected;
    };
    // Quotes around a whole token are removed, but quotes that open inside one, as in the map
    // case, stay in the text.
    const Case cases[] = {
        {"  a \"b c\" d", " ", {"a", "b c", "d"}},
        {"ambient color=1,1,1", " \t", {"ambient", "color=1,1,1"}},
        {"a\tb  c", " \t", {"a", "b", "c"}},
        {"map=\"my file.tga\" x=1", " ", {"map=\"my file.tga\"", "x=1"}},  // quoted part kept whole
        {"", " ", {}},
        {"   ", " ", {}},
        {"a \"\" b", " ", {"a"}},  // an empty token ends the split
    };
    for (const Case& c : cases)
        EXPECT_EQ(tokensOf(c.text, c.separators), c.expected) << c.text;
}

TEST(KitTokens, UnclosedQuoteAnswersNull)
{
    for (const char* text : {"\"abc", "ab\"", "\""}) {
        std::string copy(text);
        // A non-null start value, never dereferenced, so that the null seen afterwards must come
        // from nextToken.
        char* token = reinterpret_cast<char*>(1);
        EXPECT_EQ(nextToken(copy.data(), &token, " "), nullptr) << text;
        EXPECT_EQ(token, nullptr) << text;
    }
}

TEST(KitTokens, NextTokenAnswersThePositionAfterTheToken)
{
    char text[] = "ab cd";
    char* token;
    char* rest = nextToken(text, &token, " ");
    ASSERT_NE(token, nullptr);
    EXPECT_STREQ(token, "ab");
    // The separator at offset 2 is consumed, so the next call starts on the c at offset 3.
    EXPECT_EQ(rest, text + 3);
    rest = nextToken(rest, &token, " ");
    EXPECT_STREQ(token, "cd");
    // At the end of the text the position stays on the terminating zero at offset 5 and does not
    // pass it.
    EXPECT_EQ(rest, text + 5);
    EXPECT_EQ(*rest, 0);
}

TEST(KitTokens, SeparatorsAreUnsignedBytes)
{
    // The literal is cut into pieces because b and c are hex digits and would otherwise be read as
    // part of the escape.
    EXPECT_EQ(tokensOf("a\xA0"
                       "b\xA0\xA0"
                       "c",
                       "\xA0"),
              (Tokens{"a", "b", "c"}));
    EXPECT_EQ(tokensOf("\xE9t\xE9 x", " "), (Tokens{"\xE9t\xE9", "x"}));
}

TEST(KitTokens, ParseArgsKeepsThirtyTwoAndChecksTheMinimum)
{
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "t" + std::to_string(i) + " ";
    char* tokens[kMaxArgs + 1];
    int32_t count = 0;
    // Dropping t32 to t39 is no failure: the answer is still 0.
    EXPECT_EQ(parseArgs(text.data(), 1, " ", &count, tokens), 0);
    EXPECT_EQ(count, 32);
    EXPECT_STREQ(tokens[31], "t31");
    EXPECT_EQ(tokens[32], nullptr);

    char two[] = "a b";
    // Too few tokens answer 1, yet the count is still filled in.
    EXPECT_EQ(parseArgs(two, 3, " ", &count, tokens), 1);
    EXPECT_EQ(count, 2);
}

TEST(KitTokens, NextArgSplitsAtCommasBlanksAndLineEnds)
{
    struct Case {
        const char* text;
        Tokens expected;
    };
    const Case cases[] = {
        {"1, 2 ,3", {"1", "2", "3"}},
        {"a,b,c", {"a", "b", "c"}},
        {"  x\ty", {"x", "y"}},
        {"\"a b\",c", {"a b", "c"}},
        {"1,,2", {"1", "2"}},   // an empty token is not counted
        {"one\ntwo", {"one"}},  // a line end ends the text
        {"end\r", {"end"}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(argsOf(c.text), c.expected) << c.text;
    EXPECT_EQ(argsOf("a b c d", 2), (Tokens{"a", "b"}));
}

TEST(KitTokens, NextArgWithAnUnclosedQuote)
{
    char text[] = "\"abc";
    char* token = reinterpret_cast<char*>(1);
    EXPECT_EQ(nextArg(text, &token), nullptr);
    EXPECT_EQ(token, nullptr);
}

TEST(KitTokens, GetArgsNWritesNoEndEntry)
{
    char text[] = "a,b";
    // The third slot must keep its 1: getArgsN needs room for the maximum only, where getArgs
    // needs one slot more.
    char* tokens[3] = {nullptr, nullptr, reinterpret_cast<char*>(1)};
    EXPECT_EQ(getArgsN(text, 2, tokens), 2);
    EXPECT_STREQ(tokens[1], "b");
    EXPECT_EQ(tokens[2], reinterpret_cast<char*>(1));
}

}  // namespace
