// The format registry: built-in formats, formats added at run time, and the
// look-up of a file's format by option, recogniser and kit file header.
#include <gtest/gtest.h>

#include <string>

#include "kit/tables/formats.h"
#include "kit/tables/registry.h"
#include "kit/tables/table_status.h"
#include "table_fixture.h"

namespace {

// A kit table file header: magic 59520 and the file type, in either order.
std::string kitHeader(int16_t fileType, bool bigEndian)
{
    // Zero bytes everywhere else, so the magic and the type are the only fields set.
    std::string h(1024, '\0');
    // 59520 is 0xE880, listed here with the low byte first; the loop reverses the four bytes for a
    // big-endian header.
    const unsigned char magic[4] = {0x80, 0xE8, 0x00, 0x00};
    for (int i = 0; i < 4; ++i)
        h[bigEndian ? 3 - i : i] = static_cast<char>(magic[i]);
    // The type takes two bytes at offset 168. Type 23 is stored as 17 00 in little-endian order
    // and as 00 17 in big-endian order.
    h[bigEndian ? 169 : 168] = static_cast<char>(fileType & 0xFF);
    h[bigEndian ? 168 : 169] = static_cast<char>((fileType >> 8) & 0xFF);
    return h;
}

// Accepts whatever file it is asked about, so a format added with it wins as soon as it is
// consulted.
int32_t yes(const char*, const char*) { return 1; }
// Always fails, yet look-ups that end at such a format succeed: finding a format does not depend
// on its registrar.
int32_t noRegistrar(Table*) { return kTblUnsupported; }

// Each test gets its own registry and scratch directory, so formats added in one test are not seen
// by another.
struct RegistryTest : ::testing::Test {
    RegistryContext reg;
    ScratchDir dir;
    // Folds status and index into one number: an index on success, otherwise -100 minus the low 16
    // bits of the status. Error 215 gives -315, which cannot be mistaken for an index.
    int32_t find(const std::string& name, const char* options = nullptr, int32_t* status = nullptr)
    {
        int32_t index = -2;
        int32_t s = findTableFormat(nullptr, name.c_str(), &reg.ctx, &index, options);
        if (status)
            *status = s;
        return s ? -100 - (s & 0xFFFF) : index;
    }
};

TEST_F(RegistryTest, BuiltinTypesAndFormats)
{
    const int32_t bytes[12] = {4, 8, 6, 1, 2, 4, 4, 8, 8, 4, 8, 3};
    ASSERT_EQ(reg.ctx.typeCount, 12);
    ASSERT_EQ(reg.ctx.formatCount, 13);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(reg.ctx.bytesPerTexel[i], bytes[i]) << i;
    // Two-dimensional formats but the two 1D kit file types.
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ(reg.ctx.dimensions[i], (i == 5 || i == 6) ? 0 : 1) << i;
    // GIF and TIFF hold places in the index order, but their recognisers answer 0 and their
    // registrars refuse.
    EXPECT_EQ(reg.ctx.registrars[kFmtGif](nullptr), kTblUnsupported);
    EXPECT_EQ(reg.ctx.registrars[kFmtTiff](nullptr), kTblUnsupported);
    EXPECT_EQ(reg.ctx.recognisers[kFmtGif](nullptr, "a.gif"), 0);
    EXPECT_EQ(reg.ctx.recognisers[kFmtTiff](nullptr, "a.tif"), 0);
}

TEST_F(RegistryTest, AddedFormatsTakeTheNextIndexesAndResetRestoresTheBuiltins)
{
    // The addresses are kept to show that a reset returns to the very same built-in arrays, not to
    // equal copies.
    const int32_t* dims = reg.ctx.dimensions;
    const FormatRegistrar* regs = reg.ctx.registrars;
    int32_t a = -1, b = -1;
    ASSERT_EQ(addFormat(&reg.ctx, yes, noRegistrar, 2, &a), 0);
    ASSERT_EQ(addFormat(&reg.ctx, yes, noRegistrar, 1, &b), 0);
    EXPECT_EQ(a, 13);
    EXPECT_EQ(b, 14);
    EXPECT_EQ(reg.ctx.formatCount, 15);
    // The stored value is one less than the dimension count passed in: 2 gives 1, and 1 gives 0.
    EXPECT_EQ(reg.ctx.dimensions[13], 1);
    EXPECT_EQ(reg.ctx.dimensions[14], 0);
    EXPECT_EQ(reg.ctx.dimensions[8], 1);  // old entries copied
    EXPECT_EQ(reg.ctx.registrars[14], noRegistrar);
    EXPECT_EQ(resetFormats(&reg.ctx), 0);
    EXPECT_EQ(reg.ctx.formatCount, 13);
    EXPECT_EQ(reg.ctx.dimensions, dims);
    EXPECT_EQ(reg.ctx.registrars, regs);
    EXPECT_EQ(reg.ctx.dimensions[12], 1);
}

TEST_F(RegistryTest, FormatsAddedAtRunTimeAreAskedFirst)
{
    std::string bmp = dir.file("pic.bmp", "BM rest of a bitmap");
    EXPECT_EQ(find(bmp), kFmtBmp);
    int32_t added = -1;
    // The catch-all recogniser also accepts the bitmap, so the result depends purely on who is
    // asked first.
    ASSERT_EQ(addFormat(&reg.ctx, yes, noRegistrar, 2, &added), 0);
    EXPECT_EQ(find(bmp), added);
}

TEST_F(RegistryTest, RecognisersAndHeaders)
{
    // A TGA is known by its name ending in either case, a BMP by its first bytes, and a kit file
    // by magic and type in both byte orders. Types 2 and 21 share one format, while 27 has none.
    // The 512-byte file fails although its magic and type are present.
    struct Case {
        const char* name;
        std::string bytes;
        int32_t index;  // or -100 - error number
    } cases[] = {
        {"photo.TGA", "no header at all", kFmtTga},
        {"image.dat", "BM....", kFmtBmp},
        {"plain.pix", std::string(64, '\x10'), -100 - 215},
        {"a.tga.bak", "text", -100 - 215},
        {"k2.map", kitHeader(2, false), kFmtKitImage},
        {"k21.map", kitHeader(21, false), kFmtKitImage},
        {"k11.map", kitHeader(11, true), kFmtKitRuns},
        {"k22.map", kitHeader(22, false), kFmtKitMip22},
        {"k23.map", kitHeader(23, true), kFmtKit1D},
        {"k24.map", kitHeader(24, false), kFmtKit1DByte},
        {"k28.map", kitHeader(28, false), kFmtKitMip28},
        {"k29.map", kitHeader(29, false), kFmtKitMipBump},
        {"k30.map", kitHeader(30, true), kFmtKitDepth},
        {"k27.map", kitHeader(27, false), -100 - 215},
        {"short.map", kitHeader(2, false).substr(0, 512), -100 - 215},
    };
    for (const Case& c : cases)
        EXPECT_EQ(find(dir.file(c.name, c.bytes)), c.index) << c.name;
}

TEST_F(RegistryTest, ATgaNameNeedsNoFile)
{
    // The name alone decides, so success here does not show that the file exists.
    EXPECT_EQ(find(dir.at("absent.tga")), kFmtTga);
    EXPECT_EQ(find("tga"), -100 - 100);  // too short to be a TGA name
}

TEST_F(RegistryTest, FormatOption)
{
    // No recogniser accepts these bytes, so an index found below comes from the option.
    std::string pix = dir.file("raw.pix", std::string(16, '\x7f'));
    EXPECT_EQ(find(pix, "format=12"), kFmtPix);
    EXPECT_EQ(find(pix, "resolution=2,2 format=0"), kFmtKitRuns);
    EXPECT_EQ(find(pix, "format=-1"), -100 - 215);  // -1 asks for the look-up
    // The largest built-in index is 12. The bound follows the number of registered formats, so 13
    // becomes valid once a format has been added.
    EXPECT_EQ(find(pix, "format=13"), -100 - 214);
    EXPECT_EQ(find(pix, "format=-2"), -100 - 214);
    EXPECT_EQ(find(pix, "format=100"), -100 - 214);
    int32_t added = -1;
    ASSERT_EQ(addFormat(&reg.ctx, yes, noRegistrar, 2, &added), 0);
    EXPECT_EQ(find(pix, "format=13"), 13);
}

TEST_F(RegistryTest, MissingAndUnknownFiles)
{
    EXPECT_EQ(find(dir.at("nowhere.bin")), -100 - 100);
    EXPECT_EQ(find(dir.file("text.bin", "hello")), -100 - 215);
    // Starts at 5 so that the -1 below proves the failing call resets the index.
    int32_t index = 5;
    EXPECT_EQ(findTableFormat(nullptr, nullptr, &reg.ctx, &index, nullptr), kTblBadValue);
    EXPECT_EQ(index, -1);
}

TEST_F(RegistryTest, LookUpFollowsTheSearchPath)
{
    dir.file("textures/wood.bmp", "BMxx");
    // Directories in a search path are separated by blanks; the bitmap lies in the second, so the
    // search must go on after a miss.
    std::string path = dir.at("maps") + " " + dir.at("textures");
    int32_t index = -1;
    EXPECT_EQ(findTableFormat(path.c_str(), "wood.bmp", &reg.ctx, &index, nullptr), 0);
    EXPECT_EQ(index, kFmtBmp);
    EXPECT_EQ(findTableFormat(path.c_str(), "pine.bmp", &reg.ctx, &index, nullptr), kTblNotFound);
}

}  // namespace
