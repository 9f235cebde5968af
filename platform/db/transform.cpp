// Entities moved, turned, scaled and mirrored by a matrix that keeps their
// shape (a rotation or a mirror, one scale factor, a translation): world
// points are transformed, points in an entity's own system go through the
// world into the system of its transformed extrusion, sizes scale, angles
// follow their directions. Extended data follows as the host promises:
// world positions (1011) are transformed and distances (1041) scaled.
#include <cmath>
#include <cstring>

#include "app/hostapp.h"
#include "core/hostcore.h"
#include "core/rbkind.h"
#include "db/database.h"
#include "tv/tved.h"

namespace tvplat {
std::vector<tvdsName> selectionMembers(const tvdsName& set, bool* valid);
}  // namespace tvplat

namespace {

using namespace tvplat;

constexpr double twoPi = 6.28318530717958647692;
// Components of a transformed unit vector below this are taken as 0, so
// that a quarter turn of the Z axis gives the Z axis again.
constexpr double negligible = 1e-12;

double dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void rotate(const Similarity& s, const double* v, double* out)
{
    double r[3];
    for (int i = 0; i < 3; ++i)
        r[i] = s.rotation[i][0] * v[0] + s.rotation[i][1] * v[1] + s.rotation[i][2] * v[2];
    std::memcpy(out, r, sizeof r);
}

void transformPoint(const Similarity& s, const double* p, double* out)
{
    double r[3];
    for (int i = 0; i < 3; ++i)
        r[i] = s.matrix[i][0] * p[0] + s.matrix[i][1] * p[1] + s.matrix[i][2] * p[2] + s.matrix[i][3];
    std::memcpy(out, r, sizeof r);
}

// A unit vector turned, its negligible components cleared.
void turnUnit(const Similarity& s, const double* v, double* out)
{
    rotate(s, v, out);
    for (int i = 0; i < 3; ++i)
        if (std::fabs(out[i]) < negligible)
            out[i] = 0.0;
    double n = std::sqrt(dot(out, out));
    for (int i = 0; i < 3; ++i)
        out[i] /= n;
}

double angleIn(const double axes[3][3], const double* direction)
{
    double a = std::atan2(dot(direction, axes[1]), dot(direction, axes[0]));
    if (std::fabs(a) < negligible)
        return 0.0;
    return a < 0 ? a + twoPi : a;
}

// An entity's own system before and after.
struct Systems {
    double before[3][3];
    double after[3][3];
    double normal[3];  // the new extrusion
};

Systems systemsOf(const Similarity& s, const double normal[3])
{
    Systems sys;
    if (!ocsAxes(normal, sys.before)) {
        const double z[3] = {0, 0, 1};
        ocsAxes(z, sys.before);
    }
    turnUnit(s, sys.before[2], sys.normal);
    ocsAxes(sys.normal, sys.after);
    return sys;
}

void ocsToWorld(const double axes[3][3], const double* p, double* out)
{
    for (int i = 0; i < 3; ++i)
        out[i] = p[0] * axes[0][i] + p[1] * axes[1][i] + p[2] * axes[2][i];
}

void worldToOcs(const double axes[3][3], const double* w, double* out)
{
    double r[3] = {dot(w, axes[0]), dot(w, axes[1]), dot(w, axes[2])};
    std::memcpy(out, r, sizeof r);
}

void transformOcsPoint(const Similarity& s, const Systems& sys, double* p)
{
    double w[3];
    ocsToWorld(sys.before, p, w);
    transformPoint(s, w, w);
    worldToOcs(sys.after, w, p);
}

// The direction at angle a of the old system, as an angle of the new one.
double transformAngle(const Similarity& s, const Systems& sys, double a)
{
    double d[3], w[3];
    for (int i = 0; i < 3; ++i)
        d[i] = std::cos(a) * sys.before[0][i] + std::sin(a) * sys.before[1][i];
    rotate(s, d, w);
    return angleIn(sys.after, w);
}

Item* findItem(std::vector<Item>& groups, int code)
{
    for (Item& item : groups)
        if (item.code == code)
            return &item;
    return nullptr;
}

void scaleReal(std::vector<Item>& groups, int code, double factor)
{
    if (Item* item = findItem(groups, code))
        item->real *= factor;
}

void transformWorldPoints(const Similarity& s, std::vector<Item>& groups, int from, int to)
{
    for (Item& item : groups)
        if (item.code >= from && item.code <= to && item.kind == static_cast<uint8_t>(RbKind::Point))
            transformPoint(s, item.point, item.point);
}

// The extrusion of an entity's groups, (0, 0, 1) when it has none.
void normalOf(std::vector<Item>& groups, double normal[3])
{
    normal[0] = normal[1] = 0.0;
    normal[2] = 1.0;
    if (Item* item = findItem(groups, 210))
        std::memcpy(normal, item->point, 3 * sizeof(double));
}

// Writes the new extrusion, adding the group only when it is not the
// world Z or the entity had one.
void setNormal(std::vector<Item>& groups, const double normal[3])
{
    if (Item* item = findItem(groups, 210)) {
        std::memcpy(item->point, normal, 3 * sizeof(double));
        return;
    }
    if (normal[0] == 0.0 && normal[1] == 0.0 && normal[2] == 1.0)
        return;
    Item item = pointItem(210, normal);
    auto at = groups.begin();
    while (at != groups.end() && at->code <= 210)
        ++at;
    groups.insert(at, item);
}

void transformOcsPoints(const Similarity& s, const Systems& sys, std::vector<Item>& groups, int from, int to)
{
    for (Item& item : groups)
        if (item.code >= from && item.code <= to && item.kind == static_cast<uint8_t>(RbKind::Point))
            transformOcsPoint(s, sys, item.point);
}

// An insert: its point, scales, rotation and extrusion. Its new Y axis is
// the old one turned, so a mirror shows as a negative X scale.
void transformInsert(const Similarity& s, std::vector<Item>& groups)
{
    double normal[3];
    normalOf(groups, normal);
    Systems sys = systemsOf(s, normal);
    transformOcsPoints(s, sys, groups, 10, 10);
    double theta = 0;
    if (Item* r = findItem(groups, 50))
        theta = r->real;
    double ex[3], ey[3];
    for (int i = 0; i < 3; ++i) {
        ex[i] = std::cos(theta) * sys.before[0][i] + std::sin(theta) * sys.before[1][i];
        ey[i] = -std::sin(theta) * sys.before[0][i] + std::cos(theta) * sys.before[1][i];
    }
    double rx[3], ry[3];
    rotate(s, ex, rx);
    rotate(s, ey, ry);
    double newTheta = std::atan2(-dot(ry, sys.after[0]), dot(ry, sys.after[1]));
    if (std::fabs(newTheta) < negligible)
        newTheta = 0.0;
    if (newTheta < 0)
        newTheta += twoPi;
    double newEx[3];
    for (int i = 0; i < 3; ++i)
        newEx[i] = std::cos(newTheta) * sys.after[0][i] + std::sin(newTheta) * sys.after[1][i];
    double xSign = dot(rx, newEx) < 0 ? -1.0 : 1.0;
    auto setReal = [&](int code, double value) {
        if (Item* item = findItem(groups, code)) {
            item->real = value;
            return;
        }
        Item item = realItem(code, value);
        auto at = groups.begin();
        while (at != groups.end() && at->code <= code)
            ++at;
        groups.insert(at, item);
    };
    Item* sx = findItem(groups, 41);
    Item* sy = findItem(groups, 42);
    Item* sz = findItem(groups, 43);
    double x = sx ? sx->real : 1.0, y = sy ? sy->real : 1.0, z = sz ? sz->real : 1.0;
    setReal(41, x * s.scale * xSign);
    setReal(42, y * s.scale);
    setReal(43, z * s.scale);
    setReal(50, newTheta);
    scaleReal(groups, 44, s.scale);
    scaleReal(groups, 45, s.scale);
    setNormal(groups, sys.normal);
}

// A text (TEXT, ATTRIB, ATTDEF): its points, height and rotation.
void transformText(const Similarity& s, std::vector<Item>& groups)
{
    double normal[3];
    normalOf(groups, normal);
    Systems sys = systemsOf(s, normal);
    transformOcsPoints(s, sys, groups, 10, 11);
    scaleReal(groups, 40, s.scale);
    if (Item* r = findItem(groups, 50))
        r->real = transformAngle(s, sys, r->real);
    setNormal(groups, sys.normal);
}

void transformCircle(const Similarity& s, std::vector<Item>& groups, bool arc)
{
    double normal[3];
    normalOf(groups, normal);
    Systems sys = systemsOf(s, normal);
    transformOcsPoints(s, sys, groups, 10, 10);
    scaleReal(groups, 39, s.scale);
    scaleReal(groups, 40, s.scale);
    if (arc) {
        Item* start = findItem(groups, 50);
        Item* end = findItem(groups, 51);
        if (start && end) {
            double a = transformAngle(s, sys, start->real), b = transformAngle(s, sys, end->real);
            // A mirror runs the arc the other way round.
            start->real = s.mirror ? b : a;
            end->real = s.mirror ? a : b;
        }
    }
    setNormal(groups, sys.normal);
}

void transformPlanar(const Similarity& s, std::vector<Item>& groups)
{
    double normal[3];
    normalOf(groups, normal);
    Systems sys = systemsOf(s, normal);
    transformOcsPoints(s, sys, groups, 10, 13);
    scaleReal(groups, 39, s.scale);
    setNormal(groups, sys.normal);
}

// The extrusion of a world-coordinate entity (LINE, POINT) only gives the
// direction of its thickness.
void transformWorldEntity(const Similarity& s, std::vector<Item>& groups)
{
    transformWorldPoints(s, groups, 10, 18);
    if (Item* item = findItem(groups, 210))
        turnUnit(s, item->point, item->point);
    scaleReal(groups, 39, s.scale);
}

void transformXData(const Similarity& s, std::vector<Item>& xdata)
{
    for (Item& item : xdata) {
        if (item.code == 1011)
            transformPoint(s, item.point, item.point);
        else if (item.code == 1041)
            item.real *= s.scale;
    }
}

}  // namespace

namespace tvplat {

bool similarityOf(const double m[4][4], Similarity* s)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (!std::isfinite(m[i][j]))
                return false;
    if (m[3][0] != 0.0 || m[3][1] != 0.0 || m[3][2] != 0.0 || m[3][3] != 1.0)
        return false;
    double column[3][3], lengths[3];
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i)
            column[j][i] = m[i][j];
        lengths[j] = std::sqrt(dot(column[j], column[j]));
    }
    double scale = (lengths[0] + lengths[1] + lengths[2]) / 3.0;
    if (!(scale > 1e-12))
        return false;
    const double tolerance = 1e-9;
    for (int j = 0; j < 3; ++j) {
        if (std::fabs(lengths[j] - scale) > tolerance * scale)
            return false;
        for (int k = j + 1; k < 3; ++k)
            if (std::fabs(dot(column[j], column[k])) > tolerance * scale * scale)
                return false;
    }
    std::memcpy(s->matrix, m, sizeof s->matrix);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            s->rotation[i][j] = m[i][j] / scale;
    double det = s->rotation[0][0] * (s->rotation[1][1] * s->rotation[2][2] - s->rotation[1][2] * s->rotation[2][1]) -
                 s->rotation[0][1] * (s->rotation[1][0] * s->rotation[2][2] - s->rotation[1][2] * s->rotation[2][0]) +
                 s->rotation[0][2] * (s->rotation[1][0] * s->rotation[2][1] - s->rotation[1][1] * s->rotation[2][0]);
    s->scale = scale;
    s->mirror = det < 0;
    return true;
}

static void transformGroups(const std::string& type, const Similarity& s, std::vector<Item>& groups, bool worldVertices)
{
    if (type == "INSERT")
        transformInsert(s, groups);
    else if (type == "TEXT" || type == "ATTRIB" || type == "ATTDEF")
        transformText(s, groups);
    else if (type == "CIRCLE" || type == "ARC")
        transformCircle(s, groups, type == "ARC");
    else if (type == "SOLID" || type == "TRACE")
        transformPlanar(s, groups);
    else if (type == "VERTEX" && worldVertices)
        transformWorldPoints(s, groups, 10, 10);
    else if (type == "SEQEND")
        return;
    else
        transformWorldEntity(s, groups);
}

void transformEntity(Database& db, uint32_t id, const Similarity& s)
{
    const std::string type = db.typeOf(id);
    std::vector<Item> groups = db.groupVector(id), xdata = db.xdataVector(id);
    uint32_t subs = db.object(id).aux;
    if (type == "POLYLINE") {
        int flags = static_cast<int>(db.groupInt(id, 70, 0));
        bool world = (flags & (8 | 16 | 64)) != 0;
        if (world) {
            transformWorldPoints(s, groups, 10, 10);
        } else {
            // A 2D polyline: its vertices in its own system at its
            // elevation (the z of its group 10).
            double normal[3];
            normalOf(groups, normal);
            Systems sys = systemsOf(s, normal);
            double elevation = 0;
            if (Item* p = findItem(groups, 10))
                elevation = p->point[2];
            double level[3] = {0, 0, elevation};
            transformOcsPoint(s, sys, level);
            level[0] = level[1] = 0.0;
            if (Item* p = findItem(groups, 10)) {
                std::memcpy(p->point, level, sizeof level);
            } else {
                auto at = groups.begin();
                while (at != groups.end() && at->code <= 10)
                    ++at;
                groups.insert(at, pointItem(10, level));
            }
            for (uint32_t v = id + 1; v <= id + subs; ++v) {
                if (db.typeOf(v) != "VERTEX")
                    continue;
                std::vector<Item> vg = db.groupVector(v), vx = db.xdataVector(v);
                if (Item* p = findItem(vg, 10)) {
                    p->point[2] = elevation;
                    transformOcsPoint(s, sys, p->point);
                }
                scaleReal(vg, 40, s.scale);
                scaleReal(vg, 41, s.scale);
                if (s.mirror)
                    if (Item* bulge = findItem(vg, 42))
                        bulge->real = -bulge->real;
                transformXData(s, vx);
                db.setItems(v, vg, vx);
            }
            scaleReal(groups, 39, s.scale);
            scaleReal(groups, 40, s.scale);
            scaleReal(groups, 41, s.scale);
            setNormal(groups, sys.normal);
            transformXData(s, xdata);
            db.setItems(id, groups, xdata);
            return;
        }
    } else {
        transformGroups(type, s, groups, false);
    }
    transformXData(s, xdata);
    db.setItems(id, groups, xdata);
    bool worldVertices = type == "POLYLINE";
    for (uint32_t sub = id + 1; sub <= id + subs; ++sub) {
        std::vector<Item> sg = db.groupVector(sub), sx = db.xdataVector(sub);
        transformGroups(db.typeOf(sub), s, sg, worldVertices);
        transformXData(s, sx);
        db.setItems(sub, sg, sx);
    }
}

}  // namespace tvplat

using namespace tvplat;

int tvedXformSS(const tvdsName* set, double matrix[4][4])
{
    Database* db = currentDatabase();
    Similarity s;
    if (!db || !set || !matrix || !similarityOf(matrix, &s)) {
        setErrno(TV_ERRNO_BAD_ARGUMENT);
        return TV_ERROR;
    }
    bool valid = false;
    std::vector<tvdsName> names = selectionMembers(*set, &valid);
    if (!valid) {
        setErrno(TV_ERRNO_BAD_SET);
        return TV_ERROR;
    }
    std::vector<uint32_t> ids;
    for (const tvdsName& name : names) {
        uint32_t id = db->idOf(name);
        if (!id || db->isErased(id) || db->object(id).cls != ObjClass::Entity || (db->object(id).flags & ObjSub))
            continue;
        if (db->layerLocked(db->groupText(id, 8))) {
            setErrno(TV_ERRNO_LOCKED_LAYER);
            return TV_ERROR;
        }
        ids.push_back(id);
    }
    for (uint32_t id : ids) {
        transformEntity(*db, id, s);
        db->modified(id);
    }
    return TV_NORMAL;
}
