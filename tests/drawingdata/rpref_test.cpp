// The parts of RPREF and the preparation that a script cannot reach:
// values that are not finite, a refused store, the module's options
// after a refused ROPT value, and a second preparation.
#include <limits>

#include "drawingfixture.h"

namespace {

class RprefInProcess : public DrawingFixture {
protected:
    int rpref(tvResbuf* args)
    {
        int status = 0;
        bool finished = runProtected([&] { status = rprefCommandLine(args); });
        tvutRelRb(args);
        return finished ? status : -1;
    }
};

TEST_F(RprefInProcess, SecondPreparationIsRefused)
{
    ASSERT_EQ(prepare(), TV_NONE) << transcript;
    transcript.clear();
    EXPECT_EQ(prepare(), TV_ERROR);
    EXPECT_TRUE(has("The drawing has been prepared for rendering already.")) << transcript;
    EXPECT_EQ(countInserts(kindPref), 1);
}

TEST_F(RprefInProcess, ValuesThatAreNotFiniteAreRefused)
{
    ASSERT_EQ(prepare(), TV_NONE) << transcript;
    const double bad[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()};
    for (const char* word : {"ICON", "SMOOTH"})
        for (double v : bad) {
            SCOPED_TRACE(word);
            transcript.clear();
            EXPECT_EQ(rpref(tvutBuildList(TVT_STR, word, TVT_REAL, v, 0)), TV_NIL);
            EXPECT_TRUE(has("The value must be greater than zero.")) << transcript;
        }
    EXPECT_EQ(drawingData.prefs.iconScale, 1.0);
    EXPECT_EQ(drawingData.prefs.smoothingAngle, 45.0);
}

// The dispatcher unlocks UMBRIX around every function; called while the
// layer is locked, RPREF's own store is refused and it answers nil.
TEST_F(RprefInProcess, RefusedStoreAnswersNil)
{
    ASSERT_EQ(prepare(), TV_NONE) << transcript;
    ASSERT_TRUE(runProtected([] { setLayerLocked("UMBRIX", 1); }));
    transcript.clear();
    EXPECT_EQ(rpref(tvutBuildList(TVT_STR, "SUBSAMPLE", TVT_SHORT, 4, 0)), TV_NIL);
    EXPECT_TRUE(has("The render preferences cannot be written into the drawing.")) << transcript;
    EXPECT_EQ(drawingData.prefs.subSampling, 1);
    EXPECT_EQ(rpref(tvutBuildList(TVT_STR, "ROPT", TVT_STR, "LSCAN", TVT_SHORT, 4, 0)), TV_NIL);
    EXPECT_TRUE(has("The renderer options cannot be written into the drawing.")) << transcript;
    EXPECT_EQ(drawingData.options.antiAliasing, 2);
    // The toggles' setter answers as the dialogs expect: done.
    EXPECT_EQ(rpref(tvutBuildList(TVT_STR, "TOGGLE", TVT_STR, "SHADOW", TVT_STR, "ON", 0)), TV_T);
    ASSERT_TRUE(runProtected([] { setLayerLocked("UMBRIX", 0); }));
}

TEST_F(RprefInProcess, RefusedOptionValueRestoresTheModuleOptions)
{
    ASSERT_EQ(prepare(), TV_NONE) << transcript;
    RendererOptions before = drawingData.options;
    // Anti-aliasing 4, texture sampling 3, then adaptive mode 4: refused.
    EXPECT_EQ(rpref(tvutBuildList(TVT_STR,
                                  "ROPT",
                                  TVT_STR,
                                  "LRAY",
                                  TVT_SHORT,
                                  4,
                                  TVT_SHORT,
                                  3,
                                  TVT_REAL,
                                  1.0,
                                  TVT_REAL,
                                  2.0,
                                  TVT_SHORT,
                                  1,
                                  TVT_SHORT,
                                  0,
                                  TVT_SHORT,
                                  4,
                                  0)),
              TV_NIL);
    EXPECT_EQ(drawingData.options.antiAliasing, before.antiAliasing);
    EXPECT_EQ(drawingData.options.textureSampling, before.textureSampling);
    EXPECT_EQ(drawingData.options.minBias, before.minBias);
    // Taken: the values reach the module's options at once.
    EXPECT_EQ(rpref(tvutBuildList(TVT_STR, "ROPT", TVT_STR, "LRAY", TVT_SHORT, 4, TVT_SHORT, 3, 0)), TV_T);
    EXPECT_EQ(drawingData.options.antiAliasing, 4);
    EXPECT_EQ(drawingData.options.textureSampling, 3);
}

}  // namespace
