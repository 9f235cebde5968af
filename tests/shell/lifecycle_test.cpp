// Start-up and unload run in this process against the host: a start-up that
// aborts leaves no service, reactor, dialog file or open catalogue behind.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "hostfixture.h"
#include "shell/docstate.h"
#include "shell/lifecycle.h"
#include "tv/tvrx.h"
#include "w32/afxwin.h"
#include "w32/windows.h"

extern "C" int tvrxEntryPoint(int message, void* packet);

namespace {

class Lifecycle : public ::testing::Test {
protected:
    // A program folder with the module's resources, the catalogue compiled
    // from the shipped source less the lines that the test drops.
    void prepare(const std::string& dropLine)
    {
        namespace fs = std::filesystem;
        fs::create_directories(program());
        for (const char* f : {"render.dcl", "render.lli", "base.dcl"})
            fs::copy_file(fs::path(TAVREL_BIN_DIR) / f, program() / f, fs::copy_options::overwrite_existing);
        std::ifstream in(std::string(TAVREL_SOURCE_DIR) + "/resources/render.msg");
        std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!dropLine.empty()) {
            std::size_t at = source.find("\n" + dropLine);
            ASSERT_NE(at, std::string::npos);
            source.erase(at + 1, source.find('\n', at + 1) - at);
        }
        std::string msg = dir.write("render.msg", source);
        ASSERT_EQ(
            std::system((std::string(XMXC_PATH) + " -o " + (program() / "render.xmx").string() + " " + msg).c_str()),
            0);

        tvhost::Options options;
        options.programFolder = program().string();
        options.profileFolder = dir.file("profile");
        std::string error;
        ASSERT_TRUE(tvhost::start(options, &error)) << error;
        tvhost::setTranscriptSink([this](std::string_view t) { transcript.append(t); });
        ASSERT_NE(tvhost::newDocument("", &error), 0) << error;
    }
    void TearDown() override { tvhost::stop(); }
    std::filesystem::path program() const { return dir.path() / "program"; }

    static bool serviceThere() { return tvrxServiceDictionary()->has("RENDER_SERVICES"); }

    TempDir dir;
    std::string transcript;
};

TEST_F(Lifecycle, StartsAndUnloads)
{
    prepare("");
    ASSERT_EQ(tvrxEntryPoint(1, nullptr), 0) << transcript;
    EXPECT_TRUE(serviceThere());
    EXPECT_TRUE(msgCatalogIsOpen());
    EXPECT_NE(docStateManager(), nullptr);
    EXPECT_EQ(tvrxEntryPoint(6, nullptr), 0);  // an unknown message does nothing
    EXPECT_EQ(tvrxEntryPoint(0, nullptr), 0);
    ASSERT_EQ(tvrxEntryPoint(2, nullptr), 0);
    EXPECT_FALSE(serviceThere());
    EXPECT_FALSE(msgCatalogIsOpen());
    EXPECT_EQ(docStateManager(), nullptr);
}

// The local names are read while the registry is written, after the render
// service is registered: a catalogue without one aborts late in start-up.
TEST_F(Lifecycle, AbortedStartUpUndoesItsSteps)
{
    prepare("33 resident \"c:replay\"");
    HINSTANCE resources = AfxGetModuleState()->m_hCurrentResourceHandle;
    EXPECT_EQ(tvrxEntryPoint(1, nullptr), 3);
    // The demand-load entries were not begun: no key written, the class
    // library's resource handle as it was.
    EXPECT_EQ(AfxGetModuleState()->m_hCurrentResourceHandle, resources);
    std::string app = std::string(tvrxProductKey()) + "\\CorvaneApps\\TvrlRender";
    HKEY key = nullptr;
    EXPECT_NE(RegOpenKeyExA(HKEY_LOCAL_MACHINE, (app + "\\Commands").c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_FALSE(serviceThere());
    EXPECT_FALSE(msgCatalogIsOpen());
    EXPECT_EQ(docStateManager(), nullptr);
    // The host can start the module afresh.
    tvhost::stop();
    prepare("");
    EXPECT_EQ(tvrxEntryPoint(1, nullptr), 0) << transcript;
    EXPECT_TRUE(serviceThere());
    EXPECT_EQ(tvrxEntryPoint(2, nullptr), 0);
}

// A per-drawing set-up that cannot finish (here the output request record
// cannot be allocated) refuses the drawing with 83/4; the next load sets
// it up.
TEST_F(Lifecycle, FailedDrawingSetUpRefusesTheDrawing)
{
    prepare("");
    ASSERT_EQ(tvrxEntryPoint(TVRX_INITIALISE, nullptr), 0) << transcript;
    transcript.clear();
    tvhost::failAllocationsAfter(0);
    int refused = tvrxEntryPoint(TVRX_DRAWING_LOADED, nullptr);
    tvhost::failAllocationsAfter(-1);
    EXPECT_EQ(refused, 3);
    EXPECT_NE(transcript.find("RX4_RENDER: the render data of this drawing cannot be set up."), std::string::npos)
        << transcript;
    EXPECT_EQ(tvrxEntryPoint(TVRX_DRAWING_LOADED, nullptr), 0) << transcript;
    EXPECT_EQ(tvrxEntryPoint(TVRX_UNLOAD, nullptr), 0);
}

TEST_F(Lifecycle, MissingPlantLibraryAbortsAfterTheCatalogue)
{
    prepare("");
    std::filesystem::remove(program() / "render.lli");
    EXPECT_EQ(tvrxEntryPoint(1, nullptr), 3);
    EXPECT_NE(transcript.find("Plant library render.lli cannot be found."), std::string::npos) << transcript;
    EXPECT_FALSE(msgCatalogIsOpen());
    EXPECT_EQ(docStateManager(), nullptr);
}

}  // namespace
