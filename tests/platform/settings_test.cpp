// Settings the host keeps for modules: settings files read with
// GetPrivateProfileIntA and GetPrivateProfileStringA, the background
// colours behind tvedGetCurrentColors.
#include <string>

#include "hostfixture.h"
#include "tv/tved.h"
#include "w32/windows.h"

namespace {

// Checks settings through files the test writes itself and colours through the host's own setter.
// Profile lookups name the file on every call, so those tests need no restart, while the colour
// test restarts the host to see the defaults return. Defaults passed to the lookups are mostly
// chosen to differ from the stored value, which tells a key that was read from one that was
// missing.
class SettingsTest : public HostTest {};

TEST_F(SettingsTest, ProfileNumbersAndTextsComeFromTheirSectionAndKey)
{
    // "Measure" stands in two sections with different numbers, so a lookup that ignored the
    // section would answer 7 instead of 1. Two lines end in \r\n to show that the \r is not taken
    // as part of a name or number.
    std::string file = write("site/tvrl.ini",
                             "; settings\n"
                             "[Other]\n"
                             "Measure=7\n"
                             "[ general ]\r\n"
                             "Measure = 1\r\n"
                             "Spaced =   42  \n"
                             "Negative=-3\n"
                             "Letters=abc\n"
                             "Trailing=12abc\n"
                             "Huge=99999999999\n"
                             "Empty=\n"
                             "Name=Render Window\n"
                             "; Commented=5\n"
                             "NoEquals\n");
    // The default is used only where the key is missing. "Empty=" and "Letters=abc" exist and give
    // 0, and "12abc" gives the digits it starts with. "NoEquals" has no "=", so it counts as
    // missing. The result is unsigned: -3 becomes 0, and a number too large becomes the highest
    // value.
    struct Case {
        const char* section;
        const char* key;
        int defaultValue;
        UINT expected;
    } cases[] = {
        {"General", "Measure", 9, 1},  // sections and keys without regard to case, blanks around
        {"GENERAL", "measure", 9, 1},
        {"Other", "Measure", 9, 7},
        {"General", "Spaced", 9, 42},
        {"General", "Negative", 9, 0},
        {"General", "Letters", 9, 0},
        {"General", "Trailing", 9, 12},
        {"General", "Huge", 9, 0xFFFFFFFFu},
        {"General", "Empty", 9, 0},
        {"General", "Commented", 9, 9},  // missing: the default
        {"General", "NoEquals", 9, 9},
        {"Missing", "Measure", 5, 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetPrivateProfileIntA(c.section, c.key, c.defaultValue, file.c_str()), c.expected)
            << c.section << "/" << c.key;
    // A file that does not exist and a null file name both lead to the default.
    EXPECT_EQ(GetPrivateProfileIntA("General", "Measure", 4, (root / "nowhere.ini").c_str()), 4u);
    EXPECT_EQ(GetPrivateProfileIntA("General", "Measure", 4, nullptr), 4u);
    // "\" separates folders too; a bare name is the profile folder's file.
    std::string windowsStyle = file;
    for (char& c : windowsStyle)
        if (c == '/')
            c = '\\';
    EXPECT_EQ(GetPrivateProfileIntA("General", "Measure", 0, windowsStyle.c_str()), 1u);
    write("profile/render.ini", "[render]\nxSize=640\n");
    EXPECT_EQ(GetPrivateProfileIntA("render", "xSize", 0, "render.ini"), 640u);

    char text[8];
    // Eight bytes hold seven characters and the terminator, so "Render Window" ends after the
    // blank. The returned count leaves out the terminator.
    EXPECT_EQ(GetPrivateProfileStringA("General", "Name", "none", text, sizeof text, file.c_str()), 7u);
    EXPECT_STREQ(text, "Render ");  // cut to fit
    EXPECT_EQ(GetPrivateProfileStringA("General", "Absent", "none", text, sizeof text, file.c_str()), 4u);
    EXPECT_STREQ(text, "none");

    // The host ships its own settings file beside the program.
    char found[4096];
    ASSERT_EQ(tvedFindFile("tvrl.ini", found, sizeof found), TV_NORMAL);
    // The file written under site/ has 1 for this key, so 0 shows that another file was found, and
    // that the default 9 was not needed.
    EXPECT_EQ(GetPrivateProfileIntA("General", "Measure", 9, found), 0u);
}

TEST_F(SettingsTest, BackgroundColoursAreSetAndEachStartHasTheDefaults)
{
    tvColors colors{};
    ASSERT_EQ(tvedGetCurrentColors(&colors), TV_NORMAL);
    EXPECT_EQ(colors.modelBackground, 0x000000u);
    EXPECT_EQ(colors.paperBackground, 0xFFFFFFu);
    // The shifts bind tighter than "|", so this packs 33 into the lowest byte, 40 into the second
    // and 48 into the third: 0x302821. Three different numbers reveal channels that changed
    // places.
    tvhost::setBackgroundColors(33 | 40 << 8 | 48 << 16, 0x808080);
    ASSERT_EQ(tvedGetCurrentColors(&colors), TV_NORMAL);
    EXPECT_EQ(colors.modelBackground & 0xFF, 33u);
    EXPECT_EQ((colors.modelBackground >> 8) & 0xFF, 40u);
    EXPECT_EQ((colors.modelBackground >> 16) & 0xFF, 48u);
    EXPECT_EQ(colors.paperBackground, 0x808080u);
    EXPECT_EQ(tvedGetCurrentColors(nullptr), TV_ERROR);
    tvhost::stop();
    startHost();
    ASSERT_EQ(tvedGetCurrentColors(&colors), TV_NORMAL);
    EXPECT_EQ(colors.modelBackground, 0x000000u);
}

}  // namespace
