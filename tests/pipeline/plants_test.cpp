// The view the landscape module asks the renderer for.
#include <gtest/gtest.h>

#include "pipeline/view.h"

extern "C" void lmvGetView(double* eye, double* direction, int* perspective);

namespace {

class LandscapeView : public ::testing::Test {
protected:
    void SetUp() override { saved = *currentViewRecord(); }
    void TearDown() override { *currentViewRecord() = saved; }
    CurrentViewRecord saved;
};

TEST_F(LandscapeView, TheDefaultViewAndAnother)
{
    *currentViewRecord() = currentViewDefaults();
    double eye[3] = {9, 9, 9}, direction[3] = {9, 9, 9};
    int perspective = 9;
    lmvGetView(eye, direction, &perspective);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(eye[i], -1.0);
        EXPECT_EQ(direction[i], -1.0);
    }
    EXPECT_EQ(perspective, 0);
    CurrentViewRecord& view = *currentViewRecord();
    const double e[3] = {10, 20, 30}, t[3] = {1, 2, 3};
    for (int i = 0; i < 3; ++i) {
        view.eye[i] = e[i];
        view.target[i] = t[i];
    }
    view.perspective = 1;
    lmvGetView(eye, direction, &perspective);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(eye[i], e[i]);
        EXPECT_EQ(direction[i], e[i] - t[i]);
    }
    EXPECT_EQ(perspective, 1);
}

}  // namespace
