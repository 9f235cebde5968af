// The host's own drawing of a viewport: wireframe edges of the drawing's
// faces, lines, polylines and inserts, projected through the current view
// (parallel, or perspective from the eye at VIEWDIR's length) onto the
// background of the space. Lines are clipped to the picture before they
// are stepped, so a drawing far outside the view costs only its clipping.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "core/colours.h"
#include "core/sysvars.h"
#include "db/database.h"
#include "gs/graphics.h"
#include "tv/tved.h"

namespace tvplat {
namespace {

// Fills the pixel buffer with the background, freezes the current view into one projection, then
// walks the members of the model or paper space block and draws their edges as one-pixel lines. An
// insert sends the walk back into drawSpace with a composed transform, a resolved colour and
// layer, and a depth one greater, so nested blocks need no state beyond the call's arguments. Each
// edge passes from block coordinates to the world, to the display system, past the eye cut in
// perspective, to pixels, through the rectangle clip and into the stepping loop. There is no depth
// buffer: later edges overwrite earlier ones.
constexpr int insertDepthLimit = 32;
// The height of the film frame the perspective lens sees, in millimetres.
constexpr double filmHeight = 24.0;

struct Projection {
    double target[3];
    double axes[3][3];
    // The view's centre along the first two display axes, measured from the target; toScreen
    // subtracts it so that this point lands in the middle of the picture.
    double centre[2];
    double scale;  // pixels per drawing unit (at the target for perspective)
    bool perspective;
    double eyeDistance;
    int width, height;
};

struct Transform {
    double m[3][4];  // rows; the translation in the fourth column
};

Transform identityTransform()
{
    Transform t{};
    for (int i = 0; i < 3; ++i)
        t.m[i][i] = 1.0;
    return t;
}

// The result is built in r first, so out may be the same array as p.
void apply(const Transform& t, const double p[3], double out[3])
{
    double r[3];
    for (int i = 0; i < 3; ++i)
        r[i] = t.m[i][0] * p[0] + t.m[i][1] * p[1] + t.m[i][2] * p[2] + t.m[i][3];
    std::memcpy(out, r, sizeof r);
}

// The result applies b first and then a. Both have an implied last row of 0 0 0 1, which is why
// a's translation is added only in the fourth column.
Transform compose(const Transform& a, const Transform& b)
{
    Transform r{};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 4; ++j) {
            double s = j == 3 ? a.m[i][3] : 0.0;
            for (int k = 0; k < 3; ++k)
                s += a.m[i][k] * b.m[k][j];
            r.m[i][j] = s;
        }
    }
    return r;
}

double dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

Projection projectionOfView(int width, int height)
{
    Projection p{};
    p.width = width;
    p.height = height;
    double direction[3] = {0, 0, 1}, target[3] = {0, 0, 0}, centre[3] = {0, 0, 0}, worldCentre[3];
    varPoint("VIEWDIR", direction);
    varPoint("TARGET", target);
    varPoint("VIEWCTR", centre);
    double dirWorld[3];
    // VIEWDIR is turned as a direction, without the UCS origin, while TARGET and VIEWCTR are
    // converted as points. Its length is kept because it becomes the eye distance below.
    ucsDirectionToWorld(direction, dirWorld);
    ucsToWorld(target, p.target);
    ucsToWorld(centre, worldCentre);
    // When no axes can be made from the direction, the world axes stand in, which gives a plan
    // view.
    if (!displayAxes(dirWorld, varReal("VIEWTWIST"), p.axes)) {
        const double world[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        std::memcpy(p.axes, world, sizeof world);
    }
    double d[3] = {worldCentre[0] - p.target[0], worldCentre[1] - p.target[1], worldCentre[2] - p.target[2]};
    p.centre[0] = dot(d, p.axes[0]);
    p.centre[1] = dot(d, p.axes[1]);
    p.perspective = (varShort("VIEWMODE") & 1) != 0;
    p.eyeDistance = std::sqrt(dot(dirWorld, dirWorld));
    double size = varReal("VIEWSIZE");
    double lens = varReal("LENSLENGTH");
    // The height in drawing units that fills the picture. In perspective it is measured at the
    // target by similar triangles: an eye distance of 100 with a lens of 50 sees 100 * 24 / 50 =
    // 48 units, so a picture 480 pixels high gets a scale of 10. A lens of zero or less falls back
    // to VIEWSIZE.
    double seen = p.perspective && lens > 0 ? p.eyeDistance * filmHeight / lens : size;
    // A zero, negative or non-finite height would spoil the division, so the scale is then 1.
    p.scale = seen > 0 && std::isfinite(seen) ? height / seen : 1.0;
    return p;
}

// A world point in the display system (x, y across, z toward the eye).
void toDisplay(const Projection& p, const double w[3], double out[3])
{
    double d[3] = {w[0] - p.target[0], w[1] - p.target[1], w[2] - p.target[2]};
    for (int i = 0; i < 3; ++i)
        out[i] = dot(d, p.axes[i]);
}

// In perspective, offsets from the target grow by eyeDistance / depth: with the eye at 100, a
// point at z 50 is drawn twice as far out and a point at z 0 is unchanged. The caller must have
// cut away what lies at or behind the eye, or depth reaches zero or changes sign. Display y runs
// up and pixel rows run down, hence the minus for y.
void toScreen(const Projection& p, const double d[3], double* x, double* y)
{
    double u = d[0], v = d[1];
    if (p.perspective) {
        double depth = p.eyeDistance - d[2];
        u = d[0] * p.eyeDistance / depth;
        v = d[1] * p.eyeDistance / depth;
    }
    *x = p.width / 2.0 + (u - p.centre[0]) * p.scale;
    *y = p.height / 2.0 - (v - p.centre[1]) * p.scale;
}

// Cuts the segment to the rectangle; false when nothing of it is inside.
bool clipToRect(double* x0, double* y0, double* x1, double* y1, double w, double h)
{
    // The segment is held as a start plus t times (dx, dy), and t0..t1 is the part still inside.
    // Each of the four edges narrows that range from one end.
    double t0 = 0.0, t1 = 1.0;
    double dx = *x1 - *x0, dy = *y1 - *y0;
    const double p[4] = {-dx, dx, -dy, dy};
    // The distances to the edges at -0.5 and w - 0.5 (likewise for h), because pixel centres lie
    // on whole numbers. With w = 100, a level line from x = -50 to 150 gets t0 = 49.5 / 200 and t1
    // = 149.5 / 200, and so runs from -0.5 to 99.5.
    const double q[4] = {*x0 + 0.5, w - 0.5 - *x0, *y0 + 0.5, h - 0.5 - *y0};
    for (int i = 0; i < 4; ++i) {
        // Parallel to this edge: the segment is wholly on one side of it, and dividing by p would
        // fail.
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        double r = q[i] / p[i];
        // A negative p means the segment enters across this edge, so it can only raise t0; a
        // positive one means it leaves, and can only lower t1.
        if (p[i] < 0)
            t0 = std::max(t0, r);
        else
            t1 = std::min(t1, r);
        if (t0 > t1)
            return false;
    }
    // All four ends are computed before any is stored, since both use the original start point.
    double ax = *x0 + t0 * dx, ay = *y0 + t0 * dy, bx = *x0 + t1 * dx, by = *y0 + t1 * dy;
    *x0 = ax;
    *y0 = ay;
    *x1 = bx;
    *y1 = by;
    return true;
}

// A view onto the caller's buffer, four bytes per pixel, rows from the top without padding; it
// does not own the memory.
struct Canvas {
    uint8_t* pixels;
    int width, height;
    void plot(int x, int y, uint32_t rgb)
    {
        // Still needed after clipping: an end at exactly -0.5 rounds to -1, and one at width - 0.5
        // rounds to width.
        if (x < 0 || y < 0 || x >= width || y >= height)
            return;
        // Widened before multiplying so that a large picture does not overflow int.
        uint8_t* at = pixels + 4 * (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x));
        at[0] = static_cast<uint8_t>(rgb & 0xFF);
        at[1] = static_cast<uint8_t>(rgb >> 8 & 0xFF);
        at[2] = static_cast<uint8_t>(rgb >> 16 & 0xFF);
        at[3] = 255;
    }
};

void drawSegment(Canvas& c, const Projection& p, const double a[3], const double b[3], uint32_t rgb)
{
    double da[3], db[3];
    toDisplay(p, a, da);
    toDisplay(p, b, db);
    // One NaN or infinity among the six makes the sum non-finite, so a single test covers them all
    // and no such value reaches the clipping or the rounding.
    if (!std::isfinite(da[0] + da[1] + da[2] + db[0] + db[1] + db[2]))
        return;
    if (p.perspective) {
        // Keep the part in front of the eye.
        double nearZ = p.eyeDistance * (1.0 - 1e-6);
        bool aIn = da[2] < nearZ, bIn = db[2] < nearZ;
        if (!aIn && !bIn)
            return;
        // One end is past the eye: it is moved along the segment to the near plane. With the eye
        // at 100 and ends at z 0 and 200, t is just under 0.5. The loop may write into da or db in
        // place, because each coordinate is read before it is replaced.
        if (aIn != bIn) {
            double t = (nearZ - da[2]) / (db[2] - da[2]);
            double* out = aIn ? db : da;
            for (int i = 0; i < 3; ++i)
                out[i] = da[i] + t * (db[i] - da[i]);
            // Set outright, so that rounding in the interpolation cannot leave the end on the
            // wrong side of the plane.
            out[2] = nearZ;
        }
    }
    double x0, y0, x1, y1;
    toScreen(p, da, &x0, &y0);
    toScreen(p, db, &x1, &y1);
    if (!clipToRect(&x0, &y0, &x1, &y1, c.width, c.height))
        return;
    int ix0 = static_cast<int>(std::lround(x0)), iy0 = static_cast<int>(std::lround(y0));
    int ix1 = static_cast<int>(std::lround(x1)), iy1 = static_cast<int>(std::lround(y1));
    // Bresenham's stepping with dy kept negative, so one error term serves all directions. From
    // (0,0) to (3,1) it starts at err = 2 and plots (0,0), (1,0), (2,1), (3,1).
    int dx = std::abs(ix1 - ix0), dy = -std::abs(iy1 - iy0);
    int sx = ix0 < ix1 ? 1 : -1, sy = iy0 < iy1 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        c.plot(ix0, iy0, rgb);
        if (ix0 == ix1 && iy0 == iy1)
            break;
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            ix0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            iy0 += sy;
        }
    }
}

// Keeps references to the database, canvas and projection, so these must outlive it.
class Painter {
public:
    Painter(Database& db, Canvas& canvas, const Projection& projection) : db_(db), canvas_(canvas), p_(projection) {}

    void drawSpace(uint32_t blockRecord, const Transform& t, int insertColour, const std::string& insertLayer,
                   int depth)
    {
        const Block* block = db_.blockOf(blockRecord);
        // The space itself is depth 0. The limit ends the recursion when a block contains itself,
        // directly or through others.
        if (block == nullptr || depth > insertDepthLimit)
            return;
        for (uint32_t id : block->members)
            if (!db_.isErased(id))
                drawEntity(id, t, insertColour, insertLayer, depth);
    }

private:
    // The colour of an entity, or -1 when its layer is off or frozen.
    int colourOf(uint32_t id, int insertColour, const std::string& insertLayer, std::string* layerOut)
    {
        std::string layer = db_.groupText(id, 8, "0");
        // Entities on layer "0" inside a block take the layer of the insert. At the top level
        // insertLayer is empty and "0" stays as it is. The resolved name goes out through
        // layerOut, so a nested insert hands it on.
        if (layer == "0" && !insertLayer.empty())
            layer = insertLayer;
        *layerOut = layer;
        int layerColour = 7;
        if (uint32_t record = db_.tableRecord("LAYER", layer)) {
            // Bit 1 marks a frozen layer, and a negative colour number one that is off. A layer
            // without a record keeps colour 7 and is drawn.
            if ((db_.groupInt(record, 70, 0) & 1) != 0)
                return -1;
            layerColour = static_cast<int>(db_.groupInt(record, 62, 7));
            if (layerColour < 0)
                return -1;
        }
        int colour = static_cast<int>(db_.groupInt(id, 62, 256));
        // 256 means by layer, 0 by block. For example, a by-block line in an insert of colour 3 is
        // drawn in 3; directly in a space it gets the 7 passed in by drawBasePicture.
        if (colour == 256)
            colour = layerColour;
        else if (colour == 0)
            colour = insertColour;
        return colour;
    }

    // Numbers outside 1 to 255 are drawn as colour 7.
    uint32_t rgbOf(int colour) const { return tciColour(colour > 0 && colour < 256 ? colour : 7); }

    void point(uint32_t id, int code, const Transform& t, double out[3])
    {
        double p[3] = {0, 0, 0};
        db_.groupPoint(id, code, p);
        apply(t, p, out);
    }

    void segment(const double a[3], const double b[3], uint32_t rgb) { drawSegment(canvas_, p_, a, b, rgb); }

    void drawEntity(uint32_t id, const Transform& t, int insertColour, const std::string& insertLayer, int depth)
    {
        std::string layer;
        int colour = colourOf(id, insertColour, insertLayer, &layer);
        // For an insert this return also leaves out the whole content of its block.
        if (colour < 0)
            return;
        uint32_t rgb = rgbOf(colour);
        const std::string& type = db_.typeOf(id);
        if (type == "3DFACE") {
            double v[4][3];
            for (int i = 0; i < 4; ++i)
                point(id, 10 + i, t, v[i]);
            int hidden = static_cast<int>(db_.groupInt(id, 70, 0));
            // Bit i hides the edge from corner i to the next: a value of 5 hides the first and
            // third edges. If the last two corners coincide, the edge between them shrinks to a
            // single pixel.
            for (int i = 0; i < 4; ++i)
                if ((hidden & (1 << i)) == 0)
                    segment(v[i], v[(i + 1) % 4], rgb);
        } else if (type == "LINE") {
            double a[3], b[3];
            point(id, 10, t, a);
            point(id, 11, t, b);
            segment(a, b, rgb);
        } else if (type == "POLYLINE") {
            drawPolyline(id, t, rgb);
        } else if (type == "INSERT") {
            drawInsert(id, t, colour, layer, depth);
        }
    }

    // The entity's own system from its extrusion, as a transform to the
    // world.
    Transform ocsTransform(uint32_t id)
    {
        double normal[3] = {0, 0, 1}, axes[3][3];
        db_.groupPoint(id, 210, normal);
        Transform o = identityTransform();
        // ocsAxes gives the axes as rows, whereas a transform to the world needs them as columns,
        // hence the swapped indices. If it fails, the identity remains.
        if (ocsAxes(normal, axes))
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    o.m[i][j] = axes[j][i];
        return o;
    }

    void drawPolyline(uint32_t id, const Transform& t, uint32_t rgb)
    {
        int flags = static_cast<int>(db_.groupInt(id, 70, 0));
        uint32_t subs = db_.object(id).aux;
        std::vector<uint32_t> vertices;
        // The vertices follow their polyline under consecutive ids, and aux says how many
        // sub-entities to look through.
        for (uint32_t s = id + 1; s <= id + subs && db_.valid(s); ++s)
            if (db_.typeOf(s) == "VERTEX" && !db_.isErased(s))
                vertices.push_back(s);
        Transform placed = t;
        // Only a plain 2D polyline has its vertices in its own system; 3D polylines and both kinds
        // of mesh go through the block's transform alone.
        if ((flags & (8 | 16 | 64)) == 0)
            placed = compose(t, ocsTransform(id));
        if ((flags & 64) != 0) {
            // A polyface mesh: its vertices, then face records naming them
            // (from 1; a negative index hides the edge that starts there).
            std::vector<std::array<double, 3>> points;
            for (uint32_t v : vertices)
                if ((db_.groupInt(v, 70, 0) & 64) != 0) {
                    std::array<double, 3> w;
                    point(v, 10, placed, w.data());
                    points.push_back(w);
                }
            for (uint32_t v : vertices) {
                if ((db_.groupInt(v, 70, 0) & 64) != 0)
                    continue;
                int index[4];
                int n = 0;
                for (int code = 71; code <= 74; ++code) {
                    int k = static_cast<int>(db_.groupInt(v, code, 0));
                    // Unused corners are zero and are dropped, so a triangle closes from its third
                    // corner to its first.
                    if (k != 0)
                        index[n++] = k;
                }
                for (int i = 0; i < n; ++i) {
                    int a = index[i], b = index[(i + 1) % n];
                    size_t ia = static_cast<size_t>(std::abs(a)), ib = static_cast<size_t>(std::abs(b));
                    // Only a's sign counts, since b's belongs to the edge that starts at b.
                    // Corners 1, -2, 3 draw 1-2 and 3-1 but not 2-3. Indices beyond the collected
                    // points lose their edge, not the whole face.
                    if (a < 0 || ia == 0 || ib == 0 || ia > points.size() || ib > points.size())
                        continue;
                    segment(points[ia - 1].data(), points[ib - 1].data(), rgb);
                }
            }
            return;
        }
        std::vector<std::array<double, 3>> points;
        for (uint32_t v : vertices) {
            std::array<double, 3> w;
            point(v, 10, placed, w.data());
            points.push_back(w);
        }
        if ((flags & 16) != 0) {
            // A polygon mesh of M x N vertices, closed in M (1) or N (32).
            long m = db_.groupInt(id, 71, 0), n = db_.groupInt(id, 72, 0);
            // This check keeps at() within the points, which are stored row by row with n to a
            // row. Surplus vertices are ignored.
            if (m <= 0 || n <= 0 || static_cast<size_t>(m) * static_cast<size_t>(n) > points.size())
                return;
            auto at = [&](long i, long j) { return points[static_cast<size_t>(i * n + j)].data(); };
            for (long i = 0; i < m; ++i)
                for (long j = 0; j < n; ++j) {
                    // Each vertex draws the edge to its neighbour in the row and in the column, so
                    // inner edges are drawn once. The last one wraps to the first only when that
                    // direction is closed: with n = 3 and bit 32 set, a row gives 0-1, 1-2 and
                    // 2-0.
                    if (j + 1 < n || (flags & 32) != 0)
                        segment(at(i, j), at(i, (j + 1) % n), rgb);
                    if (i + 1 < m || (flags & 1) != 0)
                        segment(at(i, j), at((i + 1) % m, j), rgb);
                }
            return;
        }
        for (size_t i = 0; i + 1 < points.size(); ++i)
            segment(points[i].data(), points[i + 1].data(), rgb);
        // With two points the closing edge would only retrace the first.
        if ((flags & 1) != 0 && points.size() > 2)
            segment(points.back().data(), points.front().data(), rgb);
    }

    void drawInsert(uint32_t id, const Transform& t, int colour, const std::string& layer, int depth)
    {
        uint32_t record = db_.blockRecord(db_.groupText(id, 2));
        if (record == 0)
            return;
        double base[3] = {0, 0, 0}, at[3] = {0, 0, 0};
        db_.groupPoint(record, 10, base);
        db_.groupPoint(id, 10, at);
        double sx = db_.groupReal(id, 41, 1.0), sy = db_.groupReal(id, 42, 1.0), sz = db_.groupReal(id, 43, 1.0);
        double r = db_.groupReal(id, 50, 0.0);
        double c = std::cos(r), s = std::sin(r);
        // In the insert's own system: scale about the base, turn, move to
        // the insertion point; then from that system to the world.
        Transform local{};
        local.m[0][0] = c * sx;
        local.m[0][1] = -s * sy;
        local.m[1][0] = s * sx;
        local.m[1][1] = c * sy;
        local.m[2][2] = sz;
        // Chosen so that the base point lands on the insertion point: with base x 1, scale 2, no
        // turn and insertion x 10, the translation is 10 - 2 = 8, and the base maps to 2 + 8 = 10.
        for (int i = 0; i < 3; ++i)
            local.m[i][3] = at[i] - (local.m[i][0] * base[0] + local.m[i][1] * base[1] + local.m[i][2] * base[2]);
        // Reads from right to left: the insert's own placement, its extrusion, then the transform
        // of the block that holds it.
        Transform placed = compose(t, compose(ocsTransform(id), local));
        drawSpace(record, placed, colour, layer, depth + 1);
    }

    Database& db_;
    Canvas& canvas_;
    const Projection& p_;
};

}  // namespace

// The buffer must hold 4 * width * height bytes. An empty size or a null buffer leaves it
// untouched.
void drawBasePicture(Database& db, int viewport, int width, int height, uint8_t* pixels)
{
    if (width <= 0 || height <= 0 || pixels == nullptr)
        return;
    tvColors colours{};
    tvedGetCurrentColors(&colours);
    // Paper space is drawn only for viewport 1 with TILEMODE off; the same choice picks both the
    // background and the block to draw.
    bool paper = viewport == 1 && varShort("TILEMODE") == 0;
    uint32_t background = paper ? colours.paperBackground : colours.modelBackground;
    size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    for (size_t i = 0; i < count; ++i) {
        pixels[4 * i] = static_cast<uint8_t>(background >> 16 & 0xFF);
        pixels[4 * i + 1] = static_cast<uint8_t>(background >> 8 & 0xFF);
        pixels[4 * i + 2] = static_cast<uint8_t>(background & 0xFF);
        pixels[4 * i + 3] = 255;
    }
    Canvas canvas{pixels, width, height};
    Projection projection = projectionOfView(width, height);
    Painter painter(db, canvas, projection);
    painter.drawSpace(paper ? db.paperSpace() : db.modelSpace(), identityTransform(), 7, std::string(), 0);
}

}  // namespace tvplat
