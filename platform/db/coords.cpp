// Coordinate systems: the world, the current UCS (UCSORG, UCSXDIR,
// UCSYDIR), the view's display system (looking along -VIEWDIR at TARGET,
// its X axis the world Z crossed with the direction, turned by VIEWTWIST)
// and an entity's own system, whose axes follow from its extrusion (210)
// by the arbitrary-axis rule.
#include <cmath>
#include <cstring>

#include "app/hostapp.h"
#include "core/hostcore.h"
#include "db/database.h"
#include "tv/tved.h"

namespace {

using namespace tvplat;

struct Frame {
    double origin[3] = {0, 0, 0};
    double axis[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};  // rows: x, y, z in world coordinates
};

void cross(const double* a, const double* b, double* out)
{
    double r[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    std::memcpy(out, r, sizeof r);
}

bool normalise(double* v)
{
    double n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (!(n > 1e-300) || !std::isfinite(n))
        return false;
    for (int i = 0; i < 3; ++i)
        v[i] /= n;
    return true;
}

bool pointVar(const char* name, double* p)
{
    tvResbuf rb{};
    if (tvedGetVar(name, &rb) != TV_NORMAL || (rb.code != TVT_POINT3D && rb.code != TVT_POINT2D))
        return false;
    std::memcpy(p, rb.value.point, 3 * sizeof(double));
    return true;
}

double realVar(const char* name)
{
    tvResbuf rb{};
    return tvedGetVar(name, &rb) == TV_NORMAL && rb.code == TVT_REAL ? rb.value.real : 0.0;
}

bool axesFromNormal(const double* normal, Frame* f) { return ocsAxes(normal, f->axis); }

// The current UCS; the world when its axes are unusable.
Frame ucsFrame()
{
    Frame f;
    double o[3], x[3], y[3], z[3];
    if (!pointVar("UCSORG", o) || !pointVar("UCSXDIR", x) || !pointVar("UCSYDIR", y) || !normalise(x) || !normalise(y))
        return f;
    cross(x, y, z);
    if (!normalise(z))
        return f;
    std::memcpy(f.origin, o, sizeof o);
    std::memcpy(f.axis[0], x, sizeof x);
    std::memcpy(f.axis[1], y, sizeof y);
    std::memcpy(f.axis[2], z, sizeof z);
    return f;
}

void toWorld(const Frame& f, const double* p, bool direction, double* out)
{
    double w[3];
    for (int i = 0; i < 3; ++i)
        w[i] = (direction ? 0.0 : f.origin[i]) + p[0] * f.axis[0][i] + p[1] * f.axis[1][i] + p[2] * f.axis[2][i];
    std::memcpy(out, w, sizeof w);
}

void fromWorld(const Frame& f, const double* w, bool direction, double* out)
{
    double d[3], local[3];
    for (int i = 0; i < 3; ++i)
        d[i] = w[i] - (direction ? 0.0 : f.origin[i]);
    for (int k = 0; k < 3; ++k)
        local[k] = d[0] * f.axis[k][0] + d[1] * f.axis[k][1] + d[2] * f.axis[k][2];
    std::memcpy(out, local, sizeof local);
}

}  // namespace

namespace tvplat {

bool ocsAxes(const double normal[3], double axes[3][3])
{
    double z[3] = {normal[0], normal[1], normal[2]};
    if (!normalise(z))
        return false;
    const double limit = 1.0 / 64.0;
    double worldY[3] = {0, 1, 0}, worldZ[3] = {0, 0, 1}, x[3], y[3];
    if (std::fabs(z[0]) < limit && std::fabs(z[1]) < limit)
        cross(worldY, z, x);
    else
        cross(worldZ, z, x);
    normalise(x);
    cross(z, x, y);
    normalise(y);
    std::memcpy(axes[0], x, sizeof x);
    std::memcpy(axes[1], y, sizeof y);
    std::memcpy(axes[2], z, sizeof z);
    return true;
}

bool displayAxes(const double direction[3], double twist, double axes[3][3])
{
    double z[3] = {direction[0], direction[1], direction[2]};
    if (!normalise(z))
        return false;
    double worldZ[3] = {0, 0, 1}, x[3], y[3];
    cross(worldZ, z, x);
    if (!normalise(x)) {
        // Looking straight along the world Z: the world axes, X reversed
        // when looking up from below.
        double wx[3] = {z[2] < 0 ? -1.0 : 1.0, 0, 0}, wy[3] = {0, 1, 0};
        std::memcpy(x, wx, sizeof x);
        std::memcpy(y, wy, sizeof y);
    } else {
        cross(z, x, y);
        if (!normalise(y)) {
            double wx[3] = {1, 0, 0}, wy[3] = {0, 1, 0};
            std::memcpy(x, wx, sizeof x);
            std::memcpy(y, wy, sizeof y);
        }
    }
    // The twist turns the display's axes about its Z by -twist.
    double c = std::cos(-twist), s = std::sin(-twist);
    for (int i = 0; i < 3; ++i) {
        axes[0][i] = c * x[i] + s * y[i];
        axes[1][i] = -s * x[i] + c * y[i];
        axes[2][i] = z[i];
    }
    return true;
}

void ucsToWorld(const double ucs[3], double world[3]) { toWorld(ucsFrame(), ucs, false, world); }

void worldToUcs(const double world[3], double ucs[3]) { fromWorld(ucsFrame(), world, false, ucs); }

void ucsDirectionToWorld(const double ucs[3], double world[3]) { toWorld(ucsFrame(), ucs, true, world); }

void worldDirectionToUcs(const double world[3], double ucs[3]) { fromWorld(ucsFrame(), world, true, ucs); }

}  // namespace tvplat

namespace {

bool frameOf(const tvResbuf* system, Frame* f)
{
    if (!system)
        return false;
    if (system->code == TVT_ENAME) {
        uint32_t id = 0;
        Database* db = databaseOfName(system->value.name, &id);
        if (!db || db->object(id).cls != ObjClass::Entity)
            return false;
        double normal[3] = {0, 0, 1};
        db->groupPoint(id, 210, normal);
        return axesFromNormal(normal, f);
    }
    if (system->code != TVT_SHORT)
        return false;
    switch (system->value.i16) {
    case 0: return true;
    case 1: *f = ucsFrame(); return true;
    case 2: {
        // The display system: its origin the target, its Z the view
        // direction (both kept in the UCS), turned by the view's twist.
        double target[3], direction[3];
        if (!pointVar("VIEWDIR", direction) || !pointVar("TARGET", target))
            return false;
        Frame ucs = ucsFrame();
        toWorld(ucs, target, false, f->origin);
        toWorld(ucs, direction, true, direction);
        return displayAxes(direction, realVar("VIEWTWIST"), f->axis);
    }
    default: return false;
    }
}

}  // namespace

int tvedTrans(const double* point, const tvResbuf* from, const tvResbuf* to, int displacement, double* result)
{
    Frame a, b;
    if (!point || !result || !frameOf(from, &a) || !frameOf(to, &b)) {
        setErrno(TV_ERRNO_BAD_ARGUMENT);
        return TV_ERROR;
    }
    double world[3], local[3];
    toWorld(a, point, displacement != 0, world);
    fromWorld(b, world, displacement != 0, local);
    std::memcpy(result, local, sizeof local);
    return TV_NORMAL;
}
