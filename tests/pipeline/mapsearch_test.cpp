// The map search against the host's settings, its drawing folder and the
// list file, over files made in the test's own folder.
#include "pipeline/mapsearch.h"

#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "shell/hostfixture.h"
#include "shell/msgcatalog.h"

namespace fs = std::filesystem;

// Runs mapFindFile over one-byte files made in the test's own folder and compares the path it
// returns, and the text it prints, with what was made. The folders searched come from three places
// the tests set in turn: the LMVMAPS setting, the DRWPREFIX drawing folder and the list file
// profile/lmvmaps.pth. Each result is copied into a std::string before the next search. Two plain
// tests at the end of their groups feed the list parser and the path helpers directly, without the
// fixture.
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
        // LMVMAPS is set outside the fixture object, so it is emptied here; otherwise one test's
        // folders would still be searched in the next.
        tvedSetEnv("LMVMAPS", "");
        HostFixture::TearDown();
    }
    std::string make(const std::string& name) { return dir.write(name, std::string("x")); }
    void setDrawingFolder(const std::string& folder)
    {
        // The value is a plain char pointer, so the folder is copied into a writable local string.
        // That string lives until forceVar has returned.
        tvResbuf v{};
        v.code = TVT_STR;
        std::string text = folder;
        v.value.text = text.data();
        tvhost::forceVar("DRWPREFIX", &v);
    }
    // Builds the expected message from the catalogue entry itself, so the tests follow a change of
    // its wording. The entry must take exactly one string argument; the result is cut at 599
    // characters.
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
    // The drawing folder does hold wood.png, yet the bare name must fail: without LMVMAPS that
    // folder is not searched. The full path then succeeds because it needs no search.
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
    // The leading and doubled semicolons make empty entries, which must be passed over. Folder one
    // has no ending separator and folder two has one, yet both results must join with a single
    // slash. a.png lies in both folders, so it shows the order; b.png can only come from the
    // second.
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
    // The mixed-case spelling matches no file on a case-sensitive file system, so only the
    // lower-case retry can return stone.jpg. A name that fails both tries is reported.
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
    // The setting is present but names a folder that was never made, so d.png can only come
    // through the list file. There the blanks before the line end must go, or the path would name
    // a folder that does not exist.
    tvedSetEnv("LMVMAPS", folder("nothing-here").c_str());
    const char* d = mapFindFile("d.png");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(std::string(d), listed);
}

// Folders, names and lines longer than the 127 characters that the
// search's working copies once held are used whole, not cut into another
// path (or, for a list line, into two folders).
TEST_F(MapSearch, LongFoldersNamesAndListLinesAreKeptWhole)
{
    // The 150 letters alone push the folder past 127 characters, however short the test's own path
    // is. The file name is 144 characters long, and both stay within the usual 255 for one path
    // component.
    const std::string deep = "listed/" + std::string(150, 'f');
    fs::create_directories(dir.path() / deep);
    const std::string longName = std::string(140, 'n') + ".png";
    std::string listed = make(deep + "/" + longName);
    // Were the line cut at 127 characters, the search would look in the
    // cut folder and find this one.
    const std::string cut = folder(deep.c_str()).substr(0, 127);
    // Makes sure the cut path really is a different folder; otherwise the decoy file would
    // overwrite the expected one and the test would prove nothing.
    ASSERT_LT(cut.size(), folder(deep.c_str()).size());
    fs::create_directories(cut);
    std::ofstream(cut + "/" + longName) << "x";
    dir.write("profile/lmvmaps.pth", folder(deep.c_str()) + "\n");
    tvedSetEnv("LMVMAPS", folder("nothing-here").c_str());
    std::string upper = longName;
    // Upper case forces the lower-case retry, so the lowered copy of the name must hold all 144
    // characters too.
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const char* found = mapFindFile(upper.c_str());
    ASSERT_NE(found, nullptr) << transcript;
    EXPECT_EQ(std::string(found), listed);
    // A setting past 1024 characters keeps its last folder.
    std::string setting(1100, ';');
    std::string inTwo = make("two/late.png");
    // The 1100 semicolons are all empty entries, so the only real folder starts at offset 1100,
    // beyond the first 1024 characters.
    tvedSetEnv("LMVMAPS", (setting + folder("two")).c_str());
    const char* late = mapFindFile("late.png");
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(std::string(late), inTwo);
}

TEST(MapList, FoldersOfTheListText)
{
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> folders;
    };
    // In the zero byte case the count 9 takes in the literal's own ending zero after its 8
    // characters, so the last line, /c, ends at a zero byte as well. Passing the length is needed
    // because a plain literal would stop at the first zero.
    const Case cases[] = {
        {"empty", "", {}},
        {"one line without a line end", "/maps", {"/maps"}},
        {"line feeds and carriage returns", "/a\r\n/b\n/c\r", {"/a", "/b", "/c"}},
        {"comments and empty lines", "# /skipped\n\n  \n#\n/kept\n", {"/kept"}},
        {"blanks before the carriage return go too", "/a   \r\n", {"/a"}},
        // The carriage return goes before the blanks: one after them stays.
        {"a carriage return after blanks", "/a\r  \n", {"/a\r"}},
        {"a blank inside a folder stays", "/my maps/ \n", {"/my maps/"}},
        {"a comment sign after a blank is a folder", " #x\n", {" #x"}},
        {"a zero byte ends the line", std::string("/a\0/b\n/c", 9), {"/a", "/c"}},
        {"a long line is one folder", "/" + std::string(300, 'x') + "\n/y", {"/" + std::string(300, 'x'), "/y"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mapListFolders(c.text), c.folders);
    }
}

TEST_F(MapSearch, ARelativeNameInTheWorkingFolderBecomesAbsolute)
{
    make("one/rel.png");
    char old[4096];
    ASSERT_NE(::getcwd(old, sizeof old), nullptr);
    // The working folder belongs to the whole process, so it must be put back before the path is
    // checked. Until then nothing may leave the test early.
    ASSERT_EQ(::chdir(folder("one").c_str()), 0);
    const char* found = mapFindFile("rel.png");
    // A null result becomes an empty string, since building a std::string from null is undefined;
    // the comparison below then fails cleanly.
    std::string path = found != nullptr ? found : "";
    char here[4096];
    // Asks the system for the folder instead of using folder("one"), because getcwd gives the path
    // with symbolic links resolved and the two may differ.
    std::string cwd = ::getcwd(here, sizeof here) != nullptr ? here : "";
    ASSERT_EQ(::chdir(old), 0);
    EXPECT_EQ(path, cwd + "/rel.png");
}

TEST(MapPaths, RelativeAndExisting)
{
    EXPECT_EQ(isRelativePath(nullptr), 0);
    EXPECT_EQ(isRelativePath("/a/b"), 0);
    // A leading backslash or a drive letter also counts as not relative, even in C:maps, which has
    // no separator. Null gives 0 as well, so a 0 does not prove that there is an absolute path.
    EXPECT_EQ(isRelativePath("\\a"), 0);
    EXPECT_EQ(isRelativePath("C:maps"), 0);
    EXPECT_EQ(isRelativePath("maps/a.png"), 1);
    EXPECT_EQ(isRelativePath("a"), 1);
    EXPECT_EQ(fileExists(nullptr), 0);
    // A folder counts as existing, so fileExists alone does not tell that a path can be read as a
    // picture.
    EXPECT_EQ(fileExists("/"), 1);
    EXPECT_EQ(fileExists("/no/such/file/anywhere"), 0);
}
