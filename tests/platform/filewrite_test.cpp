// What the host writes: a failed write, sync or close leaves the earlier
// file byte for byte and no temporary behind, a link is written through
// to its target, a special file is refused; the registry's own file is
// read and written within its bounds, and what it could not write is
// reported when the host ends.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "files.h"
#include "hostfixture.h"
#include "tv/tvdb.h"
#include "tv/tved.h"
#include "tv/tvut.h"
#include "w32/windows.h"

namespace {

namespace fs = std::filesystem;

// Forces write failures, odd paths and outsized input on the host, then compares what is on disk
// before and after. The drawing tests make a document, add points so that successive saves differ,
// and save below the test's own root. The registry tests change keys through the environment or
// registry calls, then stop the host and start it again to see what was kept. Failures are armed
// through a free function rather than on the test object, so TearDown disarms each step before the
// base class stops the host.
class FileWriteTest : public HostTest {
protected:
    void TearDown() override
    {
        // A count of 0 disarms a step. A test that ends early could leave one armed, and it would
        // then strike the registry write at the stop below or reach the next test.
        for (tvhost::WriteStep step : {tvhost::WriteStep::Write, tvhost::WriteStep::Sync, tvhost::WriteStep::Close})
            tvhost::failFileWriteStep(step, 0);
        HostTest::TearDown();
    }

    // The assertion leaves just this helper, so a caller goes on after a failed insert. Different
    // values of x make drawings whose files differ.
    void addPoint(double x)
    {
        const double p[3] = {x, 0, 0};
        tvResbuf* point = tvutBuildList(TVT_DXF0, "POINT", 10, p, 0);
        ASSERT_EQ(tvdbEntMake(point), TV_NORMAL);
        tvutRelRb(point);
    }
};

TEST_F(FileWriteTest, AFailedStepLeavesTheEarlierDrawingWholeAndNoTemporary)
{
    struct Case {
        tvhost::WriteStep step;
        const char* why;
    } cases[] = {
        {tvhost::WriteStep::Write, "No space left on device"},
        {tvhost::WriteStep::Sync, "No space left on device"},
        {tvhost::WriteStep::Close, "Input/output error"},
    };
    fs::create_directories(root / "saves");
    std::string path = (root / "saves" / "d.tvds").string();
    ASSERT_NE(tvhost::newDocument("", nullptr), 0);
    addPoint(1);
    std::string error;
    ASSERT_TRUE(tvhost::saveDrawing(path, &error)) << error;
    const std::string earlier = fileBytes(path);
    // The drawing in memory now differs from the file, so a save that got through in spite of the
    // forced failure would change the bytes.
    addPoint(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // The count of 1 fails a single save, so each case has to arm its step afresh.
        tvhost::failFileWriteStep(c.step, 1);
        EXPECT_FALSE(tvhost::saveDrawing(path, &error));
        EXPECT_EQ(error, "can't write " + path + ": " + c.why);
        EXPECT_EQ(fileBytes(path), earlier);
        EXPECT_EQ(namesIn(root / "saves"), std::vector<std::string>{"d.tvds"});
    }
    // The seam is spent: the next save goes through.
    ASSERT_TRUE(tvhost::saveDrawing(path, &error)) << error;
    EXPECT_NE(fileBytes(path), earlier);
    EXPECT_EQ(namesIn(root / "saves"), std::vector<std::string>{"d.tvds"});
}

TEST_F(FileWriteTest, LinksAreWrittenThroughAndSpecialFilesRefused)
{
    ASSERT_NE(tvhost::newDocument("", nullptr), 0);
    addPoint(3);
    fs::create_directories(root / "real");
    std::ofstream(root / "real" / "target.tvds") << "old";
    ::chmod((root / "real" / "target.tvds").c_str(), 0640);
    // A relative link is resolved from the link's own folder, here the root, and not from the
    // working directory.
    fs::create_symlink("real/target.tvds", root / "link.tvds");
    std::string error;
    ASSERT_TRUE(tvhost::saveDrawing((root / "link.tvds").string(), &error)) << error;
    // Renaming a finished temporary onto the link's path would turn the link into a plain file;
    // this check catches that.
    EXPECT_TRUE(fs::is_symlink(root / "link.tvds"));
    // Searching backwards from position 0 can match just at the start, so this tests the prefix;
    // the text \"old\" would give npos.
    EXPECT_EQ(fileBytes(root / "real" / "target.tvds").rfind("(tvdrawing 1", 0), 0u);
    // Mode 0640 has to survive the save: read and write for the owner, read for the group, nothing
    // for others.
    EXPECT_EQ(fs::status(root / "real" / "target.tvds").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(namesIn(root / "real"), std::vector<std::string>{"target.tvds"});
    // A link to a file not there yet makes the file.
    fs::create_symlink("real/new.tvds", root / "ahead.tvds");
    ASSERT_TRUE(tvhost::saveDrawing((root / "ahead.tvds").string(), &error)) << error;
    EXPECT_TRUE(fs::is_regular_file(root / "real" / "new.tvds"));

    // A plain open of a pipe for writing waits until a reader comes, so a save that tried it would
    // hang the test.
    ASSERT_EQ(::mkfifo((root / "pipe.tvds").c_str(), 0600), 0);
    fs::create_directories(root / "folder.tvds");
    fs::create_symlink("pipe.tvds", root / "to-pipe.tvds");
    // The last name is a link to the pipe: the type that counts is the target's, yet the message
    // gives the path as the caller wrote it.
    for (const char* name : {"pipe.tvds", "folder.tvds", "to-pipe.tvds"}) {
        SCOPED_TRACE(name);
        std::string path = (root / name).string();
        EXPECT_FALSE(tvhost::saveDrawing(path, &error));
        EXPECT_EQ(error, "can't write " + path + ": it is not a regular file");
    }
    EXPECT_TRUE(fs::is_fifo(root / "pipe.tvds"));
    EXPECT_TRUE(fs::is_directory(root / "folder.tvds"));
}

TEST_F(FileWriteTest, RegistryChangesThatCannotBeWrittenAreReportedAtTheEnd)
{
    ASSERT_EQ(tvedSetEnv("Kept", "1"), TV_NORMAL);
    // Read while the host still runs: a change to the environment reaches the file without waiting
    // for the stop.
    const std::string earlier = fileBytes(root / "profile" / "registry.txt");
    ASSERT_NE(earlier.find("\"Kept\"=\"1\""), std::string::npos);
    tvhost::failFileWriteStep(tvhost::WriteStep::Write, 1);
    ASSERT_EQ(tvedSetEnv("Key", "V"), TV_NORMAL);  // the write at the key's close fails
    EXPECT_EQ(fileBytes(root / "profile" / "registry.txt"), earlier);
    // The armed Write failure was used up above, so the last attempt, made at the stop, needs a
    // failure of its own. That one's text is what the report carries.
    tvhost::failFileWriteStep(tvhost::WriteStep::Close, 1);
    EXPECT_FALSE(tvhost::stop());
    std::string path = (root / "profile" / "registry.txt").string();
    EXPECT_NE(transcript.find("; error: the registry's changes are lost: can't write " + path + ": Input/output error"),
              std::string::npos)
        << transcript;
    EXPECT_EQ(fileBytes(path), earlier);
    // The profile also holds a folder named temp; a third name here would be a temporary left
    // behind.
    EXPECT_EQ(namesIn(root / "profile"), (std::vector<std::string>{"registry.txt", "temp"}));

    // A registry file that is there and can't be read is not replaced.
    fs::remove(path);
    // A folder in the file's place exists but cannot be read as a file, and the host still starts,
    // with a warning.
    fs::create_directories(path);
    startHost();
    EXPECT_NE(transcript.find("; warning: registry file " + path), std::string::npos) << transcript;
    ASSERT_EQ(tvedSetEnv("Key", "V"), TV_NORMAL);
    EXPECT_FALSE(tvhost::stop());
    EXPECT_NE(transcript.find("was not read, so it is not replaced"), std::string::npos) << transcript;
    EXPECT_TRUE(fs::is_directory(path));
    // Leaves a running host for TearDown to stop.
    startHost();
}

TEST_F(FileWriteTest, RegistryKeysNestWithinTheirBoundAndAreWrittenWithoutRecursion)
{
    // The file is read at the start and may be written at the stop, so the host must be down while
    // the test puts its own text there.
    tvhost::stop();
    std::string deep = "[HKEY_CURRENT_USER";
    for (int i = 0; i < 50000; ++i)
        deep += "\\k";
    write("profile/registry.txt", deep + "]\n\"v\"=\"lost\"\n[HKEY_CURRENT_USER\\Near]\n\"v\"=\"kept\"\n");
    startHost();
    EXPECT_NE(transcript.find("line 1: a key nested deeper than 512 levels"), std::string::npos) << transcript;
    // The value after the refused key has no key to belong to, so it is reported and dropped, and
    // reading goes on to the next key.
    EXPECT_NE(transcript.find("line 2: not a value"), std::string::npos) << transcript;
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Near", 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);

    // A key 512 levels down is made, written and read back; one more level
    // is refused.
    std::string path = "k";
    // The path already holds one level, so 511 more make 512, counted below HKEY_CURRENT_USER.
    for (int i = 1; i < 512; ++i)
        path += "\\k";
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // Four bytes: the three letters and the terminating zero.
    ASSERT_EQ(RegSetValueExA(key, "bottom", 0, REG_SZ, reinterpret_cast<const BYTE*>("yes"), 4), ERROR_SUCCESS);
    HKEY deeper = nullptr;
    // The new key is named relative to an open one, yet it is refused as level 513: depth counts
    // from the root, not from the handle.
    EXPECT_EQ(RegCreateKeyExA(key, "one", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &deeper, nullptr),
              static_cast<LONG>(ERROR_INVALID_PARAMETER));
    RegCloseKey(key);
    ASSERT_TRUE(tvhost::stop());
    startHost();
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
    char value[8] = {};
    DWORD size = sizeof value;
    EXPECT_EQ(RegQueryValueExA(key, "bottom", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size), ERROR_SUCCESS);
    EXPECT_STREQ(value, "yes");
    RegCloseKey(key);
}

// 600,000 values of one key: a search of the values read so far for each
// line would make this hundreds of billions of comparisons.
TEST_F(FileWriteTest, ALargeRegistryIsReadInOneLookUpPerLine)
{
    tvhost::stop();
    constexpr int count = 600000;
    std::string text = "[HKEY_CURRENT_USER\\Many]\n";
    text.reserve(static_cast<size_t>(count) * 20);
    for (int i = 0; i < count; ++i)
        text += "\"v" + std::to_string(i) + "\"=dword:" + (i % 2 ? "00000001" : "00000000") + "\n";
    text += "\"V7\"=dword:00000007\n";  // names compare without regard to case
    write("profile/registry.txt", text);
    startHost();
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Many", 0, KEY_READ, &key), ERROR_SUCCESS);
    for (int i : {0, 7, 299999, count - 1}) {
        BYTE data[4] = {};
        DWORD size = sizeof data;
        ASSERT_EQ(RegQueryValueExA(key, ("v" + std::to_string(i)).c_str(), nullptr, nullptr, data, &size),
                  ERROR_SUCCESS);
        // A dword is stored low byte first, so data[0] holds the small values used here. Odd
        // numbers give 1 and even ones 0, but the later \"V7\" line replaced v7's 1 with 7.
        EXPECT_EQ(data[0], i == 7 ? 7 : i % 2) << i;
    }
    char name[16];
    DWORD nameSize = sizeof name;
    // The last index still names v599999, so the second spelling of v7 added no entry of its own.
    ASSERT_EQ(RegEnumValueA(key, count - 1, name, &nameSize, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_STREQ(name, ("v" + std::to_string(count - 1)).c_str());
    // The call before replaced the size with the length of the name it found, so the capacity is
    // set again.
    nameSize = sizeof name;
    EXPECT_EQ(RegEnumValueA(key, count, name, &nameSize, nullptr, nullptr, nullptr, nullptr),
              static_cast<LONG>(ERROR_NO_MORE_ITEMS));
    RegCloseKey(key);
}

}  // namespace
