// Loading modules through the entry protocol: the paths that fail, what a
// refused start-up leaves behind, services and their symbols, the trusted
// folders of a bare module name, and the order of unloading.
#include <dlfcn.h>

#include <filesystem>

#include "hostfixture.h"
#include "tv/tved.h"
#include "tv/tvrx.h"
#include "tv/tvut.h"
#include "w32/windows.h"

namespace {

using Log = std::vector<std::string>;

const Log& logOf(const char* module)
{
    auto get = reinterpret_cast<const Log* (*)()>(tvhost::moduleSymbol(module, "testmodLog"));
    EXPECT_NE(get, nullptr);
    static const Log none;
    return get ? *get() : none;
}

class ModuleTest : public HostTest {};

TEST_F(ModuleTest, FailurePathsNameTheirReason)
{
    std::string notModule = write("plain.tvx", "not an object file");
    struct Case {
        std::string path;
        const char* reason;
    } cases[] = {
        {testModule("missing.tvx"), "can't find the module"},
        {notModule, "can't load"},
        {testModule("testmod_noentry.tvx"), "is not a module of this host"},
        {testModule("testmod_version.tvx"), "built for interface version 99, this host has 1"},
        {testModule("testmod_refuse.tvx"), "refused to start"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(tvhost::loadModule(c.path, &error)) << c.path;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.path << ": " << error;
    }
    EXPECT_TRUE(tvhost::loadedModules().empty());
}

TEST_F(ModuleTest, RefusedStartUpLeavesNothingBehind)
{
    ASSERT_NE(tvhost::newDocument("", nullptr), 0);
    std::string error;
    EXPECT_FALSE(tvhost::loadModule(testModule("testmod_refuse.tvx"), &error));
    EXPECT_NE(transcript.find("testmod_refuse.tvx left the service REFUSED_SERVICES behind"), std::string::npos)
        << transcript;
    EXPECT_NE(transcript.find("left the command group TESTMOD_GROUP behind"), std::string::npos);
    EXPECT_NE(transcript.find("left 1 document reactor behind"), std::string::npos);
    EXPECT_FALSE(tvrxServiceDictionary()->has("REFUSED_SERVICES"));
    auto* stack = static_cast<TvEdCommandStack*>(tvrxSysRegistry()->at("TVRL_REGISTERED_COMMANDS"));
    EXPECT_FALSE(stack->lookupCommand("TESTCMD"));
    // The dropped reactor is not told of later documents (it would crash).
    EXPECT_NE(tvhost::newDocument("", nullptr), 0);
}

TEST_F(ModuleTest, ServiceLeadsToTheSymbolsOfItsModule)
{
    ASSERT_NE(tvhost::newDocument("", nullptr), 0);
    std::string error;
    ASSERT_TRUE(tvhost::loadModule(testModule("testmod.tvx"), &error)) << error;
    ASSERT_TRUE(tvrxServiceDictionary()->has("TEST_SERVICES"));
    auto symbol = reinterpret_cast<int (*)()>(tvrxGetServiceSymbolAddr("TEST_SERVICES", "testSymbol"));
    ASSERT_NE(symbol, nullptr);
    EXPECT_EQ(symbol(), 42);
    EXPECT_EQ(tvrxGetServiceSymbolAddr("TEST_SERVICES", "noSuchSymbol"), nullptr);
    EXPECT_EQ(tvrxGetServiceSymbolAddr("NO_SERVICES", "testSymbol"), nullptr);
    // A second service of the same name is refused.
    EXPECT_EQ(tvrxRegisterService("TEST_SERVICES"), nullptr);
    // The module's file and handle.
    HMODULE handle = GetModuleHandleA("testmod.tvx");
    ASSERT_NE(handle, nullptr);
    char path[4096];
    ASSERT_GT(GetModuleFileNameA(handle, path, sizeof path), 0u);
    EXPECT_EQ(std::filesystem::path(path).filename(), "testmod.tvx");
    char tiny[5];
    EXPECT_EQ(GetModuleFileNameA(handle, tiny, sizeof tiny), 4u);
    EXPECT_EQ(std::string(tiny).size(), 4u);
}

TEST_F(ModuleTest, HostProgramExportsCanBeHidden)
{
    EXPECT_NE(GetProcAddress(GetModuleHandleA(nullptr), "tvedDefunEx"), nullptr);
    tvhost::hideHostSymbol("tvedDefunEx", true);
    EXPECT_EQ(GetProcAddress(GetModuleHandleA(nullptr), "tvedDefunEx"), nullptr);
    tvhost::hideHostSymbol("tvedDefunEx", false);
    EXPECT_NE(GetProcAddress(GetModuleHandleA(nullptr), "tvedDefunEx"), nullptr);
}

TEST_F(ModuleTest, BareNameLoadsOnlyFromTrustedFolders)
{
    // A module file beside the drawing, on the search path and in the
    // profile folder is never loaded by its bare name.
    std::filesystem::path planted = root / "drawings" / "testmod_copy.tvx";
    std::filesystem::create_directories(planted.parent_path());
    std::filesystem::copy_file(testModule("testmod.tvx"), planted);
    std::string drawing = write("drawings/house.tvds", "(tvdrawing 1)\n");
    tvhost::stop();
    startHost({(root / "drawings").string()});
    ASSERT_NE(tvhost::newDocument(drawing, nullptr), 0);
    char found[4096];
    ASSERT_EQ(tvedFindFile("testmod_copy.tvx", found, sizeof found), TV_NORMAL);  // the file search sees it
    EXPECT_FALSE(tvrxLoadModule("testmod_copy.tvx", false, false));
    // Beside a loaded module it is trusted.
    std::filesystem::copy_file(testModule("testmod.tvx"), root / "trusted.tvx");
    ASSERT_TRUE(tvhost::loadModule((root / "trusted.tvx").string(), nullptr));
    std::filesystem::copy_file(testModule("testmod.tvx"), root / "testmod_beside.tvx");
    EXPECT_TRUE(tvrxLoadModule("testmod_beside.tvx", false, false));
    EXPECT_EQ(tvhost::loadedModules(), (std::vector<std::string>{"trusted.tvx", "testmod_beside.tvx"}));
}

TEST_F(ModuleTest, BlockedModuleIsNotLoaded)
{
    tvhost::blockModule("testmod.tvx", true);
    std::string error;
    EXPECT_FALSE(tvhost::loadModule(testModule("testmod.tvx"), &error));
    EXPECT_NE(error.find("not loaded in this session"), std::string::npos);
    tvhost::blockModule("testmod.tvx", false);
    EXPECT_TRUE(tvhost::loadModule(testModule("testmod.tvx"), &error)) << error;
}

TEST_F(ModuleTest, StopUnloadsDrawingsThenModulesInReverseOrder)
{
    ASSERT_NE(tvhost::newDocument("", nullptr), 0);
    ASSERT_TRUE(tvhost::loadModule(testModule("testmod.tvx"), nullptr));
    ASSERT_TRUE(tvhost::loadModule(testModule("testmod_second.tvx"), nullptr));
    EXPECT_EQ(tvhost::loadedModules(), (std::vector<std::string>{"testmod.tvx", "testmod_second.tvx"}));
    tvhost::setTrace("module", true);
    transcript.clear();
    // The logs live in the modules; keep copies of what they hold at the end.
    const Log& first = logOf("testmod.tvx");
    const Log& second = logOf("testmod_second.tvx");
    Log firstSeen, secondSeen;
    tvhost::setTranscriptSink([&](std::string_view text) {
        transcript += text;
        // Each log is read just before its module leaves.
        if (text.find("testmod_second.tvx unloads") != std::string_view::npos)
            secondSeen = second;
        else if (text.find("testmod.tvx unloads") != std::string_view::npos)
            firstSeen = first;
    });
    tvhost::stop();
    tvhost::setTrace("module", false);
    EXPECT_EQ(transcript, "[host] module testmod_second.tvx unloads\n[host] module testmod.tvx unloads\n");
    // Each had its drawing unloaded before any module left.
    ASSERT_FALSE(firstSeen.empty());
    ASSERT_FALSE(secondSeen.empty());
    EXPECT_EQ(firstSeen.back(), "message 4");
    EXPECT_EQ(secondSeen.back(), "message 4");
    startHost();
}

}  // namespace
