// The module started in this process on a host of our own, as the host
// starts it: its dialog file, catalogue and plant library in the program
// folder, one document open. Tests of the dialog helpers run here, because
// the helpers open the dialogs of the module's own dialog file.
#pragma once

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "shell/recovery.h"
#include "shell/tempdir.h"
#include "tv/kex.h"
#include "tv/tvcore.h"
#include "tv/tved.h"
#include "tv/tvhost.h"
#include "tv/tvut.h"

extern "C" int tvrxEntryPoint(int message, void* packet);

class ModuleFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        namespace fs = std::filesystem;
        fs::path program = dir.path() / "program";
        fs::create_directories(program);
        for (const char* f : {"render.dcl", "render.lli", "base.dcl", "render.xmx"})
            fs::copy_file(fs::path(TAVREL_BIN_DIR) / f, program / f, fs::copy_options::overwrite_existing);
        tvhost::Options options;
        options.programFolder = program.string();
        options.profileFolder = dir.file("profile");
        std::string error;
        ASSERT_TRUE(tvhost::start(options, &error)) << error;
        tvhost::setTranscriptSink([this](std::string_view t) { transcript.append(t); });
        ASSERT_NE(tvhost::newDocument("", &error), 0) << error;
        ASSERT_EQ(tvrxEntryPoint(TVRX_INITIALISE, nullptr), TVRX_RET_OK) << transcript;
        ASSERT_EQ(kex_load_dialog(TAVREL_SOURCE_DIR "/tests/shell/fixtures/helpers.dcl", &testDialogs), TV_NORMAL)
            << transcript;
        tvhost::endLine();
        transcript.clear();
    }
    void TearDown() override
    {
        tvrxEntryPoint(TVRX_UNLOAD, nullptr);
        tvhost::stop();
    }

    template <class F> bool runProtected(F&& work) { return runAtRecoveryPoint(std::forward<F>(work)); }

    // The reasons the host found to fail the line (steps left, expectations
    // not met); empty when the dialogs went as queued.
    static std::string lineFailures()
    {
        std::string all;
        for (const std::string& why : tvhost::endLine())
            all += why + "\n";
        return all;
    }
    static tvhost::DialogStep step(tvhost::DialogStep::Kind kind, const std::string& key = "",
                                   const std::string& value = "")
    {
        tvhost::DialogStep s;
        s.kind = kind;
        s.key = key;
        s.value = value;
        return s;
    }
    static tvhost::DialogStep done(int status)
    {
        tvhost::DialogStep s;
        s.kind = tvhost::DialogStep::Done;
        s.x = status;
        return s;
    }
    // The state of a tile when the last dialog of that name ended.
    static tvhost::TileState tile(const std::string& dialog, const std::string& key, int* status = nullptr)
    {
        int s = 0;
        std::vector<tvhost::TileState> tiles;
        EXPECT_TRUE(tvhost::lastDialog(dialog, &s, &tiles)) << dialog;
        if (status != nullptr)
            *status = s;
        for (const tvhost::TileState& t : tiles)
            if (t.key == key)
                return t;
        ADD_FAILURE() << dialog << " has no tile " << key;
        return {};
    }
    bool has(const std::string& piece) const { return transcript.find(piece) != std::string::npos; }

    TempDir dir;
    std::string transcript;
    int testDialogs = 0;
};
