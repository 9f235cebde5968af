// Coordinate systems: the world, the current UCS (UCSORG, UCSXDIR,
// UCSYDIR), the view's display system (looking along -VIEWDIR at TARGET)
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

// The axes of a plane from its normal: the arbitrary-axis rule.
bool axesFromNormal(const double* normal, Frame* f)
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
    std::memcpy(f->axis[0], x, sizeof x);
    std::memcpy(f->axis[1], y, sizeof y);
    std::memcpy(f->axis[2], z, sizeof z);
    return true;
}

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
    case 1: {
        double x[3], y[3], z[3];
        if (!pointVar("UCSORG", f->origin) || !pointVar("UCSXDIR", x) || !pointVar("UCSYDIR", y))
            return false;
        if (!normalise(x) || !normalise(y))
            return false;
        cross(x, y, z);
        if (!normalise(z))
            return false;
        std::memcpy(f->axis[0], x, sizeof x);
        std::memcpy(f->axis[1], y, sizeof y);
        std::memcpy(f->axis[2], z, sizeof z);
        return true;
    }
    case 2: {
        double direction[3];
        if (!pointVar("VIEWDIR", direction) || !pointVar("TARGET", f->origin))
            return false;
        return axesFromNormal(direction, f);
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
    double world[3];
    for (int i = 0; i < 3; ++i)
        world[i] = (displacement ? 0.0 : a.origin[i]) + point[0] * a.axis[0][i] + point[1] * a.axis[1][i] +
                   point[2] * a.axis[2][i];
    double local[3];
    for (int k = 0; k < 3; ++k) {
        double d[3] = {world[0] - (displacement ? 0.0 : b.origin[0]),
                       world[1] - (displacement ? 0.0 : b.origin[1]),
                       world[2] - (displacement ? 0.0 : b.origin[2])};
        local[k] = d[0] * b.axis[k][0] + d[1] * b.axis[k][1] + d[2] * b.axis[k][2];
    }
    std::memcpy(result, local, sizeof local);
    return TV_NORMAL;
}
