// A host of our own for the shell's tests: started with a fresh profile,
// one open document, its transcript captured, and the shipped message
// catalogue open. Code that can end a call runs inside runProtected, the
// recovery point of a host call.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "shell/msgcatalog.h"
#include "shell/recovery.h"
#include "shell/report.h"
#include "shell/strings.h"
#include "shell/tempdir.h"
#include "tv/tvcore.h"
#include "tv/tved.h"
#include "tv/tvhost.h"
#include "tv/tvut.h"

class HostFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        tvhost::Options options;
        options.profileFolder = dir.file("profile");
        options.programFolder = TAVREL_BIN_DIR;
        std::string error;
        ASSERT_TRUE(tvhost::start(options, &error)) << error;
        tvhost::setTranscriptSink([this](std::string_view text) { transcript.append(text); });
        document = tvhost::newDocument("", &error);
        ASSERT_NE(document, 0) << error;
        ASSERT_EQ(xmfOpenCatalog(TAVREL_BIN_DIR "/render.xmx", catalogErrorAbort), 0);
        // The module's once-per-life state starts afresh for every test, as
        // it does at each load of the module.
        internalErrorReset();
        codePageClassReset();
        transcript.clear();
    }
    void TearDown() override
    {
        msgCatalogClose();
        tvhost::stop();
    }

    // True when the work finished, false when it ended the call.
    template <class F> bool runProtected(F&& work) { return runAtRecoveryPoint(std::forward<F>(work)); }

    static void setShort(const char* name, int value)
    {
        tvResbuf v{};
        v.code = TVT_SHORT;
        v.value.i16 = static_cast<std::int16_t>(value);
        tvhost::forceVar(name, &v);
    }
    static int getShort(const char* name)
    {
        tvResbuf v{};
        if (tvedGetVar(name, &v) != TV_NORMAL || v.code != TVT_SHORT)
            return -9999;
        return v.value.i16;
    }

    TempDir dir;
    std::string transcript;
    int document = 0;
};
