// The module's file writer: a file is written whole or not at all. A
// failed write, flush or close leaves the earlier file byte for byte and
// no temporary behind; a link is written through, a special file refused.
#include "shell/filewrite.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "files.h"
#include "tempdir.h"

namespace {

namespace fs = std::filesystem;

// Drives the file writer in a temporary folder by both its routes: writeFileWhole, which takes the
// whole contents in one call, and a stream that is begun, written, and then committed or
// abandoned. The checks read back the bytes on disk and list the folder, so a damaged target or a
// leftover temporary shows. Write failures are armed through failFileWriteStep, and TearDown
// disarms every step so that one not reached cannot hit a later test in the same process.
class FileWrite : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (FileWriteStep step : {FileWriteStep::Write, FileWriteStep::Flush, FileWriteStep::Close})
            failFileWriteStep(step, 0);
    }
    TempDir dir;
};

TEST_F(FileWrite, AFailedStepLeavesTheEarlierFileWholeAndNoTemporary)
{
    struct Case {
        FileWriteStep step;
        int n;
        const char* why;
    } cases[] = {
        {FileWriteStep::Write, 1, "No space left on device"},
        {FileWriteStep::Write, 3, "No space left on device"},  // a later chunk of a large file
        {FileWriteStep::Flush, 1, "No space left on device"},
        {FileWriteStep::Close, 1, "Input/output error"},
    };
    std::string path = dir.file("image.tga");
    std::string error;
    ASSERT_TRUE(writeFileWhole(path, "earlier", &error)) << error;
    const std::string large(5 << 20, 'x');  // five chunks of the writer
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why + std::to_string(c.n));
        // With Write and 3, earlier chunks of 1 MiB have gone out before the failure, so a partly
        // filled temporary has to be cleaned up.
        failFileWriteStep(c.step, c.n);
        EXPECT_FALSE(writeFileWhole(path, large, &error));
        EXPECT_EQ(error, "can't write " + path + ": " + c.why);
        EXPECT_EQ(fileBytes(path), "earlier");
        // Comparing the full listing catches a leftover whatever its name.
        EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"image.tga"});
    }
    // Nothing is disarmed first: the last armed failure is used up, and the same write now
    // succeeds.
    ASSERT_TRUE(writeFileWhole(path, large, &error)) << error;
    EXPECT_EQ(fileBytes(path), large);
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"image.tga"});
}

TEST_F(FileWrite, LinksAreWrittenThroughAndSpecialFilesRefused)
{
    fs::create_directories(dir.path() / "real");
    std::ofstream(dir.path() / "real" / "out.bmp") << "old";
    fs::permissions(dir.path() / "real" / "out.bmp", fs::perms::owner_read | fs::perms::owner_write);
    // The target is relative, so it resolves against the folder holding the link, not the working
    // directory.
    fs::create_symlink("real/out.bmp", dir.path() / "link.bmp");
    std::string error;
    ASSERT_TRUE(writeFileWhole(dir.file("link.bmp"), "new", &error)) << error;
    // Renaming a temporary onto the link's own path would have put a plain file in place of the
    // link.
    EXPECT_TRUE(fs::is_symlink(dir.path() / "link.bmp"));
    EXPECT_EQ(fileBytes(dir.path() / "real" / "out.bmp"), "new");
    EXPECT_EQ(fs::status(dir.path() / "real" / "out.bmp").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    // An ordinary open of a FIFO for writing blocks until a reader appears, so the writer must
    // find out the file's kind beforehand or this test would hang.
    ASSERT_EQ(::mkfifo(dir.file("pipe.bmp").c_str(), 0600), 0);
    fs::create_directories(dir.path() / "folder.bmp");
    for (const char* name : {"pipe.bmp", "folder.bmp"}) {
        EXPECT_FALSE(writeFileWhole(dir.file(name), "x", &error));
        EXPECT_EQ(error, "can't write " + dir.file(name) + ": it is not a regular file");
    }
    EXPECT_TRUE(fs::is_fifo(dir.path() / "pipe.bmp"));
    EXPECT_FALSE(writeFileWhole("", "x", &error));
    EXPECT_FALSE(writeFileWhole(dir.file("no/such/folder/x.bmp"), "x", &error));
    // rfind from position 0 tests for a prefix; the system's reason after it is left open.
    EXPECT_EQ(error.rfind("can't write " + dir.file("no/such/folder/x.bmp") + ": ", 0), 0u) << error;
}

}  // namespace

namespace {

// Whether a file could be written is found without touching the file
// that is there; a written stream replaces it only when committed.
TEST_F(FileWrite, StreamsReplaceTheFileOnlyWhenCommitted)
{
    std::string path = dir.file("out.tif");
    std::string error;
    ASSERT_TRUE(writeFileWhole(path, "earlier", &error)) << error;
    EXPECT_TRUE(fileCanBeWritten(path, &error)) << error;
    EXPECT_TRUE(fileCanBeWritten(dir.file("new.tif"), &error)) << error;
    // The probe for a new name must not leave an empty file behind.
    EXPECT_FALSE(std::filesystem::exists(dir.file("new.tif")));
    EXPECT_FALSE(fileCanBeWritten(dir.path().string(), &error));
    EXPECT_FALSE(fileCanBeWritten(dir.file("no/such/folder.tif"), &error));

    FileWriteStream* s = fileWriteBegin(path, &error);
    ASSERT_NE(s, nullptr) << error;
    EXPECT_TRUE(fileWriteBytes(s, "0123456789", 10));
    // Overwriting bytes 2 and 3 leaves the position at 4 and the length at 10, so only the seek to
    // the end makes the tell answer 10.
    EXPECT_TRUE(fileWriteSeek(s, 2));
    EXPECT_TRUE(fileWriteBytes(s, "ab", 2));
    EXPECT_TRUE(fileWriteSeekEnd(s));
    EXPECT_EQ(fileWriteTell(s), 10);
    fileWriteAbandon(s);
    EXPECT_EQ(fileBytes(path), "earlier");

    s = fileWriteBegin(path, &error);
    ASSERT_NE(s, nullptr);
    fileWriteBytes(s, "0123456789", 10);
    fileWriteSeek(s, 2);
    fileWriteBytes(s, "ab", 2);
    // The commit comes with the position at 4, not at the end; all ten bytes must still arrive,
    // "01", "ab" and "456789".
    EXPECT_TRUE(fileWriteCommit(s, &error)) << error;
    EXPECT_EQ(fileBytes(path), "01ab456789");
    int files = 0;
    // Each regular file adds 1, so a total of 1 shows that neither the abandoned nor the committed
    // stream left a temporary.
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        files += e.is_regular_file();
    EXPECT_EQ(files, 1);
}

}  // namespace
