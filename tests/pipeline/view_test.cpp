// View and camera: a named view's centre through its display axes, the
// window from the display's aspect or the film diagonal, the viewing
// transformation's errors, and the kit's and the basic renderer's
// cameras. Expectations come from the formulas worked by hand here.
#include <cmath>
#include <string>
#include <utility>

#include "output/outputfixture.h"
#include "pipeline/view.h"
#include "shell/resbuf.h"
#include "tv/tvdb.h"
#include "tv/tvgs.h"

namespace {

constexpr double pi = 3.14159265358979323846;

class View : public OutputFixture {
protected:
    void SetUp() override
    {
        OutputFixture::SetUp();
        *currentViewRecord() = currentViewDefaults();
    }
    void TearDown() override
    {
        *currentViewRecord() = currentViewDefaults();
        OutputFixture::TearDown();
    }
    // The display's aspect as the current device gives it.
    void displayAspect(double a)
    {
        OutputDeviceDesc* d = deviceOf(pixelBytes4, 640, 480);
        d->displayAspect = a;
    }
    static tvResbuf* namedView(const double centre[2], const double direction[3], const double target[3], double twist)
    {
        double c[3] = {centre[0], centre[1], 0};
        return tvutBuildList(TVG_NAME, "V", 10, c, 11, direction, 12, target, 50, twist, 0);
    }
    int alerts() const
    {
        int n = 0;
        for (std::size_t at = transcript.find("** Alert:"); at != std::string::npos;
             at = transcript.find("** Alert:", at + 1))
            ++n;
        return n;
    }
};

void expectPoint(const double* got, double x, double y, double z, double tolerance = 1e-12)
{
    EXPECT_NEAR(got[0], x, tolerance);
    EXPECT_NEAR(got[1], y, tolerance);
    EXPECT_NEAR(got[2], z, tolerance);
}

TEST_F(View, NamedViewCentreThroughTheDisplayAxes)
{
    const double centre[2] = {3, 2}, target[3] = {1, 1, 1};
    double out[3];
    // Down the z axis (looking from above): the world axes.
    const double up[3] = {0, 0, 5};
    tvResbuf* v = namedView(centre, up, target, 0.0);
    namedViewCentre(v, out);
    tvutRelRb(v);
    expectPoint(out, 4, 3, 1);
    // Looking up from below: x reversed.
    const double down[3] = {0, 0, -5};
    v = namedView(centre, down, target, 0.0);
    namedViewCentre(v, out);
    tvutRelRb(v);
    expectPoint(out, -2, 3, 1);
    // Twisted a quarter turn: the axes turn by -twist, x onto -y, y onto x.
    v = namedView(centre, up, target, pi / 2);
    namedViewCentre(v, out);
    tvutRelRb(v);
    expectPoint(out, 1 + 2, 1 - 3, 1);
    // A general direction: x = unit(z_world x d), y = unit(d x x).
    const double d[3] = {1, -1, 1};
    v = namedView(centre, d, target, 0.0);
    namedViewCentre(v, out);
    tvutRelRb(v);
    double s2 = std::sqrt(2.0), s6 = std::sqrt(6.0);
    double x[3] = {1 / s2, 1 / s2, 0}, y[3] = {-1 / s6, 1 / s6, 2 / s6};
    expectPoint(out, 1 + 3 * x[0] + 2 * y[0], 1 + 3 * x[1] + 2 * y[1], 1 + 3 * x[2] + 2 * y[2]);
}

TEST_F(View, WindowsFromTheAspectsAndTheFilmDiagonal)
{
    struct Case {
        double display;
        double halfWidth, halfHeight;
    };
    // A parallel view 10 high with the aspect 1.5.
    const Case cases[] = {
        {2.0, 10.0, 5.0},  // a wider display: the width follows it
        {1.0, 7.5, 7.5},   // a narrower one: the height grows
        {1.5, 7.5, 5.0},   // equal
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.display);
        displayAspect(c.display);
        CurrentViewRecord r = currentViewDefaults();
        r.viewHeight = 10.0;
        r.aspect = 1.5;
        viewCheck(&r);
        EXPECT_DOUBLE_EQ(r.uMax, c.halfWidth);
        EXPECT_DOUBLE_EQ(r.uMin, -c.halfWidth);
        EXPECT_DOUBLE_EQ(r.vMax, c.halfHeight);
        EXPECT_DOUBLE_EQ(r.vMin, -c.halfHeight);
    }
    // Perspective: the 42 mm diagonal over a 4:3 display is 33.6 x 25.2 mm
    // of film, in drawing units of 25.4 mm.
    displayAspect(4.0 / 3.0);
    CurrentViewRecord p = currentViewDefaults();
    p.perspective = 1;
    viewCheck(&p);
    EXPECT_DOUBLE_EQ(p.vMax, 12.6 / 25.4);
    EXPECT_DOUBLE_EQ(p.uMax, 16.8 / 25.4);
    // Without a film diagonal a perspective view keeps its window.
    p.filmDiagonal = 0;
    p.uMax = 3;
    viewCheck(&p);
    EXPECT_DOUBLE_EQ(p.uMax, 3);
}

TEST_F(View, DegenerateViewsAreRefusedWithOneAlert)
{
    CurrentViewRecord r = currentViewDefaults();
    r.eye[0] = r.eye[1] = r.eye[2] = 0;  // on the target
    EXPECT_EQ(viewTransformSetup(&r), 0);
    EXPECT_EQ(alerts(), 1) << transcript;
    EXPECT_TRUE(has(std::string("** Alert: ") + msgGet(88, 1))) << transcript;

    transcript.clear();
    CurrentViewRecord lens = currentViewDefaults();
    lens.lens = 0;
    EXPECT_EQ(viewTransformSetup(&lens), 1) << transcript;
    EXPECT_DOUBLE_EQ(lens.lens, 50.0);
    EXPECT_DOUBLE_EQ(lens.viewDistance, 50.0 / 25.4);
    EXPECT_EQ(alerts(), 0);
}

// The viewing matrix carries the eye to the view's z axis and the view
// direction onto -z; its second column is the camera's up vector.
TEST_F(View, TheViewingMatrix)
{
    CurrentViewRecord* r = currentViewRecord();
    const double eye[3] = {-1, -1, -1};
    std::memcpy(r->eye, eye, sizeof eye);
    ASSERT_EQ(viewTransformSetup(r), 1);
    const double(*m)[4] = viewMatrix();
    double n[3] = {1 / std::sqrt(3.0), 1 / std::sqrt(3.0), 1 / std::sqrt(3.0)};
    double image[3];
    for (int j = 0; j < 3; ++j)
        image[j] = n[0] * m[0][j] + n[1] * m[1][j] + n[2] * m[2][j];
    expectPoint(image, 0, 0, -1);
    // Up: the world z seen from the view, made unit in the view plane.
    double up[3] = {m[0][1], m[1][1], m[2][1]};
    expectPoint(up, -1 / std::sqrt(6.0), -1 / std::sqrt(6.0), 2 / std::sqrt(6.0));
}

TEST_F(View, KitCameraOfAParallelViewWithoutClipping)
{
    CurrentViewRecord* r = currentViewRecord();
    const double eye[3] = {0, 0, 10}, target[3] = {0, 0, 0};
    std::memcpy(r->eye, eye, sizeof eye);
    std::memcpy(r->target, target, sizeof target);
    r->viewHeight = 4;
    r->aspect = 2;
    displayAspect(2);
    viewCheck(r);
    ASSERT_EQ(viewTransformSetup(r), 1);
    setKitCamera();
    const KitCamera& k = kitCamera();
    // The scene diagonal holds the eye and the target: 10.
    EXPECT_EQ(k.kind, 1);
    EXPECT_FLOAT_EQ(k.to[2], 0);
    EXPECT_FLOAT_EQ(k.from[0], 0);
    EXPECT_FLOAT_EQ(k.from[1], 0);
    EXPECT_FLOAT_EQ(k.from[2], -20);  // two diagonals out, z negated
    EXPECT_FLOAT_EQ(k.hither, 0);
    EXPECT_FLOAT_EQ(k.yon, 40);
    EXPECT_FLOAT_EQ(k.up[0], 0);
    EXPECT_FLOAT_EQ(k.up[1], 1);
    EXPECT_FLOAT_EQ(k.up[2], 0);
    EXPECT_FLOAT_EQ(k.viewHeight, 4);
    expectPoint(kitCameraEye(), 0, 0, 10);
}

TEST_F(View, KitCameraOfAPerspectiveView)
{
    CurrentViewRecord* r = currentViewRecord();
    const double eye[3] = {0, -8, 0}, target[3] = {0, 0, 0};
    std::memcpy(r->eye, eye, sizeof eye);
    std::memcpy(r->target, target, sizeof target);
    r->perspective = 1;
    displayAspect(4.0 / 3.0);
    viewCheck(r);
    ASSERT_EQ(viewTransformSetup(r), 1);
    setKitCamera();
    const KitCamera& k = kitCamera();
    EXPECT_EQ(k.kind, 2);
    EXPECT_FLOAT_EQ(k.from[1], -8);
    EXPECT_FLOAT_EQ(k.hither, 0.08f);  // 0.01 x the diagonal 8
    EXPECT_FLOAT_EQ(k.yon, 24);
    // The smaller half extent over the distance 50 / 25.4.
    double s = 12.6 / 25.4;
    EXPECT_NEAR(k.fieldOfView, 2 * std::atan(s / (50 / 25.4)) * 180 / pi, 1e-4);
    // Looking along +y the up vector is the world z (its z negated).
    EXPECT_NEAR(k.up[2], -1, 1e-6);
    EXPECT_TRUE(kitCameraPerspective());
}

// A parallel view clipped in front exactly at the target keeps its eye
// off the target in both cameras.
TEST_F(View, FrontClipAtTheTargetKeepsTheEyeOff)
{
    CurrentViewRecord* r = currentViewRecord();
    const double eye[3] = {0, 0, 10}, target[3] = {0, 0, 0};
    std::memcpy(r->eye, eye, sizeof eye);
    std::memcpy(r->target, target, sizeof target);
    r->frontClipOn = 1;
    r->frontPlane = 0.0;
    r->viewHeight = 4;
    ASSERT_EQ(viewTransformSetup(r), 1);
    setKitCamera();
    const KitCamera& k = kitCamera();
    EXPECT_LT(k.from[2], k.to[2]);  // in front of the target, z negated
    setBasicCamera();
    const BasicCamera& b = basicCamera();
    EXPECT_GT(std::fabs(b.eye[2] - b.target[2]), 0.0f);
    EXPECT_GT(b.nearDistance, 0.0f);
    EXPECT_TRUE(std::isfinite(b.lensAngle));
    EXPECT_LT(b.lensAngle, 180.0f);
}

TEST_F(View, ParallelBasicCameraWithoutClipping)
{
    CurrentViewRecord* r = currentViewRecord();
    const double eye[3] = {0, 0, 3}, target[3] = {0, 0, 0};
    std::memcpy(r->eye, eye, sizeof eye);
    std::memcpy(r->target, target, sizeof target);
    r->viewHeight = 6;
    r->aspect = 2;
    ASSERT_EQ(viewTransformSetup(r), 1);
    // EXTMIN and EXTMAX of a new drawing are empty; the box holds the
    // eye and the target: D = 3.
    setBasicCamera();
    const BasicCamera& b = basicCamera();
    EXPECT_EQ(b.kind, 1u);
    EXPECT_FLOAT_EQ(b.eye[2], -6);  // target + 2 D u, z negated
    EXPECT_FLOAT_EQ(b.nearDistance, 3);
    EXPECT_FLOAT_EQ(b.farDistance, 12);
    EXPECT_NEAR(b.lensAngle, 2 * std::atan(3.0 / 6.0) * 180 / pi, 1e-4);
}

// The current view saved with the host's VIEW command and read back as a
// named view gives the same render view.
TEST_F(View, ASavedViewGivesTheCameraOfTheViewItCameFrom)
{
    ASSERT_TRUE(tvhost::setViewportSize(800, 500));
    auto set = [](const char* name, tvResbuf value) {
        std::string error;
        ASSERT_TRUE(tvhost::setViewVariable(name, &value, &error)) << error;
    };
    tvResbuf p{};
    p.code = TVT_POINT3D;
    const double dir[3] = {1, -2, 1.5}, target[3] = {2, 3, 1}, centre[3] = {4, 5, 1};
    std::memcpy(p.value.point, dir, sizeof dir);
    set("VIEWDIR", p);
    std::memcpy(p.value.point, target, sizeof target);
    set("TARGET", p);
    std::memcpy(p.value.point, centre, sizeof centre);
    set("VIEWCTR", p);
    tvResbuf real{};
    real.code = TVT_REAL;
    real.value.real = 12.0;
    set("VIEWSIZE", real);
    real.value.real = 0.3;
    set("VIEWTWIST", real);
    double x = 0, y = 0;
    tvgsReComputeVS(&x, &y);
    EXPECT_DOUBLE_EQ(x, 12.0 * 800 / 500);
    EXPECT_DOUBLE_EQ(y, 12.0);

    ASSERT_TRUE(runProtected([] { ASSERT_EQ(renderViewBuild("", 0), TV_NORMAL); }));
    RenderViewRecord current = *renderViewRecord();
    ASSERT_EQ(tvedCommand(TVT_STR, "_.VIEW", TVT_STR, "_Save", TVT_STR, "V1", 0), TV_NORMAL);
    tvResbuf* saved = tvdbTblSearch("VIEW", "V1", 0);
    ASSERT_NE(saved, nullptr);
    const tvResbuf* h = rbFindCode(40, static_cast<const tvResbuf*>(saved));
    const tvResbuf* w = rbFindCode(41, static_cast<const tvResbuf*>(saved));
    ASSERT_TRUE(h != nullptr && w != nullptr);
    EXPECT_DOUBLE_EQ(w->value.real, h->value.real * 800 / 500);
    tvutRelRb(saved);
    ASSERT_TRUE(runProtected([] { ASSERT_EQ(renderViewBuild("V1", 1), TV_NORMAL); }));
    const RenderViewRecord& named = *renderViewRecord();
    EXPECT_STREQ(named.name, "V1");
    expectPoint(named.target, current.target[0], current.target[1], current.target[2], 1e-9);
    expectPoint(named.eye, current.eye[0], current.eye[1], current.eye[2], 1e-9);
    EXPECT_DOUBLE_EQ(named.height, current.height);
    EXPECT_DOUBLE_EQ(named.aspect, current.aspect);
    EXPECT_DOUBLE_EQ(named.twist, current.twist);
    EXPECT_EQ(named.mode, current.mode);
    EXPECT_TRUE(has(msgFormat(85, 4, "V1"))) << transcript;
    // A view that is gone gives the current view and says so.
    ASSERT_TRUE(runProtected([] { ASSERT_EQ(renderViewBuild("GONE", 1), TV_NORMAL); }));
    EXPECT_STREQ(renderViewRecord()->name, "");
    EXPECT_TRUE(has(msgFormat(85, 3, "GONE"))) << transcript;
}

}  // namespace

// The host draws an entity again only when the entity can be opened for
// write: one on a locked layer is reported and not drawn.
TEST_F(View, AnEntityIsDrawnAgainWhenItCanBeWritten)
{
    struct TraceOff {
        ~TraceOff() { tvhost::setTrace("graphics", false); }
    } traceOff;
    ASSERT_TRUE(tvhost::setTrace("graphics", true));
    auto lineOn = [](const char* layer) {
        const double a[3] = {0, 0, 0}, b[3] = {1, 1, 0};
        tvResbuf* list = tvutBuildList(TVT_DXF0, "LINE", TVG_LAYER, layer, TVG_POINT, a, TVG_POINT2, b, 0);
        EXPECT_EQ(tvdbEntMake(list), TV_NORMAL);
        tvutRelRb(list);
        tvdsName made{};
        tvdbEntLast(&made);
        tvResbuf* got = tvdbEntGet(&made);
        const tvResbuf* handle = rbFindCode(5, static_cast<const tvResbuf*>(got));
        std::string text = handle != nullptr ? handle->value.text : "";
        tvutRelRb(got);
        return std::make_pair(made, text);
    };
    ASSERT_EQ(tvedCommand(TVT_STR,
                          "_.LAYER",
                          TVT_STR,
                          "_MAKE",
                          TVT_STR,
                          "KEPT",
                          TVT_STR,
                          "_SET",
                          TVT_STR,
                          "0",
                          TVT_STR,
                          "_LOCK",
                          TVT_STR,
                          "KEPT",
                          TVT_STR,
                          "",
                          0),
              TV_NORMAL);
    auto [open, openHandle] = lineOn("0");
    auto [locked, lockedHandle] = lineOn("KEPT");
    transcript.clear();

    ASSERT_TRUE(runProtected([&] { entityGraphicsUpdate(&open); }));
    EXPECT_TRUE(has("graphics of " + openHandle + " drawn again")) << transcript;
    transcript.clear();
    ASSERT_TRUE(runProtected([&] { entityGraphicsUpdate(&locked); }));
    EXPECT_TRUE(has("eOnLockedLayer")) << transcript;
    EXPECT_FALSE(has("graphics of")) << transcript;
    // The entity was closed again: it opens for write as before.
    transcript.clear();
    ASSERT_TRUE(runProtected([&] { entityGraphicsUpdate(&open); }));
    EXPECT_TRUE(has("graphics of " + openHandle + " drawn again")) << transcript;
}
