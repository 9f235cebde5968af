// Checked formatting of catalogue texts: conversions are matched against
// the values passed, whatever the catalogue holds.
#include <string>

#include <gtest/gtest.h>

#include "shell/msgformat.h"

namespace {

// A format, the values handed to it and the text that must come out. The table test sends each row
// through formatChecked, which answers with no value when a conversion and its argument do not
// fit.
struct FormatCase {
    const char* name;
    const char* format;
    std::vector<MsgArg> args;
    const char* expected;  // null: refused
};

// An int may stand for a real, but a real is refused for %d. Spare values are ignored; missing
// ones are refused. For the widths, 3.14159 under %5.2f gives " 3.14" and 255 under %04x gives
// "00ff".
std::vector<FormatCase> cases()
{
    return {
        {"plain", "no values\n", {}, "no values\n"},
        {"percent", "100%% done", {}, "100% done"},
        {"string_and_int", "%s has %d parts", {"RX4_RENDER", 15}, "RX4_RENDER has 15 parts"},
        {"long_modifier_int_arg", "%ld bytes", {123456789012LL}, "123456789012 bytes"},
        {"short_modifier", "%hd", {7}, "7"},
        {"width_precision", "[%5.2f|%-4d|%04x]", {3.14159, 7, 255}, "[ 3.14|7   |00ff]"},
        {"int_as_real", "%.1f", {2}, "2.0"},
        {"char", "%c%c", {'o', 'k'}, "ok"},
        {"null_text", "%s", {static_cast<const char*>(nullptr)}, "(null)"},
        {"extra_args_ignored", "%d", {1, 2, 3}, "1"},
        {"string_for_int", "%d", {"x"}, nullptr},
        {"int_for_string", "%s", {5}, nullptr},
        {"real_for_int", "%d", {1.5}, nullptr},
        {"too_few", "%s %s", {"a"}, nullptr},
        {"n_conversion", "%n", {1}, nullptr},
        {"star_width", "%*d", {3, 4}, nullptr},
        {"pointer", "%p", {1}, nullptr},
        {"trailing_percent", "50%", {}, nullptr},
    };
}

TEST(FormatChecked, Table)
{
    for (const FormatCase& c : cases()) {
        auto out = formatChecked(c.format, c.args);
        if (c.expected == nullptr)
            EXPECT_FALSE(out.has_value()) << c.name;
        else {
            // Must be fatal, because the next line reads the optional's value.
            ASSERT_TRUE(out.has_value()) << c.name;
            EXPECT_EQ(*out, c.expected) << c.name;
        }
    }
}

TEST(FormatChecked, TextOfAnyLength)
{
    std::string longName(5000, 'n');
    auto out = formatChecked("%s internal error: %s", std::vector<MsgArg>{"Render", longName.c_str()});
    ASSERT_TRUE(out.has_value());
    // The fixed part is 23 characters, so the whole text has 5023.
    EXPECT_EQ(out->size(), std::string("Render internal error: ").size() + 5000);
    EXPECT_EQ(out->substr(out->size() - 3), "nnn");
}

// Where formatChecked would answer with no value, formatText hands back the format unchanged, so
// its caller has a text to show either way.
TEST(FormatText, MismatchGivesTheFormatItself)
{
    EXPECT_EQ(formatText("%d apples", "many"), "%d apples");
    EXPECT_EQ(formatText("%d apples", 3), "3 apples");
}

}  // namespace
