// The meshes of single entities in their block's coordinates: faces,
// solids and traces, polyface and polygon meshes, and the curves that have
// a surface (a line, an arc or a 2D polyline with thickness, a circle as a
// disc or a cylinder), and landscape plants as the quads of the basic
// renderer. Curves are cut into straight pieces by FACETRES and
// SPLINESEGS. Extruded outlines are wound so that their faces look
// outwards.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/sysvars.h"
#include "db/database.h"
#include "facet/facet.h"

namespace tvplat {

namespace {

constexpr double twoPi = 6.28318530717958647692;
// Thickness below this is none: the curve has no surface.
constexpr double leastThickness = 1e-6;
// The bounds on the segments of a full circle.
constexpr int fewestSegments = 8;
constexpr int mostSegments = 2048;

// Polyline and vertex flags.
enum {
    polylineClosed = 1,
    polylineSplineFrame = 16,  // of a VERTEX: a spline's control point, not on the curve
    polyline3d = 8,
    polylineMesh = 16,
    polylineClosedN = 32,
    polylineFaces = 64,
    vertexOfMesh = 64,
    vertexOfFaces = 128,
};

double dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// An entity's own system: its extrusion and the arbitrary axes.
struct Ocs {
    double axis[3][3];

    void toBlock(const double* p, double* out) const
    {
        for (int i = 0; i < 3; ++i)
            out[i] = p[0] * axis[0][i] + p[1] * axis[1][i] + p[2] * axis[2][i];
    }
    const double* normal() const { return axis[2]; }
};

Ocs ocsOf(const Database& db, uint32_t id)
{
    Ocs o;
    double n[3] = {0, 0, 1};
    db.groupPoint(id, 210, n);
    if (!ocsAxes(n, o.axis)) {
        const double z[3] = {0, 0, 1};
        ocsAxes(z, o.axis);
    }
    return o;
}

bool samePoint(const double* a, const double* b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

// Newell's normal of an outline (not normalised).
void outlineNormal(const std::vector<double>& pts, double* n)
{
    n[0] = n[1] = n[2] = 0.0;
    size_t count = pts.size() / 3;
    for (size_t i = 0; i < count; ++i) {
        const double* a = &pts[3 * i];
        const double* b = &pts[3 * ((i + 1) % count)];
        n[0] += (a[1] - b[1]) * (a[2] + b[2]);
        n[1] += (a[2] - b[2]) * (a[0] + b[0]);
        n[2] += (a[0] - b[0]) * (a[1] + b[1]);
    }
}

void reverseOutline(std::vector<double>* pts, std::vector<double>* normals)
{
    size_t count = pts->size() / 3;
    for (size_t i = 0; i < count / 2; ++i)
        for (int c = 0; c < 3; ++c) {
            std::swap((*pts)[3 * i + c], (*pts)[3 * (count - 1 - i) + c]);
            if (normals && !normals->empty())
                std::swap((*normals)[3 * i + c], (*normals)[3 * (count - 1 - i) + c]);
        }
}

// The walls of an outline moved by offset: a quad per edge (a closed
// outline also from its last point to its first), and with caps the
// outline itself at both ends. With side normals (one per outline point)
// the walls carry them and the caps carry the offset's direction. The
// outline is turned first so that the walls look outwards for a closed
// outline, away from the outline's left side for an open one.
void extrude(std::vector<double> pts, std::vector<double> sideNormals, const double* offset, bool closed, bool caps,
             Mesh* mesh)
{
    size_t count = pts.size() / 3;
    if (count < 2 || (closed && count < 3))
        return;
    bool withNormals = !sideNormals.empty();
    if (closed) {
        double n[3];
        outlineNormal(pts, n);
        if (dot(n, offset) < 0)
            reverseOutline(&pts, &sideNormals);
    }
    int32_t base = mesh->vertexCount();
    for (size_t i = 0; i < count; ++i) {
        const double* p = &pts[3 * i];
        double q[3] = {p[0] + offset[0], p[1] + offset[1], p[2] + offset[2]};
        if (withNormals) {
            mesh->addVertex(p, &sideNormals[3 * i]);
            mesh->addVertex(q, &sideNormals[3 * i]);
        } else {
            mesh->addVertex(p);
            mesh->addVertex(q);
        }
    }
    size_t edges = closed ? count : count - 1;
    for (size_t i = 0; i < edges; ++i) {
        int32_t a = base + static_cast<int32_t>(2 * i), b = base + static_cast<int32_t>(2 * ((i + 1) % count));
        mesh->beginFace();
        mesh->addIndex(a);
        mesh->addIndex(b);
        mesh->addIndex(b + 1);
        mesh->addIndex(a + 1);
    }
    if (!caps || !closed)
        return;
    double length = std::sqrt(dot(offset, offset));
    double up[3] = {offset[0] / length, offset[1] / length, offset[2] / length};
    double down[3] = {-up[0], -up[1], -up[2]};
    int32_t bottom = mesh->vertexCount(), top = bottom;
    if (withNormals) {
        for (size_t i = 0; i < count; ++i)
            mesh->addVertex(&pts[3 * i], down);
        top = mesh->vertexCount();
        for (size_t i = 0; i < count; ++i) {
            const double* p = &pts[3 * i];
            double q[3] = {p[0] + offset[0], p[1] + offset[1], p[2] + offset[2]};
            mesh->addVertex(q, up);
        }
    }
    // The bottom against the offset, the top along it.
    mesh->beginFace();
    for (size_t i = count; i-- > 0;)
        mesh->addIndex(withNormals ? bottom + static_cast<int32_t>(i) : base + static_cast<int32_t>(2 * i));
    mesh->beginFace();
    for (size_t i = 0; i < count; ++i)
        mesh->addIndex(withNormals ? top + static_cast<int32_t>(i) : base + static_cast<int32_t>(2 * i + 1));
}

// One outline as a single face.
void flatFace(const std::vector<double>& pts, Mesh* mesh)
{
    size_t count = pts.size() / 3;
    if (count < 3)
        return;
    int32_t base = mesh->vertexCount();
    mesh->beginFace();
    for (size_t i = 0; i < count; ++i) {
        mesh->addVertex(&pts[3 * i]);
        mesh->addIndex(base + static_cast<int32_t>(i));
    }
}

double thicknessOf(const Database& db, uint32_t id) { return db.groupReal(id, 39, 0.0); }

bool hasThickness(double t) { return std::fabs(t) >= leastThickness; }

void offsetAlong(const double* normal, double t, double* offset)
{
    for (int i = 0; i < 3; ++i)
        offset[i] = normal[i] * t;
}

// Segments of an arc of the sweep (radians) at the resolution of a full
// circle.
int arcSegments(double sweep, int segments)
{
    int n = static_cast<int>(std::ceil(segments * std::fabs(sweep) / twoPi - 1e-9));
    return std::max(1, n);
}

// Points of an arc in its own system at elevation z, with their outward
// radial directions (in block coordinates).
void arcPoints(const Ocs& o, const double* centre, double r, double start, double sweep, int pieces, bool closed,
               std::vector<double>* pts, std::vector<double>* radial)
{
    int count = closed ? pieces : pieces + 1;
    for (int k = 0; k < count; ++k) {
        double a = start + sweep * k / pieces;
        double c = std::cos(a), s = std::sin(a);
        double local[3] = {centre[0] + r * c, centre[1] + r * s, centre[2]};
        double dir[3] = {c, s, 0.0};
        double p[3], d[3];
        o.toBlock(local, p);
        o.toBlock(dir, d);
        pts->insert(pts->end(), p, p + 3);
        if (radial)
            radial->insert(radial->end(), d, d + 3);
    }
}

bool mesh3dFace(const Database& db, uint32_t id, Mesh* mesh)
{
    double p[4][3];
    if (!db.groupPoint(id, 10, p[0]) || !db.groupPoint(id, 11, p[1]) || !db.groupPoint(id, 12, p[2]))
        return false;
    if (!db.groupPoint(id, 13, p[3]))
        std::memcpy(p[3], p[2], sizeof p[3]);
    std::vector<double> pts;
    int corners = samePoint(p[3], p[2]) ? 3 : 4;
    for (int i = 0; i < corners; ++i)
        pts.insert(pts.end(), p[i], p[i] + 3);
    flatFace(pts, mesh);
    return true;
}

// A solid's or a trace's corners run 1-2-4-3 round its outline.
bool meshPlanar(const Database& db, uint32_t id, Mesh* mesh)
{
    double p[4][3];
    if (!db.groupPoint(id, 10, p[0]) || !db.groupPoint(id, 11, p[1]) || !db.groupPoint(id, 12, p[2]))
        return false;
    if (!db.groupPoint(id, 13, p[3]))
        std::memcpy(p[3], p[2], sizeof p[3]);
    Ocs o = ocsOf(db, id);
    std::vector<double> pts;
    const int order[4] = {0, 1, 3, 2};
    bool triangle = samePoint(p[3], p[2]);
    for (int k = 0; k < 4; ++k) {
        int i = order[k];
        if (triangle && i == 3)
            continue;
        double w[3];
        o.toBlock(p[i], w);
        pts.insert(pts.end(), w, w + 3);
    }
    double t = thicknessOf(db, id);
    if (!hasThickness(t)) {
        flatFace(pts, mesh);
        return true;
    }
    double offset[3];
    offsetAlong(o.normal(), t, offset);
    extrude(pts, {}, offset, true, true, mesh);
    return true;
}

bool meshLine(const Database& db, uint32_t id, Mesh* mesh)
{
    double t = thicknessOf(db, id);
    double a[3], b[3];
    if (!hasThickness(t) || !db.groupPoint(id, 10, a) || !db.groupPoint(id, 11, b) || samePoint(a, b))
        return false;
    double n[3] = {0, 0, 1};
    db.groupPoint(id, 210, n);
    double length = std::sqrt(dot(n, n));
    if (!(length > 0))
        return false;
    double offset[3];
    for (int i = 0; i < 3; ++i)
        offset[i] = n[i] / length * t;
    std::vector<double> pts(a, a + 3);
    pts.insert(pts.end(), b, b + 3);
    extrude(pts, {}, offset, false, false, mesh);
    return true;
}

bool meshCircle(const Database& db, uint32_t id, bool arc, bool wantNormals, int segments, Mesh* mesh)
{
    double centre[3];
    double r = db.groupReal(id, 40, 0.0);
    if (!db.groupPoint(id, 10, centre) || !(r > 0) || !std::isfinite(r))
        return false;
    double t = thicknessOf(db, id);
    if (arc && !hasThickness(t))
        return false;
    Ocs o = ocsOf(db, id);
    double start = 0.0, sweep = twoPi;
    if (arc) {
        start = db.groupReal(id, 50, 0.0);
        double end = db.groupReal(id, 51, 0.0);
        if (!std::isfinite(start) || !std::isfinite(end))
            return false;
        sweep = std::fmod(end - start, twoPi);
        if (sweep <= 0)
            sweep += twoPi;
    }
    int pieces = arc ? arcSegments(sweep, segments) : segments;
    std::vector<double> pts, radial;
    arcPoints(o, centre, r, start, sweep, pieces, !arc, &pts, wantNormals ? &radial : nullptr);
    if (!hasThickness(t)) {
        flatFace(pts, mesh);
        return true;
    }
    double offset[3];
    offsetAlong(o.normal(), t, offset);
    // An arc's wall looks away from its centre: its points run round the
    // centre counter-clockwise, so the wall is turned for the offset.
    if (arc && t < 0)
        reverseOutline(&pts, &radial);
    extrude(pts, radial, offset, !arc, !arc, mesh);
    return true;
}

// A 2D polyline with thickness: its walls along the outline, bulges cut
// into arcs.
bool meshPolyline2d(const Database& db, uint32_t id, int flags, int segments, Mesh* mesh)
{
    double t = thicknessOf(db, id);
    if (!hasThickness(t))
        return false;
    Ocs o = ocsOf(db, id);
    double level[3] = {0, 0, 0};
    db.groupPoint(id, 10, level);
    struct Corner {
        double x, y, bulge;
    };
    std::vector<Corner> corners;
    uint32_t subs = db.object(id).aux;
    for (uint32_t v = id + 1; v <= id + subs && db.valid(v); ++v) {
        if (db.typeOf(v) != "VERTEX")
            continue;
        if (db.groupInt(v, 70, 0) & polylineSplineFrame)
            continue;
        double p[3];
        if (!db.groupPoint(v, 10, p))
            continue;
        corners.push_back({p[0], p[1], db.groupReal(v, 42, 0.0)});
    }
    bool closed = (flags & polylineClosed) != 0;
    size_t n = corners.size();
    if (n < 2)
        return false;
    std::vector<double> pts;
    auto add = [&](double x, double y) {
        double local[3] = {x, y, level[2]}, w[3];
        o.toBlock(local, w);
        if (pts.size() >= 3 && samePoint(&pts[pts.size() - 3], w))
            return;
        pts.insert(pts.end(), w, w + 3);
    };
    size_t edges = closed ? n : n - 1;
    for (size_t i = 0; i < edges; ++i) {
        const Corner& a = corners[i];
        const Corner& b = corners[(i + 1) % n];
        add(a.x, a.y);
        double bulge = a.bulge;
        if (bulge == 0.0 || !std::isfinite(bulge))
            continue;
        // The arc through a and b whose included angle is 4 atan(bulge).
        double theta = 4.0 * std::atan(bulge);
        double dx = b.x - a.x, dy = b.y - a.y;
        double chord = std::sqrt(dx * dx + dy * dy);
        if (!(chord > 0))
            continue;
        double radius = chord / (2.0 * std::sin(std::fabs(theta) / 2.0));
        double mx = (a.x + b.x) / 2.0, my = (a.y + b.y) / 2.0;
        double h = radius * std::cos(theta / 2.0);
        // The centre lies to the left of a->b for a positive bulge.
        double side = bulge > 0 ? 1.0 : -1.0;
        double cx = mx - side * h * dy / chord, cy = my + side * h * dx / chord;
        double startAngle = std::atan2(a.y - cy, a.x - cx);
        int pieces = arcSegments(theta, segments);
        for (int k = 1; k < pieces; ++k) {
            double angle = startAngle + theta * k / pieces;
            add(cx + radius * std::cos(angle), cy + radius * std::sin(angle));
        }
    }
    if (!closed)
        add(corners[n - 1].x, corners[n - 1].y);
    else if (pts.size() >= 6 && samePoint(&pts[0], &pts[pts.size() - 3]))
        pts.resize(pts.size() - 3);
    double offset[3];
    offsetAlong(o.normal(), t, offset);
    extrude(pts, {}, offset, closed && pts.size() >= 9, false, mesh);
    return true;
}

// A polyface mesh: position vertices, then face records of up to four
// indices counted from 1 (negative: the edge from it is invisible).
bool meshPolyface(const Database& db, uint32_t id, Mesh* mesh)
{
    uint32_t subs = db.object(id).aux;
    int32_t base = mesh->vertexCount();
    std::vector<uint32_t> faceRecords;
    for (uint32_t v = id + 1; v <= id + subs && db.valid(v); ++v) {
        if (db.typeOf(v) != "VERTEX")
            continue;
        int64_t f = db.groupInt(v, 70, 0);
        if (!(f & vertexOfFaces))
            continue;
        if (f & vertexOfMesh) {
            double p[3] = {0, 0, 0};
            db.groupPoint(v, 10, p);
            mesh->addVertex(p);
        } else {
            faceRecords.push_back(v);
        }
    }
    int64_t count = mesh->vertexCount() - base;
    for (uint32_t v : faceRecords) {
        int32_t corner[4];
        int n = 0;
        bool damaged = false;
        for (int code = 71; code <= 74; ++code) {
            int64_t i = db.groupInt(v, code, 0);
            if (i == 0)
                continue;
            i = i < 0 ? -i : i;
            if (i > count) {
                damaged = true;
                break;
            }
            corner[n++] = base + static_cast<int32_t>(i - 1);
        }
        if (damaged || n < 3)
            continue;
        mesh->beginFace();
        for (int k = 0; k < n; ++k)
            mesh->addIndex(corner[k]);
    }
    return true;
}

// A polygon mesh of M x N vertices, row by row: a quad between each two
// rows and columns, closed round M and N by its flags.
bool meshPolygonMesh(const Database& db, uint32_t id, int flags, Mesh* mesh)
{
    int64_t m = db.groupInt(id, 71, 0), n = db.groupInt(id, 72, 0);
    if (m < 2 || n < 2)
        return false;
    uint32_t subs = db.object(id).aux;
    int32_t base = mesh->vertexCount();
    int64_t wanted = m * n;
    for (uint32_t v = id + 1; v <= id + subs && db.valid(v) && mesh->vertexCount() - base < wanted; ++v) {
        if (db.typeOf(v) != "VERTEX")
            continue;
        double p[3] = {0, 0, 0};
        db.groupPoint(v, 10, p);
        mesh->addVertex(p);
    }
    if (mesh->vertexCount() - base < wanted) {
        mesh->clear();
        return false;
    }
    bool closedM = flags & polylineClosed, closedN = flags & polylineClosedN;
    int64_t rows = closedM ? m : m - 1, columns = closedN ? n : n - 1;
    for (int64_t i = 0; i < rows; ++i)
        for (int64_t j = 0; j < columns; ++j) {
            int64_t i1 = (i + 1) % m, j1 = (j + 1) % n;
            mesh->beginFace();
            mesh->addIndex(base + static_cast<int32_t>(i * n + j));
            mesh->addIndex(base + static_cast<int32_t>(i * n + j1));
            mesh->addIndex(base + static_cast<int32_t>(i1 * n + j1));
            mesh->addIndex(base + static_cast<int32_t>(i1 * n + j));
        }
    return true;
}

double length(const double* v) { return std::sqrt(dot(v, v)); }

// A landscape plant for the basic renderer: a quad standing on its
// position, its height tall and height x aspect wide, along the plant's X
// axis (alignments 1 and 2) or across the view (0 and 3, turning to the
// eye); alignments 2 and 3 add the quad at a right angle to the first.
// Seen from the front its corners run counter-clockwise from the bottom
// left.
bool meshPlant(const Database& db, uint32_t id, Mesh* mesh)
{
    double at[3], x[3] = {1, 0, 0}, z[3] = {0, 0, 1};
    double height = db.groupReal(id, 40, 0.0), aspect = db.groupReal(id, 41, 1.0);
    int64_t alignment = db.groupInt(id, 70, 0);
    if (!db.groupPoint(id, 10, at) || !(height > 0) || !(aspect > 0) || !std::isfinite(height * aspect))
        return false;
    db.groupPoint(id, 11, x);
    db.groupPoint(id, 13, z);
    if (!(length(z) > 0))
        return false;
    for (int i = 0; i < 3; ++i)
        z[i] /= length(z);
    double across[3];
    bool turning = alignment == 0 || alignment == 3;
    if (turning) {
        // Across the view: the plant's up crossed with the direction to
        // the eye.
        double view[3] = {0, 0, 1}, world[3];
        varPoint("VIEWDIR", view);
        ucsDirectionToWorld(view, world);
        double c[3] = {
            z[1] * world[2] - z[2] * world[1], z[2] * world[0] - z[0] * world[2], z[0] * world[1] - z[1] * world[0]};
        std::memcpy(across, c, sizeof c);
    }
    if (!turning || !(length(across) > 1e-12)) {
        // The plant's X axis, made square to its up.
        double d = dot(x, z);
        for (int i = 0; i < 3; ++i)
            across[i] = x[i] - d * z[i];
    }
    double n = length(across);
    if (!(n > 1e-12))
        return false;
    double half = height * aspect / 2;
    double second[3] = {
        z[1] * across[2] - z[2] * across[1], z[2] * across[0] - z[0] * across[2], z[0] * across[1] - z[1] * across[0]};
    int quads = alignment == 2 || alignment == 3 ? 2 : 1;
    for (int q = 0; q < quads; ++q) {
        const double* u = q == 0 ? across : second;
        double un = length(u);
        std::vector<double> pts;
        for (int corner = 0; corner < 4; ++corner) {
            double side = corner == 0 || corner == 3 ? -half : half;
            double up = corner >= 2 ? height : 0.0;
            for (int i = 0; i < 3; ++i)
                pts.push_back(at[i] + side * u[i] / un + up * z[i]);
        }
        flatFace(pts, mesh);
    }
    return true;
}

}  // namespace

int32_t Mesh::addVertex(const double* p)
{
    vertices.insert(vertices.end(), p, p + 3);
    return vertexCount() - 1;
}

int32_t Mesh::addVertex(const double* p, const double* normal)
{
    normals.insert(normals.end(), normal, normal + 3);
    return addVertex(p);
}

int circleSegments()
{
    double resolution = varReal("FACETRES");
    double segments = std::fabs(static_cast<double>(varShort("SPLINESEGS")));
    double n = std::round(4.0 * segments * resolution);
    if (!(n >= fewestSegments))
        return fewestSegments;
    return n > mostSegments ? mostSegments : static_cast<int>(n);
}

bool meshEntity(const Database& db, uint32_t id, bool wantNormals, int segments, Mesh* mesh)
{
    mesh->clear();
    const std::string& type = db.typeOf(id);
    bool made = false;
    if (type == "3DFACE") {
        made = mesh3dFace(db, id, mesh);
    } else if (type == "SOLID" || type == "TRACE") {
        made = meshPlanar(db, id, mesh);
    } else if (type == "LINE") {
        made = meshLine(db, id, mesh);
    } else if (type == "CIRCLE" || type == "ARC") {
        made = meshCircle(db, id, type == "ARC", wantNormals, segments, mesh);
    } else if (type == "LSPLANT") {
        made = meshPlant(db, id, mesh);
    } else if (type == "POLYLINE") {
        int flags = static_cast<int>(db.groupInt(id, 70, 0));
        if (flags & polylineFaces)
            made = meshPolyface(db, id, mesh);
        else if (flags & polylineMesh)
            made = meshPolygonMesh(db, id, flags, mesh);
        else if (!(flags & polyline3d))
            made = meshPolyline2d(db, id, flags, segments, mesh);
    }
    if (!made)
        return false;
    dropCollapsedCorners(mesh);
    return mesh->faceCount() > 0;
}

void dropCollapsedCorners(Mesh* mesh)
{
    std::vector<int32_t> starts, indices;
    starts.reserve(mesh->faceStart.size());
    indices.reserve(mesh->indices.size());
    auto at = [&](int32_t i) { return &mesh->vertices[3 * static_cast<size_t>(i)]; };
    for (size_t f = 0; f < mesh->faceCount(); ++f) {
        size_t begin = indices.size();
        for (size_t k = mesh->faceBegin(f); k < mesh->faceEnd(f); ++k) {
            int32_t i = mesh->indices[k];
            if (indices.size() > begin && samePoint(at(indices.back()), at(i)))
                continue;
            indices.push_back(i);
        }
        while (indices.size() - begin > 1 && samePoint(at(indices.back()), at(indices[begin])))
            indices.pop_back();
        if (indices.size() - begin < 3) {
            indices.resize(begin);
            continue;
        }
        starts.push_back(static_cast<int32_t>(begin));
    }
    mesh->faceStart.swap(starts);
    mesh->indices.swap(indices);
}

}  // namespace tvplat
