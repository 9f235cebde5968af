// The map search against the host's settings, its drawing folder and the
// list file, over files made in the test's own folder.
#include "pipeline/mapsearch.h"

#include <unistd.h>

#include <filesystem>
#include <string>

#include "shell/hostfixture.h"
#include "shell/msgcatalog.h"

namespace fs = std::filesystem;

class MapSearch : public HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        fs::create_directories(dir.path() / "one");
        fs::create_directories(dir.path() / "two");
        fs::create_directories(dir.path() / "drawing");
        fs::create_directories(dir.path() / "listed");
    }
    void TearDown() override
    {
        tvedSetEnv("LMVMAPS", "");
        HostFixture::TearDown();
    }
    std::string make(const std::string& name) { return dir.write(name, std::string("x")); }
    void setDrawingFolder(const std::string& folder)
    {
        tvResbuf v{};
        v.code = TVT_STR;
        std::string text = folder;
        v.value.text = text.data();
        tvhost::forceVar("DRWPREFIX", &v);
    }
    std::string notFound(const char* name)
    {
        std::string format = msgGet(56, 30);
        char text[600];
        std::snprintf(text, sizeof text, format.c_str(), name);
        return text;
    }
    std::string folder(const char* sub) { return (dir.path() / sub).string(); }
};

TEST_F(MapSearch, WithoutTheSettingOnlyTheNameAsGivenCounts)
{
    std::string drawn = make("drawing/wood.png");
    setDrawingFolder(folder("drawing") + "/");
    EXPECT_EQ(mapFindFile("wood.png"), nullptr);
    EXPECT_NE(transcript.find(notFound("wood.png")), std::string::npos) << transcript;
    const char* found = mapFindFile(drawn.c_str());
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(std::string(found), drawn);
}

TEST_F(MapSearch, EmptyOrMissingNamesAreNotLookedFor)
{
    EXPECT_EQ(mapFindFile(nullptr), nullptr);
    EXPECT_EQ(mapFindFile(""), nullptr);
    EXPECT_EQ(transcript, "");
}

TEST_F(MapSearch, FoldersOfTheSettingInOrderWithOrWithoutAnEndingSeparator)
{
    std::string inOne = make("one/a.png");
    make("two/a.png");
    std::string inTwo = make("two/b.png");
    tvedSetEnv("LMVMAPS", (";" + folder("one") + ";;" + folder("two") + "/").c_str());
    const char* a = mapFindFile("a.png");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(std::string(a), inOne);
    const char* b = mapFindFile("b.png");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(std::string(b), inTwo);
    EXPECT_EQ(transcript, "");
}

TEST_F(MapSearch, TheDrawingFolderComesBeforeTheSetting)
{
    make("one/c.png");
    std::string drawn = make("drawing/c.png");
    setDrawingFolder(folder("drawing") + "/");
    tvedSetEnv("LMVMAPS", folder("one").c_str());
    const char* c = mapFindFile("c.png");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(std::string(c), drawn);
}

TEST_F(MapSearch, ANameFoundNowhereIsTriedAgainInLowerCase)
{
    std::string lower = make("two/stone.jpg");
    tvedSetEnv("LMVMAPS", (folder("one") + ";" + folder("two")).c_str());
    const char* found = mapFindFile("StOnE.JPG");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(std::string(found), lower);
    EXPECT_EQ(mapFindFile("marble.jpg"), nullptr);
    EXPECT_NE(transcript.find(notFound("marble.jpg")), std::string::npos) << transcript;
}

TEST_F(MapSearch, TheListFileSkipsCommentsAndTrailingBlanks)
{
    make("one/d.png");
    std::string listed = make("listed/d.png");
    make("listed/e.png");
    dir.write("profile/lmvmaps.pth", "# " + folder("one") + "\r\n" + folder("listed") + "   \r\n");
    tvedSetEnv("LMVMAPS", folder("nothing-here").c_str());
    const char* d = mapFindFile("d.png");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(std::string(d), listed);
}

TEST_F(MapSearch, ARelativeNameInTheWorkingFolderBecomesAbsolute)
{
    make("one/rel.png");
    char old[4096];
    ASSERT_NE(::getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(::chdir(folder("one").c_str()), 0);
    const char* found = mapFindFile("rel.png");
    std::string path = found != nullptr ? found : "";
    char here[4096];
    std::string cwd = ::getcwd(here, sizeof here) != nullptr ? here : "";
    ASSERT_EQ(::chdir(old), 0);
    EXPECT_EQ(path, cwd + "/rel.png");
}

TEST(MapPaths, RelativeAndExisting)
{
    EXPECT_EQ(isRelativePath(nullptr), 0);
    EXPECT_EQ(isRelativePath("/a/b"), 0);
    EXPECT_EQ(isRelativePath("\\a"), 0);
    EXPECT_EQ(isRelativePath("C:maps"), 0);
    EXPECT_EQ(isRelativePath("maps/a.png"), 1);
    EXPECT_EQ(isRelativePath("a"), 1);
    EXPECT_EQ(fileExists(nullptr), 0);
    EXPECT_EQ(fileExists("/"), 1);
    EXPECT_EQ(fileExists("/no/such/file/anywhere"), 0);
}
