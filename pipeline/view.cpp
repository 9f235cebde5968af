// View and camera. The host's view lives in its variables (current
// viewport) or in the VIEW table (named views); both are read in the
// world system through the host's transformation. The viewing
// transformation composes one 4 x 4 matrix of row vectors (a point p
// becomes p M) and keeps only the first of its errors.
#include "pipeline/view.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>

#include "drawingdata/renderdata.h"
#include "output/outputdriver.h"
#include "pipeline/lighttable.h"
#include "shell/drawingtables.h"
#include "shell/entityaccess.h"
#include "shell/extents.h"
#include "shell/memory.h"
#include "shell/msgprint.h"
#include "shell/report.h"
#include "shell/resbuf.h"
#include "tv/tved.h"
#include "tv/tvgs.h"
#include "tv/tvut.h"

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double degrees = 180.0 / pi;
// Far below real drawing sizes, so comparisons against it amount to tests for exactly zero or
// equal. directionZero is the coarser limit, below which a component of a direction counts as
// rounding noise.
constexpr double tiny = 1e-36;
constexpr double directionZero = 1e-6;
constexpr double defaultLens = 50.0;
constexpr double distanceLimit = 100.0;

// The working state shared by the functions below. The usual order is renderViewBuild,
// currentViewFromRender, viewTransformSetup, then setKitCamera or setBasicCamera. The camera
// builders read both this record and the matrix, so they depend on the set-up having run on the
// same view.
CurrentViewRecord current = currentViewDefaults();
RenderViewRecord* renderView = nullptr;
double matrix[4][4];
int firstError = 0;
KitCamera kit{};
double kitEye[3] = {0, 0, 0};
bool kitPerspective = false;
BasicCamera basic{};

double dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

double length(const double v[3]) { return std::sqrt(dot(v, v)); }

void copy3(const double in[3], double out[3]) { std::memcpy(out, in, 3 * sizeof(double)); }

void identity(double m[4][4])
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            m[i][j] = i == j ? 1.0 : 0.0;
}

// Replaces columns a and b of every row by c a - s b and s a + c b.
void rotateColumns(double m[4][4], int a, int b, double s, double c)
{
    for (int i = 0; i < 4; ++i) {
        double x = m[i][a], y = m[i][b];
        m[i][a] = c * x - s * y;
        m[i][b] = s * x + c * y;
    }
}

// Row vector times matrix, with the translation from the last row added. The result is gathered in
// r first, so p and out may be the same array.
void transformPoint(const double p[3], double out[3])
{
    double r[3];
    for (int j = 0; j < 3; ++j)
        r[j] = p[0] * matrix[0][j] + p[1] * matrix[1][j] + p[2] * matrix[2][j] + matrix[3][j];
    copy3(r, out);
}

// Leaves out the translation row, because a direction has no position.
void rotateDirection(const double v[3], double out[3])
{
    double r[3];
    for (int j = 0; j < 3; ++j)
        r[j] = v[0] * matrix[0][j] + v[1] * matrix[1][j] + v[2] * matrix[2][j];
    copy3(r, out);
}

// Later checks in viewTransformSetup often fail as a consequence of an earlier one, so only the
// first number is kept for the alert. The set-up clears it at its start.
void noteError(int number)
{
    if (firstError == 0)
        firstError = number;
}

// Host variables of the current view.
double realVar(const char* name, double fallback)
{
    tvResbuf rb{};
    if (tvedGetVar(name, &rb) != TV_NORMAL || rb.code != TVT_REAL)
        return fallback;
    return rb.value.real;
}

// The fallback of 0 means, for VIEWMODE, a parallel view without clipping.
int shortVar(const char* name)
{
    tvResbuf rb{};
    if (tvedGetVar(name, &rb) != TV_NORMAL || rb.code != TVT_SHORT)
        return 0;
    return rb.value.i16;
}

void pointVar(const char* name, double out[3])
{
    tvResbuf rb{};
    out[0] = out[1] = out[2] = 0.0;
    if (tvedGetVar(name, &rb) == TV_NORMAL && (rb.code == TVT_POINT3D || rb.code == TVT_POINT2D))
        copy3(rb.value.point, out);
    // A 2D point carries no meaningful z, so whatever was copied from the third component is
    // cleared.
    if (rb.code == TVT_POINT2D)
        out[2] = 0.0;
}

// The item of a view list with the code, as a point (zero when missing).
void viewPoint(const tvResbuf* view, int code, double out[3])
{
    out[0] = out[1] = out[2] = 0.0;
    const tvResbuf* item = rbFindCode(code, view);
    if (item != nullptr)
        copy3(item->value.point, out);
}

// The value is read as a real without a check of its type, so the code passed must be that of a
// real group. A missing group gives 0.
double viewReal(const tvResbuf* view, int code)
{
    const tvResbuf* item = rbFindCode(code, view);
    return item != nullptr ? item->value.real : 0.0;
}

int viewShort(const tvResbuf* view, int code)
{
    const tvResbuf* item = rbFindCode(code, view);
    return item != nullptr ? item->value.i16 : 0;
}

// Direction, angles and distance from target and eye.
void deriveViewAngles(CurrentViewRecord* r)
{
    // Small components are snapped to zero here, so a view almost along an axis is treated as
    // exactly along it. The distance below and the matrix in viewTransformSetup are both based on
    // the snapped direction.
    subtractVectors(r->target, r->eye, r->direction);
    for (double& c : r->direction)
        if (std::fabs(c) < directionZero)
            c = 0.0;
    // The angles describe where the eye stands as seen from the target, hence the reversed
    // direction.
    double v[3] = {-r->direction[0], -r->direction[1], -r->direction[2]};
    double n = length(v);
    double u[3] = {0, 0, 0};
    if (n > 0)
        scaleVector(1.0 / n, v, u);
    // atan covers only -90 to 90 degrees, so the half with negative x gets 180 added: an eye
    // offset of (-1, -1, 0) gives 45 + 180 = 225. Without an x part the result is 90 or 270, and a
    // vertical view, which has no y part either, ends at 270.
    if (u[0] > directionZero)
        r->azimuth = std::atan(u[1] / u[0]) * degrees;
    else if (u[0] < -directionZero)
        r->azimuth = std::atan(u[1] / u[0]) * degrees + 180.0;
    else
        r->azimuth = u[1] > 0 ? 90.0 : 270.0;
    double lu = length(u);
    r->elevation = std::asin(u[2] / (lu > 0 ? lu : 1.0)) * degrees;
    r->negativeDistance = -length(r->direction);
}

// The distance the eye keeps from the target when a parallel view is
// clipped in front exactly at the target: the eye may not sit on it.
double frontClipStandOff(double diagonal)
{
    // The floor of FLT_MIN keeps the distance above zero after the cast to float and as a divisor
    // in the lens angle, even when the diagonal is 0.
    double d = diagonal * 1e-6;
    return d > FLT_MIN ? d : FLT_MIN;
}

void toFloat3(const double in[3], float out[3], bool negateZ)
{
    out[0] = static_cast<float>(in[0]);
    out[1] = static_cast<float>(in[1]);
    out[2] = static_cast<float>(negateZ ? -in[2] : in[2]);
}

// The up vector: the second column of the matrix's rotation part.
void upVector(double up[3])
{
    for (int i = 0; i < 3; ++i)
        up[i] = matrix[i][1];
}

// The smaller half extent of the window.
double smallerHalfExtent(const CurrentViewRecord& r)
{
    // viewCheck makes the window symmetric about zero, so the maxima are the half extents.
    double halfWidth = r.uMax, halfHeight = r.vMax;
    return halfWidth <= halfHeight ? r.uMax : r.vMax;
}

double eyeDistance(const CurrentViewRecord& r)
{
    double d[3];
    subtractVectors(r.eye, r.target, d);
    return length(d);
}

// The near distance of a perspective camera: a hundredth of the scene
// without a front clip, else the front plane from the eye (just past the
// eye when the plane lies at or behind it).
double perspectiveNear(const CurrentViewRecord& r, double dist, double diagonal)
{
    // viewTransformSetup switches the front clip on whenever clipAtEye is set, so after a set-up
    // an unclipped perspective view normally takes the next branch instead of this one.
    if (r.frontClipOn == 0)
        return 0.01 * diagonal;
    // With clipAtEye the front plane is practically -dist, so the sum leaves about a hundredth of
    // the eye distance: for dist 10 it is 10.1 - 10 = 0.1. A near distance of zero would make the
    // perspective projection degenerate.
    if (r.clipAtEye != 0 || r.frontPlane + dist < 0.0001)
        return 1.01 * dist + r.frontPlane;
    return r.frontPlane + dist;
}

}  // namespace

CurrentViewRecord currentViewDefaults()
{
    // Fields not set below stay zero: the target is the origin, the projection is parallel and
    // both clips are off. The planes and window limits of 1e36 stand for no limit until viewCheck
    // and the set-up supply real ones.
    CurrentViewRecord r{};
    r.eye[0] = r.eye[1] = r.eye[2] = -1.0;
    r.lens = defaultLens;
    r.filmDiagonal = 42.0;
    r.frontPlane = -1e36;
    r.backPlane = 1e36;
    r.uMin = -1e36;
    r.uMax = 1e36;
    r.vMax = 1e36;
    r.vMin = -1e36;
    r.filmUnit = 25.4;
    r.tolerances[0] = r.tolerances[1] = 0.0001;
    r.pair[0] = 0;
    r.pair[1] = 1;
    r.limit = distanceLimit;
    r.viewHeight = 1.0;
    r.aspect = 1.3;
    r.more[0] = 0.0;
    r.more[1] = 45.0;
    return r;
}

CurrentViewRecord* currentViewRecord() { return &current; }

RenderViewRecord* renderViewRecord() { return renderView; }

// The pointer becomes null as well, so currentViewFromRender then does nothing and the next
// renderViewBuild allocates a new record.
void renderViewFree() { rendFreeNull(&renderView); }

void viewStateInit()
{
    // Of the preferences only the four reflection values below go back to their defaults; the rest
    // keep what the user set. The default eye and target differ, so the set-up at the end finds a
    // usable direction.
    lightTableFree();
    current = currentViewDefaults();
    PrefSettings defaults = prefSettingsDefaults();
    PrefSettings& p = drawingData.prefs;
    p.ka = defaults.ka;
    p.kd = defaults.kd;
    p.ks = defaults.ks;
    p.roughness = defaults.roughness;
    deriveViewAngles(&current);
    viewCheck(&current);
    viewTransformSetup(&current);
}

void namedViewCentre(const tvResbuf* view, double out[3])
{
    // Group 10 is the centre in the view's display plane, 11 the direction from target to eye, 12
    // the target and 50 the twist. The axes built here agree with the first two columns of the
    // matrix that viewTransformSetup makes for the same view.
    double c[3], d[3], t[3];
    viewPoint(view, 10, c);
    viewPoint(view, 11, d);
    viewPoint(view, 12, t);
    double twist = viewReal(view, 50);
    // These world axes remain in use when the view direction is zero.
    double x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, z[3];
    copy3(d, z);
    if (normalizeDirection(z) != 0) {
        const double worldZ[3] = {0, 0, 1};
        double cx[3];
        crossProduct(worldZ, z, cx);
        if (normalizeDirection(cx) == 0) {
            // Looking along the world z axis: the world axes, x reversed
            // when looking down.
            x[0] = z[2] < 0 ? -1.0 : 1.0;
        } else {
            double cy[3];
            crossProduct(z, cx, cy);
            if (normalizeDirection(cy) != 0) {
                copy3(cx, x);
                copy3(cy, y);
            }
        }
    }
    // Turns the axes by the negative twist. From above with a twist of 90 degrees, x becomes (0,
    // -1, 0) and y becomes (1, 0, 0), so a centre of (2, 3) with the target at the origin gives
    // the world point (3, -2, 0).
    if (twist != 0.0) {
        double c0 = std::cos(-twist), s0 = std::sin(-twist), rx[3], ry[3];
        for (int i = 0; i < 3; ++i) {
            rx[i] = c0 * x[i] + s0 * y[i];
            ry[i] = -s0 * x[i] + c0 * y[i];
        }
        copy3(rx, x);
        copy3(ry, y);
    }
    for (int i = 0; i < 3; ++i)
        out[i] = t[i] + c[0] * x[i] + c[1] * y[i];
}

int renderViewBuild(const char* viewName, int report)
{
    if (renderView == nullptr) {
        // The may-fail setting is switched on just for this allocation and then restored, so that
        // other allocations keep their own behaviour. Failure is handled by the null test below.
        bool wasMayFail = mayFail();
        setMayFail(true);
        renderView = static_cast<RenderViewRecord*>(rendMalloc(sizeof(RenderViewRecord)));
        setMayFail(wasMayFail);
        if (renderView == nullptr) {
            msgPrint(85, 1);
            return TV_ERROR;
        }
    }
    RenderViewRecord& r = *renderView;
    // The record is reused between renders. Clearing it removes the previous view's values and
    // leaves the name empty when the viewport's view is used.
    std::memset(&r, 0, sizeof r);
    tvResbuf* view = nullptr;
    if (viewName != nullptr && viewName[0] != '\0') {
        // An unknown name is only reported; view stays null and the viewport's view is taken
        // instead. A list that was found belongs to this function and is released at the end of
        // its branch.
        view = findModelView(viewName);
        if (view == nullptr)
            msgPrint(85, 3, viewName);
        else if (report != 0)
            msgPrint(85, 4, viewName);
    } else if (report != 0) {
        msgPrint(85, 2);
    }
    if (view != nullptr) {
        const tvResbuf* name = rbFindCode(TVG_NAME, static_cast<const tvResbuf*>(view));
        std::snprintf(r.name, sizeof r.name, "%.8s", name != nullptr ? name->value.text : "");
        r.mode = static_cast<std::uint16_t>(viewShort(view, 71));
        // A perspective view looks straight at its stored target. A parallel view can be panned
        // away from it, so the centre of the displayed area serves as the target.
        if ((r.mode & viewPerspective) != 0)
            viewPoint(view, 12, r.target);
        else
            namedViewCentre(view, r.target);
        double d[3];
        viewPoint(view, 11, d);
        // The direction points from target to eye and is not normalized, so its length becomes the
        // eye distance.
        addVectors(r.target, d, r.eye);
        r.height = viewReal(view, 40);
        r.aspect = r.height != 0.0 ? viewReal(view, 41) / r.height : 1.0;
        r.lens = viewReal(view, 42);
        r.front = viewReal(view, 43);
        r.back = viewReal(view, 44);
        r.twist = viewReal(view, 50);
        tvutRelRb(view);
    } else {
        r.mode = static_cast<std::uint16_t>(shortVar("VIEWMODE"));
        double p[3];
        if ((r.mode & viewPerspective) != 0) {
            pointVar("TARGET", p);
            transPointChecked(p, coordUcs, coordWorld, 0, r.target);
        } else {
            // The centre passes through display coordinates so that its depth can be set to zero
            // there. The target then lies in the display plane, whatever the elevation of the UCS
            // point.
            double display[3];
            pointVar("VIEWCTR", p);
            transPointChecked(p, coordUcs, coordDisplay, 0, display);
            display[2] = 0.0;
            transPointChecked(display, coordDisplay, coordWorld, 0, r.target);
        }
        double d[3], dw[3];
        pointVar("VIEWDIR", d);
        // The 1 marks a displacement: the direction is rotated between the systems but not moved
        // by their origins.
        transPointChecked(d, coordUcs, coordWorld, 1, dw);
        addVectors(r.target, dw, r.eye);
        r.height = realVar("VIEWSIZE", 1.0);
        // Both extents start at 1.0, so the aspect is 1 if the call leaves them alone.
        double xExtent = 1.0, yExtent = 1.0;
        tvgsReComputeVS(&xExtent, &yExtent);
        r.aspect = yExtent != 0.0 ? xExtent / yExtent : 1.0;
        r.lens = realVar("LENSLENGTH", defaultLens);
        r.front = realVar("FRONTZ", 0.0);
        r.back = realVar("BACKZ", 0.0);
        r.twist = realVar("VIEWTWIST", 0.0);
    }
    r.word = 0;
    return TV_NORMAL;
}

void currentViewFromRender()
{
    if (renderView == nullptr)
        return;
    const RenderViewRecord& r = *renderView;
    CurrentViewRecord& c = current;
    copy3(r.target, c.target);
    copy3(r.eye, c.eye);
    c.lens = r.lens;
    c.twist = r.twist;
    c.perspective = (r.mode & viewPerspective) != 0 ? 1 : 0;
    c.frontClipOn = (r.mode & viewFrontClip) != 0 ? 1 : 0;
    c.backClipOn = (r.mode & viewBackClip) != 0 ? 1 : 0;
    // Without a front clip, a perspective view is still clipped at the eye, while a parallel one
    // is not. With a front clip, a clear viewFrontAtEye bit selects clipping at the eye and a set
    // bit selects the stored front distance.
    if (c.frontClipOn == 0)
        c.clipAtEye = c.perspective;
    else
        c.clipAtEye = (r.mode & viewFrontAtEye) == 0 ? 1 : 0;
    for (std::int32_t& f : c.flags)
        f = 1;
    // The host measures clip distances from the target towards the eye, while this record counts
    // away from the eye. A front clip 5 units before the target becomes -5.
    c.frontPlane = -r.front;
    c.backPlane = -r.back;
    c.viewHeight = r.height;
    c.aspect = r.aspect;
    c.limit = -1.0;
    deriveViewAngles(&c);
    viewCheck(&c);
}

void viewCheck(CurrentViewRecord* r)
{
    const OutputDeviceDesc* d = outputDrivers().currentDeviceDesc;
    // The output device's aspect wins over the view's own, so the window has the shape of the
    // image to be made.
    double a = d != nullptr && d->displayAspect > 0 ? d->displayAspect : r->aspect;
    if (r->perspective != 0) {
        if (r->filmDiagonal <= 0)
            return;
        // Splits the film diagonal by the aspect and converts it to drawing units. With a diagonal
        // of 42, an aspect of 4/3 and a film unit of 25.4, the half height is 12.6 / 25.4 = 0.496
        // and the half width 16.8 / 25.4 = 0.661.
        double h = r->filmDiagonal / (2.0 * std::sqrt(a * a + 1.0)) / r->filmUnit;
        r->uMax = a * h;
        r->uMin = -r->uMax;
        r->vMax = h;
        r->vMin = -h;
        return;
    }
    // The window only grows, so the whole view stays visible. For a view height of 10, a view
    // aspect of 1 on a display of 2 widens the half width from 5 to 10; a view aspect of 2 on a
    // display of 1 raises the half height from 5 to 10.
    double halfWidth, halfHeight;
    if (std::fabs(a - r->aspect) < tiny) {
        halfWidth = r->viewHeight * r->aspect / 2.0;
        halfHeight = r->viewHeight / 2.0;
    } else if (a > r->aspect) {
        halfWidth = r->viewHeight * a / 2.0;
        halfHeight = r->viewHeight / 2.0;
    } else {
        halfWidth = r->viewHeight * r->aspect / 2.0;
        halfHeight = r->viewHeight * r->aspect / a / 2.0;
    }
    r->uMax = halfWidth;
    r->uMin = -halfWidth;
    r->vMax = halfHeight;
    r->vMin = -halfHeight;
}

int viewTransformSetup(CurrentViewRecord* r)
{
    firstError = 0;
    if (r->lens <= 0)
        r->lens = defaultLens;
    // The lens length in the same unit as the perspective window, so window over viewDistance is
    // the tangent of the half angle of view.
    r->viewDistance = r->lens / r->filmUnit;
    if (r->limit > distanceLimit)
        r->limit = distanceLimit;

    deriveViewAngles(r);
    double normal[3];
    copy3(r->direction, normal);
    if (length(normal) < tiny)
        noteError(1);
    else
        normalizeDirection(normal);
    // Offset of the view plane from the target along the normal. It lies viewDistance in front of
    // the eye, and the matrix puts its origin there.
    double planeDistance = r->negativeDistance + r->viewDistance;
    if (r->perspective != 0 && r->viewDistance <= 0)
        noteError(4);
    // Going back from the target by the full distance gives the eye position.
    double reference[3];
    for (int i = 0; i < 3; ++i)
        reference[i] = r->target[i] + r->negativeDistance * normal[i];
    if (r->clipAtEye != 0) {
        // This changes the caller's record: from here on the view counts as front clipped, with
        // the plane a hair in front of the eye. The camera builders rely on both values.
        r->frontClipOn = 1;
        r->frontPlane = r->negativeDistance * (1.0 - 1e-8);
    }
    double projection[3];
    if (r->perspective == 0) {
        copy3(r->direction, projection);
        if (projection[0] == 0 && projection[1] == 0 && projection[2] == 0)
            noteError(3);
    }

    identity(matrix);
    for (int i = 0; i < 3; ++i)
        matrix[3][i] = -(normal[i] * planeDistance + r->target[i]);
    // The first rotation brings the horizontal part of the normal onto +y; the second, about x,
    // turns the normal onto -z. The eye then lies on the positive z axis, looking at the origin.
    double l = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1]);
    if (l > tiny)
        rotateColumns(matrix, 0, 1, normal[0] / l, normal[1] / l);
    else if (normal[2] > 0)
        rotateColumns(matrix, 0, 1, 0.0, -1.0);
    rotateColumns(matrix, 1, 2, -l, -normal[2]);
    if (r->twist != 0.0)
        rotateColumns(matrix, 0, 1, std::sin(r->twist), std::cos(r->twist));

    if (r->perspective != 0) {
        double p[3];
        // The eye should land at z = viewDistance; a negative z puts it on the wrong side of the
        // view plane.
        transformPoint(reference, p);
        copy3(reference, r->projectionReference);
        if (p[2] < 0)
            noteError(5);
    } else {
        double p[3];
        rotateDirection(projection, p);
        if (std::fabs(p[2]) < tiny)
            noteError(6);
        else
            r->projectionReference[0] = r->projectionReference[1] = r->projectionReference[2] = 0.0;
    }
    // On failure the matrix and the record already hold the values of the rejected view, so
    // callers must go by the return value.
    if (firstError != 0) {
        printAlert(msgGet(88, firstError));
        return 0;
    }
    return 1;
}

const double (*viewMatrix())[4] { return matrix; }

void setKitCamera()
{
    const CurrentViewRecord& r = current;
    kit = KitCamera{};
    kit.kind = static_cast<std::int16_t>(r.perspective != 0 ? projectionPerspective : projectionParallel);
    // Negating z turns world coordinates into the left-handed frame. The kitEye copy keeps the
    // world sign.
    double from[3] = {r.eye[0], r.eye[1], -r.eye[2]};
    double to[3] = {r.target[0], r.target[1], -r.target[2]};
    copy3(r.eye, kitEye);
    kitPerspective = r.perspective != 0;
    double diagonal = sceneDiagonal(r.eye, r.target);
    if (r.perspective == 0) {
        double u[3];
        subtractVectors(from, to, u);
        normalizeDirection(u);
        if (r.frontClipOn == 0) {
            // In a parallel view the eye's distance does not affect the picture's size, so the eye
            // is moved back by two scene diagonals to have the scene in front of it.
            for (int i = 0; i < 3; ++i)
                from[i] = to[i] + 2.0 * diagonal * u[i];
        } else {
            // The eye is put on the front plane itself, which is why hither can be 0 below.
            // Exactly at the target it would leave no viewing direction, hence the small
            // stand-off.
            double f = r.frontPlane;
            if (f == 0.0)
                f = -frontClipStandOff(diagonal);
            for (int i = 0; i < 3; ++i)
                from[i] = to[i] - f * u[i];
            // A front plane beyond the target carries the eye past it, so the target is moved
            // twice as far to keep the direction. With f = 5 the eye goes 5 units behind the old
            // target and the new target 10.
            if (f >= 0)
                for (int i = 0; i < 3; ++i)
                    to[i] -= 2.0 * f * u[i];
        }
    }
    toFloat3(from, kit.from, false);
    toFloat3(to, kit.to, false);
    double up[3];
    upVector(up);
    // from and to had their z negated at the start, but the up vector comes from the world matrix
    // and is negated here.
    toFloat3(up, kit.up, true);
    double s = smallerHalfExtent(r);
    // For a perspective view with a lens of 50 and a window half height of 12.6 / 25.4, the angle
    // is 2 atan(12.6 / 50), about 28.3 degrees.
    kit.fieldOfView = static_cast<float>(2.0 * std::atan(s / r.viewDistance) * degrees);
    if (r.perspective == 0) {
        kit.hither = 0.0f;
        // yon is measured from the moved eye: two diagonals before the target without a front
        // clip, on the front plane with one. A front clip of 5 and a back clip of -20 give planes
        // at -5 and 20, so yon is 25.
        if (r.backClipOn == 0)
            kit.yon = static_cast<float>(4.0 * diagonal);
        else if (r.frontClipOn == 0)
            kit.yon = static_cast<float>(2.0 * diagonal + r.backPlane);
        else
            kit.yon = static_cast<float>(r.backPlane - r.frontPlane);
        kit.viewHeight =
            static_cast<float>(r.aspect <= 1.0 ? std::fabs(r.viewHeight * r.aspect) : std::fabs(r.viewHeight));
    } else {
        double dist = eyeDistance(r);
        kit.hither = static_cast<float>(perspectiveNear(r, dist, diagonal));
        kit.yon = static_cast<float>(r.backClipOn == 0 ? 3.0 * diagonal : r.backPlane + dist);
    }
}

const KitCamera& kitCamera() { return kit; }

const double* kitCameraEye() { return kitEye; }

bool kitCameraPerspective() { return kitPerspective; }

void setBasicCamera()
{
    const CurrentViewRecord& r = current;
    float unused[3];
    std::memcpy(unused, basic.unused, sizeof unused);
    basic.kind = r.perspective != 0 ? projectionPerspective : projectionParallel;
    double eye[3], target[3];
    copy3(r.eye, eye);
    copy3(r.target, target);

    double box[6];
    getDrawingExtents(box);
    double lo[3], hi[3];
    // Empty extents (EXTMIN above EXTMAX) add nothing to the box.
    for (int i = 0; i < 3; ++i) {
        // Including the eye and the target keeps the diagonal useful even when the drawing is
        // empty.
        lo[i] = std::fmin(box[i], std::fmin(eye[i], target[i]));
        hi[i] = std::fmax(box[3 + i], std::fmax(eye[i], target[i]));
    }
    double span[3];
    subtractVectors(hi, lo, span);
    double diagonal = length(span);

    // r0 is the near distance, and the eye of a parallel view is set 2 r0 from the target, so the
    // near plane falls midway between them.
    double r0 = diagonal;
    if (r.perspective == 0) {
        double u[3];
        subtractVectors(eye, target, u);
        normalizeDirection(u);
        if (r.frontClipOn != 0) {
            // For f = -5, r0 is 5: the eye stands 10 before the target and the near plane 5 before
            // it, which is the front plane. For f = 5 the target moves 10 back, the eye lands on
            // the old target and the near plane is 5 behind that.
            double f = r.frontPlane;
            if (f > 0) {
                for (int i = 0; i < 3; ++i)
                    target[i] -= 2.0 * f * u[i];
                r0 = f;
            } else if (f < 0) {
                r0 = -f;
            } else {
                r0 = frontClipStandOff(diagonal);
            }
        }
        for (int i = 0; i < 3; ++i)
            eye[i] = target[i] + 2.0 * r0 * u[i];
    }
    toFloat3(eye, basic.eye, true);
    toFloat3(target, basic.target, true);
    double up[3];
    upVector(up);
    toFloat3(up, basic.up, true);

    double dist = eyeDistance(r);
    if (r.perspective == 0) {
        basic.nearDistance = static_cast<float>(r0);
        // With both clips on, adding r0 converts the gap between the planes into a distance from
        // the eye. Planes at -5 and 20 give 25 + 5 = 30, and the eye is 10 before the target.
        basic.farDistance = static_cast<float>(r.backClipOn == 0 ? 4.0 * diagonal : r.backPlane - r.frontPlane + r0);
        // The parallel view is expressed as a lens angle that spans the smaller side at the
        // target's distance of 2 r0. A height of 10, an aspect of 1.5 and r0 = 5 give 2 atan(5 /
        // 10), about 53.1 degrees.
        double h = r.aspect <= 1.0 ? r.viewHeight * r.aspect / 2.0 : r.viewHeight / 2.0;
        basic.lensAngle = static_cast<float>(2.0 * std::atan(h / (2.0 * r0)) * degrees);
    } else {
        basic.nearDistance = static_cast<float>(perspectiveNear(r, dist, diagonal));
        basic.farDistance = static_cast<float>(r.backClipOn == 0 ? 3.0 * diagonal : dist + r.backPlane);
        basic.lensAngle = static_cast<float>(2.0 * std::atan(smallerHalfExtent(r) / r.viewDistance) * degrees);
    }
    std::memcpy(basic.unused, unused, sizeof unused);
}

const BasicCamera& basicCamera() { return basic; }

void subtractVectors(const double a[3], const double b[3], double out[3])
{
    for (int i = 0; i < 3; ++i)
        out[i] = a[i] - b[i];
}

void addVectors(const double a[3], const double b[3], double out[3])
{
    for (int i = 0; i < 3; ++i)
        out[i] = a[i] + b[i];
}

void scaleVector(double s, const double v[3], double out[3])
{
    for (int i = 0; i < 3; ++i)
        out[i] = s * v[i];
}

void crossProduct(const double a[3], const double b[3], double out[3])
{
    // Computed into a local first, so out may be one of the inputs.
    double r[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    copy3(r, out);
}

int normalizeDirection(double v[3])
{
    double n = length(v);
    // Written as a negated comparison so that a NaN length is refused too. The vector is left
    // unchanged in that case.
    if (!(n > 0))
        return 0;
    for (int i = 0; i < 3; ++i)
        v[i] /= n;
    return 1;
}

// Returns two points, not directions, at the distance of p2 from the origin: a in the plane,
// perpendicular to the line from o to p1, and b along the plane's normal. With o at the origin, p1
// = (1, 0, 0) and p2 = (0, 1, 0), a is (0, 1, 0) and b is (0, 0, -1). On 0 neither output is
// written.
int computePlaneAxes(const double o[3], const double p1[3], const double p2[3], double a[3], double b[3])
{
    double op1[3], p1p2[3], n[3], x[3];
    subtractVectors(o, p1, op1);
    subtractVectors(p1, p2, p1p2);
    crossProduct(op1, p1p2, n);
    if (normalizeDirection(n) == 0)
        return 0;
    crossProduct(n, op1, x);
    normalizeDirection(x);
    double d[3];
    subtractVectors(o, p2, d);
    double r = length(d);
    // A p2 that practically coincides with o would collapse both points onto the origin, so a unit
    // distance is used.
    if (r < 1e-6)
        r = 1.0;
    for (int i = 0; i < 3; ++i) {
        a[i] = o[i] - r * x[i];
        b[i] = o[i] - r * n[i];
    }
    return 1;
}

double imageAspectOfMap(const char*) { return 1.0; }

void entityGraphicsUpdate(const tvdsName* entity)
{
    TvDbEntity* object = openObjectByName(entity, true);
    if (object == nullptr)
        return;
    // No property changes through this object, so the graphics must be marked as modified
    // explicitly. Closing ends the write access, which would otherwise block later opens of the
    // entity.
    object->recordGraphicsModified();
    object->close();
}
