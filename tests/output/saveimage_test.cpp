// SAVEIMG in this process: the run-length packets against a decoder of the
// format, the request's copies of names and keywords, a call from the
// programmatic entry, and writes that fail part way.
#include "output/saveimage.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "files.h"
#include "pictures.h"
#include "shell/callcontext.h"
#include "shell/filewrite.h"
#include "shell/hostfixture.h"
#include "shell/msgformat.h"
#include "shell/msgprint.h"
#include "tv/tvhost.h"

namespace {

// The pixels of a row of TGA run-length packets, and the largest count a
// packet claims.
std::vector<unsigned char> decodePackets(const unsigned char* p, int length, int* largest)
{
    std::vector<unsigned char> row;
    *largest = 0;
    for (int i = 0; i < length;) {
        // The low seven bits hold the count less one: 171 is 128 + 43, a run of 44. The high bit
        // tells a run, with one value to repeat, from a raw packet, whose n values follow as they
        // are.
        int header = p[i++];
        int n = (header & 127) + 1;
        *largest = std::max(*largest, n);
        if (header & 128) {
            row.insert(row.end(), static_cast<size_t>(n), p[i++]);
        } else {
            row.insert(row.end(), p + i, p + i + n);
            i += n;
        }
    }
    return row;
}

TEST(TgaRunLength, PacketsOfTheFormat)
{
    struct Case {
        const char* name;
        std::vector<unsigned char> row;
        std::vector<unsigned char> packets;  // empty: only the decode is checked
    };
    // Steps of 7 keep neighbours in different unequal, so it has no runs at all. mixed changes
    // every 37 pixels between 20 equal values and a stretch of short changes, which makes the
    // encoder switch between both kinds of packet.
    std::vector<unsigned char> equal(300, 9), different(300), mixed;
    for (int i = 0; i < 300; ++i)
        different[i] = static_cast<unsigned char>(i * 7);
    for (int i = 0; i < 500; ++i)
        mixed.push_back(static_cast<unsigned char>(i % 37 < 20 ? 4 : i % 5));
    // 300 equal pixels split into 128 + 128 + 44, hence 255, 255 and 171. A row opens with a run
    // packet even for a single pixel: 1, 2, 3, 4 becomes 128, 1 and then the raw packet 2, 2, 3, 4
    // for three values.
    const Case cases[] = {
        {"300 equal", equal, {255, 9, 255, 9, 171, 9}},
        {"four different", {1, 2, 3, 4}, {128, 1, 2, 2, 3, 4}},
        {"one", {7}, {128, 7}},
        {"a run after one", {5, 6, 6}, {128, 5, 129, 6}},
        {"all different", different, {}},
        {"mixed", mixed, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int count = static_cast<int>(c.row.size());
        // Two bytes per pixel is the longest result allowed, as for the row of one. The extra byte
        // gives even that case a 0xEE behind its end, which must still be there after the call.
        // The length starts at -1 so that an encoder which never sets it fails.
        std::vector<unsigned char> packets(2 * c.row.size() + 1, 0xEE);
        int length = -1;
        tgaRleEncodeRow(count, 1, c.row.data(), packets.data(), &length);
        ASSERT_GE(length, 0);
        ASSERT_LE(length, 2 * count);
        EXPECT_EQ(packets[static_cast<size_t>(length)], 0xEE);
        int largest = 0;
        EXPECT_EQ(decodePackets(packets.data(), length, &largest), c.row);
        EXPECT_LE(largest, 128);
        if (!c.packets.empty()) {
            EXPECT_EQ(std::vector<unsigned char>(packets.begin(), packets.begin() + length), c.packets);
        }
    }
    // All different: a run packet of one, then raw packets of 128.
    std::vector<unsigned char> packets(600);
    int length = 0;
    tgaRleEncodeRow(300, 1, different.data(), packets.data(), &length);
    EXPECT_EQ(packets[0], 128);
    EXPECT_EQ(packets[2], 127);
    // The run of one takes bytes 0 and 1, the first raw packet has its header at 2 and 128 values
    // from 3 to 130, so the next header is at 131.
    EXPECT_EQ(packets[3 + 128], 127);
}

// Gives each test a viewport of 12 by 6 with a known picture and a fresh call context, and takes
// back the settings that the tests change outside the fixture: failing writes, screenshot depth
// and context.
class SaveImageCall : public HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        ASSERT_TRUE(tvhost::setViewportSize(12, 6));
        std::string error;
        std::string path = dir.file("pic.png");
        ASSERT_TRUE(writeKnownPicture(path, 12, 6)) << "Pillow must be installed";
        ASSERT_TRUE(tvhost::loadViewportPicture(path, 2, &error)) << error;
        callContext() = CallContext{};
    }
    void TearDown() override
    {
        // A count of 0 turns a failing step off. There are two such switches, one for the shell's
        // file writer and one for tvhost, and both must be reset or a later test's writes could
        // fail.
        failFileWriteStep(FileWriteStep::Write, 0);
        tvhost::failFileWriteStep(tvhost::WriteStep::Write, 0);
        tvhost::setScreenShotDepth(32);
        callContext() = CallContext{};
        std::string error;
        tvhost::loadViewportPicture("", 2, &error);
        HostFixture::TearDown();
    }
    // SAVEIMG's answer to an argument list of texts.
    int saveimg(const std::vector<std::string>& texts)
    {
        // The vector has its full size from the start, so the next pointers into it stay valid.
        // The buffers point into copies, and the comparison after the call shows that SAVEIMG left
        // its caller's strings as they were.
        std::vector<tvResbuf> items(texts.size());
        std::vector<std::string> copies = texts;
        for (size_t i = 0; i < texts.size(); ++i) {
            items[i].code = TVT_STR;
            items[i].value.text = copies[i].data();
            items[i].next = i + 1 < texts.size() ? &items[i + 1] : nullptr;
        }
        int status = 0;
        EXPECT_TRUE(runProtected([&] { status = saveImageEntry(items.data()); }));
        EXPECT_EQ(copies, texts);
        return status;
    }
};

TEST_F(SaveImageCall, TheNameIsCutInACopyAndTheExtensionAddedAgain)
{
    // Two dots show that only the last extension is cut: render.out remains and .tga is added to
    // it.
    std::string name = dir.file("render.out.tga");
    EXPECT_EQ(saveimg({name, "TGA"}), TV_T);
    EXPECT_TRUE(std::filesystem::exists(name));
    EXPECT_NE(transcript.find(msgFormat(81, 21)), std::string::npos) << transcript;
}

TEST_F(SaveImageCall, AProgrammaticCallSaysNothingAndAnswersT)
{
    callContext().inApiCall = true;
    EXPECT_EQ(saveimg({dir.file("api"), "bmp"}), TV_T);
    EXPECT_TRUE(std::filesystem::exists(dir.file("api.bmp")));
    EXPECT_EQ(transcript.find(msgFormat(81, 21)), std::string::npos) << transcript;
}

TEST_F(SaveImageCall, TheDialogsKeywordIsCheckedAndCopiedAtMostFourCharacters)
{
    // The request keeps its values from one call to the next, so each check below also depends on
    // the calls before it.
    SaveImageRequest& r = saveImageRequest();
    std::strcpy(r.compression, "none");
    // A keyword of six characters is not stored, not even its first four, and compression stays
    // none. The call still answers 1 and takes name and type.
    EXPECT_EQ(setSaveImageArgs("a.b.c", "tif", 0, 0, 4, 4, "lzwlzw"), 1);
    EXPECT_STREQ(r.compression, "none");
    EXPECT_STREQ(r.fileName, "a.b");
    EXPECT_EQ(r.type, saveImageTiff);
    EXPECT_EQ(setSaveImageArgs("x", "TIF", 0, 0, 4, 4, "LZW"), 1);
    EXPECT_STREQ(r.compression, "lzw");
    // gif is no known type and leaves the type as it was, TIFF from the call before.
    EXPECT_EQ(setSaveImageArgs("x", "gif", 0, 0, 4, 4, "pack"), 1);
    EXPECT_EQ(r.type, saveImageTiff);
    std::string longName(300, 'n');
    setSaveImageArgs(longName.c_str(), "bmp", 0, 0, 4, 4, nullptr);
    EXPECT_EQ(std::strlen(r.fileName), static_cast<size_t>(saveImageNameLength));
}

TEST_F(SaveImageCall, AFailedWriteAnswersNilAndKeepsTheEarlierFile)
{
    struct Case {
        int depth;
        const char* type;
        const char* extension;
        // The message depends on the depth: at 8 each type has its own catalogue number, at 32
        // both types share one text.
        std::string message;
    } cases[] = {{8, "bmp", ".bmp", msgFormat(81, 52)},
                 {8, "tga", ".tga", msgFormat(81, 50)},
                 {32, "tga", ".tga", "The image cannot be saved"},
                 {32, "bmp", ".bmp", "The image cannot be saved"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.depth << " " << c.type);
        ASSERT_TRUE(tvhost::setScreenShotDepth(c.depth));
        std::string name = dir.file(std::string("kept") + std::to_string(c.depth));
        // dir.write wants a name relative to the folder, so the folder's path and the slash after
        // it are cut off. The file stands exactly where SAVEIMG is going to write.
        std::string kept =
            dir.write(name.substr(dir.path().string().size() + 1) + c.extension, std::string("the user's picture"));
        // Both switches are armed, so the first write fails whichever writer the depth and type
        // lead to.
        failFileWriteStep(FileWriteStep::Write, 1);
        tvhost::failFileWriteStep(tvhost::WriteStep::Write, 1);
        transcript.clear();
        EXPECT_EQ(saveimg({name, c.type}), TV_NIL);
        failFileWriteStep(FileWriteStep::Write, 0);
        tvhost::failFileWriteStep(tvhost::WriteStep::Write, 0);
        std::ifstream in(kept, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(bytes, "the user's picture");
        EXPECT_EQ(transcript.find(msgFormat(81, 21)), std::string::npos) << transcript;
        EXPECT_NE(transcript.find(c.message), std::string::npos) << transcript;
    }
}

// The catalogue fails once the palette writer's file is open (closed,
// every lookup ends the call): the temporary is removed, its handle
// closed, and the earlier file stays.
TEST_F(SaveImageCall, AnAbortWhileWritingLeavesNoTemporary)
{
    ASSERT_TRUE(tvhost::setScreenShotDepth(8));
    std::string kept = dir.write("kept.tga", std::string("the user's picture"));
    ASSERT_EQ(setSaveImageArgs(dir.file("kept").c_str(), "tga", 0, 0, 12, 6, nullptr), 1);
    // Names and open descriptors are noted after all preparation and just before the abort, so a
    // difference later can only come from the write.
    const std::vector<std::string> names = namesIn(dir.path());
    const int before = openDescriptors();
    msgCatalogClose();
    bool finished = runProtected([] { saveImageWrite(); });
    // The catalogue is opened again before any check, since later messages and tests need it.
    // finished must be false: had the call run to its end, the checks below would say nothing
    // about an abort.
    ASSERT_EQ(xmfOpenCatalog(TAVREL_BIN_DIR "/render.xmx", catalogErrorAbort), 0);
    EXPECT_FALSE(finished);
    EXPECT_EQ(openDescriptors(), before);
    EXPECT_EQ(namesIn(dir.path()), names);
    EXPECT_EQ(fileBytes(kept), "the user's picture");
}

}  // namespace
