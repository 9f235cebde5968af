// A started host for each test, with its transcript captured and its
// profile in a fresh folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tv/tvhost.h"

// Gives each test a running host on a scratch folder named after the process and the test, so
// tests run side by side do not share files. SetUp installs the transcript sink before the start,
// so messages from the start are captured too. A test may stop the host and call startHost again,
// which takes up the same profile.
class HostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root =
            std::filesystem::temp_directory_path() / ("tvhost-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was cut short may have left a folder under the same name.
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        tvhost::setTranscriptSink([this](std::string_view text) { transcript += text; });
        startHost();
    }

    void TearDown() override
    {
        tvhost::stop();
        // The sink refers to this object, so it goes after the stop, whose messages tests may
        // want, and before the object is destroyed.
        tvhost::setTranscriptSink(nullptr);
        tvhost::blockModule("tvLsObj.tvx", false);
        std::filesystem::remove_all(root);
    }

    void startHost(std::vector<std::string> searchPath = {})
    {
        tvhost::Options options;
        options.profileFolder = (root / "profile").string();
        options.programFolder = bin();
        options.searchPath = std::move(searchPath);
        std::string error;
        ASSERT_TRUE(tvhost::start(options, &error)) << error;
    }

    // The folder of the built programs and modules.
    static std::string bin()
    {
        const char* folder = std::getenv("TAVREL_BIN");
        return folder ? folder : ".";
    }
    static std::string testModule(const char* name) { return std::string(TEST_MODULE_DIR) + "/" + name; }

    std::string write(const std::string& relative, const std::string& text)
    {
        std::filesystem::path path = root / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << text;
        return path.string();
    }

    std::filesystem::path root;
    std::string transcript;
};
