// The statistics log, timer and time stamp.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "kit/core/system/memory.h"
#include "kit/core/system/stats.h"
#include "kit/core/system/version.h"
#include "kit/tables/table.h"

namespace {

std::string slurp(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Writes two lines to a scratch log, one with a label and one without, and matches the whole file
// against a single expression, so stray text before, between or after them fails the test.
TEST(KitStats, LinesCarryTheTimeAndTheAllocatorCounts)
{
    char name[] = "/tmp/tvkit-stats-XXXXXX";
    int fd = ::mkstemp(name);
    ASSERT_GE(fd, 0);
    ::close(fd);
    openStatsLog(name);
    EXPECT_TRUE(statsLogOpen());
    void* block = getBytes(1000);
    printStats("Start");
    printStats(nullptr);
    // Both counts are read while the block is still held, so they can equal what the labelled line
    // logged; after freeBytes the current count would be lower.
    long inUse = static_cast<long>(vlBytesInUse());
    long peak = static_cast<long>(vlBytesPeak());
    freeBytes(block);
    closeStatsLog();
    EXPECT_FALSE(statsLogOpen());
    printStats("not written");

    char expected[128];
    std::snprintf(expected, sizeof expected, " secs: %8ld curr, %8ld high,  Start\n", inUse, peak);
    std::string text = slurp(name);
    // The expected text goes in as a literal: the replacement puts a backslash before each dot or
    // comma it finds. The times can't be predicted, so just their form is matched. The unlabelled
    // line ends right after "high", without the comma.
    std::regex line("^ *[0-9]+\\.[0-9]{2}" + std::regex_replace(std::string(expected), std::regex("[.,]"), "\\$&") +
                    " *[0-9]+\\.[0-9]{2} secs: +[0-9]+ curr, +[0-9]+ high\n$");
    EXPECT_TRUE(std::regex_match(text, line)) << text;
    EXPECT_EQ(text.find("not written"), std::string::npos);
    ::unlink(name);
}

TEST(KitStats, TimerCountsFromTheLogsOpening)
{
    openStatsLog(nullptr);  // a null path switches the log off and resets the timer
    EXPECT_FALSE(statsLogOpen());
    int64_t t0 = timerNow();
    EXPECT_GE(t0, 0);
    busyWait(2);
    EXPECT_GE(timerNow(), t0 + 2);
    std::string e = elapsedText();
    // Seven characters with the point third from the end leave two decimals, as in "   0.02".
    EXPECT_EQ(e.size(), 7u);
    EXPECT_EQ(e[e.size() - 3], '.');
}

TEST(KitStats, TimeStampStartsAtTheMonth)
{
    std::string s = timeStamp();
    // The day's first character may be a blank, as in "Jan  1".
    EXPECT_TRUE(
        std::regex_match(s, std::regex("[A-Z][a-z]{2} [ 1-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9] [0-9]{4}\n")))
        << s;
    EXPECT_EQ(s.size(), 21u);  // the 24-character text less the weekday and its blank, with the newline
}

TEST(KitVersion, SystemModuleIsTwoEightOne)
{
    ModuleVersionRecord v;
    // Filling the record first shows that the zeros found below were written by the call.
    std::memset(&v, 'x', sizeof v);
    EXPECT_EQ(vlSystemVer(&v), 0);
    EXPECT_EQ(v.major, 2);
    EXPECT_EQ(v.minor, 8);
    EXPECT_EQ(v.patch, 1);
    EXPECT_EQ(v.date[0], 0);
    EXPECT_EQ(v.text[0], 0);
}

}  // namespace
