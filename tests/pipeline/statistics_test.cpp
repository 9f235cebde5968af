// Render statistics: the report form of a line, the order of the list by
// sort key, the settings lines of each renderer, and the appended report.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "drawingdata/settings.h"
#include "files.h"
#include "output/outputfixture.h"

namespace {

// Checks the lines of render statistics from the moment they are added to a list until they are
// written to a report file. The tests add lines to the list behind statisticsList(), as times, as
// texts or through statsFormat() from the drawing's settings, and read them back by walking the
// links, formatting a single line or reading the file. Expected words are looked up in the message
// catalogue, so it must be open while they are built. The list, the settings and the render's
// start time are shared state, so the order of calls within a test matters.
class Statistics : public OutputFixture {
protected:
    // Overwrites the seconds of a freshly started line, so that a duration of days can be
    // formatted without waiting for it.
    StatisticsEntry* duration(const char* label, double seconds)
    {
        StatisticsEntry* e = statStart(statisticsList(), label, statKeyPhase);
        e->seconds = seconds;
        return e;
    }
    // The labels and texts of the lines of a key, in list order.
    std::vector<std::pair<std::string, std::string>> linesOf(int key)
    {
        std::vector<std::pair<std::string, std::string>> lines;
        // Separator lines have an empty label and are skipped. A line that is not a text gives an
        // empty string, so its kind shows up as a mismatch.
        for (const StatisticsEntry* e = *statisticsList(); e != nullptr; e = e->next)
            if (e->key == key && e->label[0] != '\0')
                lines.emplace_back(e->label, e->kind == statText ? e->text : "");
        return lines;
    }
    static std::pair<std::string, std::string> line(int label, const std::string& text)
    {
        return {msgGet(86, label), text};
    }
    static std::string word(int number) { return msgGet(86, number); }
    static std::string padded(const char* label)
    {
        char out[64];
        // Fills the label with blanks to 25 columns: "Total" gets 20 of them. A longer label is
        // not cut to the column.
        std::snprintf(out, sizeof out, "%-25s", label);
        return out;
    }
};

TEST_F(Statistics, DurationsInTheReportForm)
{
    struct Case {
        double seconds;
        std::string text;
    };
    // From an hour up, minutes and seconds are written as numbers without leading zeros: 3725 is
    // 3600 + 2 * 60 + 5, hence 2:5, and 7200 still shows 0:0. Below an hour they get words, with
    // one form for 1 and another for other counts, and zero minutes are left out. Fractions are
    // dropped, so 0.9 gives 0. 180122 is 2 days (172800), 2 hours (7200), 2 minutes and 2 seconds.
    const Case cases[] = {
        {3725, "1 " + word(94) + " 2:5"},
        {61, "1 " + word(96) + " 1 " + word(98)},
        {62, "1 " + word(96) + " 2 " + word(99)},
        {125, "2 " + word(97) + " 5 " + word(99)},
        {1, "1 " + word(98)},
        {0.9, "0 " + word(99)},
        {90061, "1 " + word(92) + " 1 " + word(94) + " 1:1"},
        {180122, "2 " + word(93) + " 2 " + word(95) + " 2:2"},
        {7200, "2 " + word(95) + " 0:0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        StatisticsEntry* e = duration("Total", c.seconds);
        EXPECT_EQ(formatStatisticsLine(e, false), padded("Total") + c.text);
        EXPECT_EQ(formatStatisticsLine(e, true), "Total\t" + c.text);
    }
    StatisticsEntry* t = statAddText(statisticsList(), "Scene", statKeyScene, "DUSK");
    EXPECT_EQ(formatStatisticsLine(t, false), padded("Scene") + "DUSK");
}

// A phase that two steps stop (the output end and the pass around it)
// counts its time once; a restart counts again from the restart.
TEST_F(Statistics, AStoppedPhaseStoppedAgainAddsNothing)
{
    StatisticsEntry* e = statStart(statisticsList(), "Rendering", statKeyPhase);
    // Moving the start back stands in for five seconds of waiting; the upper bound of 6 leaves a
    // second for the test's own running time.
    e->start -= 5;
    double first = statElapsed(e);
    EXPECT_GE(first, 5.0);
    EXPECT_LE(first, 6.0);
    e->start -= 100;  // a second stop must not look at the start at all
    EXPECT_EQ(statElapsed(e), first);
    statRestart(statisticsList(), e, nullptr, statKeyPhase);
    e->start -= 3;
    // The restarted phase adds to the time it already had: about 5 + 3 seconds. The 100 seconds
    // taken off the start while it was stopped must not appear.
    double second = statElapsed(e);
    EXPECT_GE(second, first + 3.0);
    EXPECT_LE(second, first + 4.0);
}

TEST_F(Statistics, LinesStayInKeyOrderAndEqualKeysInTheirOrder)
{
    statAddText(statisticsList(), "five", 5, "");
    statAddText(statisticsList(), "one-a", 1, "");
    statAddText(statisticsList(), "three", 3, "");
    // Added after "three", this line must still land before it and behind "one-a", which has the
    // same key.
    statAddText(statisticsList(), "one-b", 1, "");
    // The smallest key becomes the new head, so the walk below has to fetch the head again.
    statAddText(statisticsList(), "zero", 0, "");
    statAddText(statisticsList(), "nine", 9, "");
    std::vector<std::string> order;
    for (const StatisticsEntry* e = *statisticsList(); e != nullptr; e = e->next)
        order.push_back(e->label);
    EXPECT_EQ(order, (std::vector<std::string>{"zero", "one-a", "one-b", "three", "five", "nine"}));
}

// The settings lines of each renderer type, after the lines every render
// has (sub-sampling, smooth shading, materials).
TEST_F(Statistics, SettingsLinesByRenderer)
{
    ASSERT_TRUE(runProtected([] { renderInitDrawing(); }));
    RendererOptions& o = drawingData.options;
    o.quality = 1;
    o.minBias = 2.0f;
    o.maxBias = 4.5f;
    o.antiAliasing = 4;
    o.adaptive = 2;
    o.contrastThreshold = 0.05f;
    o.textureSampling = 2;
    o.rayDepth = 3;
    o.rayThreshold = 0.03f;
    o.discardBackFaces = 1;
    o.negNormal = 0;
    drawingData.prefs.subSampling = 2;
    drawingData.prefs.toggles[toggleShadow] = 1;
    int smoothOff = 0;
    prefSetValue(prefFieldSmooth, &smoothOff);
    struct Case {
        int type;
        std::vector<std::pair<std::string, std::string>> lines;
    };
    // The sub-sampling of 2 reads as 2:1, and word 54 is the answer for smooth shading, switched
    // off above.
    const auto common =
        std::vector<std::pair<std::string, std::string>>{line(49, "2:1"), line(50, word(54)), line(52, word(53))};
    const auto tail = std::vector<std::pair<std::string, std::string>>{line(64, word(53)), line(65, word(67))};
    // The numbers come from the options set above: the biases are written with two decimals, the
    // contrast threshold with three.
    const auto kit = std::vector<std::pair<std::string, std::string>>{line(58, word(53)),
                                                                      line(59, "2.00"),
                                                                      line(60, "4.50"),
                                                                      line(61, word(77)),
                                                                      line(80, word(83)),
                                                                      line(86, "0.050"),
                                                                      line(62, word(88))};
    auto join = [](std::initializer_list<std::vector<std::pair<std::string, std::string>>> parts) {
        std::vector<std::pair<std::string, std::string>> all;
        for (const auto& p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    // Type 30 has a single line of its own where 50 and 60 have the kit's; 60 adds the ray depth
    // and the ray threshold. The comparison includes the order of the lines.
    const Case cases[] = {
        {30, join({common, {line(55, word(57))}, tail})},
        {50, join({common, kit, tail})},
        {60, join({common, kit, {line(63, "3"), line(91, "0.030")}, tail})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        int type = c.type;
        prefSetValue(prefFieldRenderer, &type);
        // Without emptying the list, the lines of the previous renderer would be compared along
        // with this one's.
        statListFree(statisticsList());
        statsFormat();
        EXPECT_EQ(linesOf(statKeySettings), c.lines);
    }
    // Each group a key ends with an empty line.
    int empty = 0;
    // Counts only what the last case left, since each pass empties the list before filling it.
    for (const StatisticsEntry* e = *statisticsList(); e != nullptr; e = e->next)
        if (e->label[0] == '\0' && e->text[0] == '\0')
            ++empty;
    EXPECT_EQ(empty, 5);
}

TEST_F(Statistics, TheAppendedReportStartsWithTheRenderTime)
{
    std::string path = dir.file("stats.txt");
    statAddText(statisticsList(), "Scene", statKeyScene, "DUSK");
    // Written before statStamp(), so the heading carries a catalogue text in place of a time.
    ASSERT_EQ(writeStatisticsFile(*statisticsList(), path.c_str()), 1);
    statStamp();
    std::time_t start = pipelineData.renderStart;
    // The second write goes to the same path and must leave the first report in front of it.
    ASSERT_EQ(writeStatisticsFile(*statisticsList(), path.c_str()), 1);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::string before = msgFormat(86, 2, std::string(msgGet(86, 3)));
    // The text from std::ctime ends in a newline of its own, which becomes part of the expected
    // heading.
    std::string after = msgFormat(86, 2, std::string(std::ctime(&start)));
    std::string line = padded("Scene") + "DUSK\n";
    EXPECT_EQ(text.str(), before + line + after + line);
    // The folder does not exist, so the file cannot be opened; that is reported as 0.
    EXPECT_EQ(writeStatisticsFile(*statisticsList(), dir.file("no/such/folder/stats.txt").c_str()), 0);
    EXPECT_EQ(checkFileWritable(""), nullptr);
}

// The catalogue fails once the report file is open (closed, every lookup
// ends the call): the call ends and the file is closed all the same.
TEST_F(Statistics, ACatalogueFailureWhileWritingClosesTheReport)
{
    std::string path = dir.file("stats.txt");
    statAddText(statisticsList(), "Scene", statKeyScene, "DUSK");
    // Counted while the catalogue is open and compared after it has been opened again, so the
    // catalogue's own descriptor is in both counts and a difference would come from the report
    // file.
    const int before = openDescriptors();
    msgCatalogClose();
    bool finished = runProtected([&] { writeStatisticsFile(*statisticsList(), path.c_str()); });
    // Reopened before the first check that could fail, so that the catalogue is back whatever the
    // outcome.
    ASSERT_EQ(xmfOpenCatalog(TAVREL_BIN_DIR "/render.xmx", catalogErrorAbort), 0);
    EXPECT_FALSE(finished);
    EXPECT_EQ(openDescriptors(), before);
}

}  // namespace
