// Scan conversion of the basic renderer: clipping in homogeneous space
// against the frame's six bounds, the integer edge walkers and the flat and
// per-vertex colour spans. All per-pixel work is integer: depth and colours
// step by fixed-point slopes and the depth test is one unsigned comparison.
#include "output/basicscan.h"

#include <cmath>
#include <cstring>

#include "output/basicfixed.h"
#include "pipeline/polyclip.h"

namespace {

// Cuts a homogeneous polygon to the frame's bounds, projects it and fills it as a fan of triangles
// into the frame's depth and colour arrays. basicClipPolygon comes first, and its result tells
// polySetupGouraud whether corner colours or clip weights apply. For each fan triangle,
// triangleSetup sorts the vertices and fixes the depth plane, then scanInstallRoutines picks the
// span and row routines by kind and walks the edges. Planes are anchored at the whole pixel at or
// after the top vertex, so spans and rows move by whole steps. The frame is the shared basicFrame;
// the rest of the state is in the caller's TriangleRecord.
constexpr std::int64_t fixOne = 65536;
constexpr std::int64_t depthMax = 0xFFFFFFFFLL;

// Slopes can carry depth past either end near a triangle's border; holding it at 0 or the largest
// 32-bit value keeps the unsigned comparison from seeing a wrapped number.
std::uint32_t depthAt(std::int64_t z) { return static_cast<std::uint32_t>(z < 0 ? 0 : z > depthMax ? depthMax : z); }

std::uint8_t channelByte(std::int64_t v)
{
    // A channel that rounding steps just outside 0..1 keeps its end byte.
    if (v < 0)
        return 0;
    if (v > 0x7FFFFFFF)
        return 255;
    // One is 2^31 here, so the top eight bits below the sign make the byte: a half, 0x40000000,
    // shifted by 23 gives 128.
    return static_cast<std::uint8_t>(v >> 23);
}

void flatSpan(std::int64_t xl, std::int64_t xr, int row, TriangleRecord* t)
{
    BasicFrame& f = basicFrame;
    // The walkers return floors, so a span owns the pixels from xl + 1 up to and including xr. A
    // neighbour sharing the edge gets the same floor and starts one pixel later, hence no gap and
    // no pixel drawn twice. With xl = 3 and xr = 6, pixels 4, 5 and 6 are filled.
    std::int64_t first = xl + 1 < 0 ? 0 : xl + 1;
    std::int64_t end = xr > f.renderWidth - 1 ? f.renderWidth - 1 : xr;
    if (end < first)
        return;
    // zRow holds the depth at column fixCeil(x[0]), not at the span's start. Multiplying by the
    // distance also covers a start that was moved to column 0 at the left border.
    std::int64_t z = t->zRow + t->dzdx * (first - fixCeil(t->x[0]));
    std::size_t at = static_cast<std::size_t>(row) * f.renderWidth;
    std::uint32_t* depth = f.depth + at;
    std::uint32_t* colour = f.colour + at;
    for (std::int64_t x = first; x <= end; ++x, z += t->dzdx) {
        std::uint32_t d = depthAt(z);
        // The test is strict: at equal depth the pixel drawn first stays.
        if (depth[x] > d) {
            depth[x] = d;
            colour[x] = t->colourWord;
        }
    }
}

void flatRowStep(TriangleRecord* t) { t->zRow += t->dzdy; }

void gouraudSpan(std::int64_t xl, std::int64_t xr, int row, TriangleRecord* t)
{
    BasicFrame& f = basicFrame;
    std::int64_t first = xl + 1 < 0 ? 0 : xl + 1;
    std::int64_t end = xr > f.renderWidth - 1 ? f.renderWidth - 1 : xr;
    if (end < first)
        return;
    std::int64_t s = first - fixCeil(t->x[0]);
    std::int64_t z = t->zRow + t->dzdx * s;
    std::int64_t c[3];
    for (int k = 0; k < 3; ++k)
        c[k] = t->cRow[k] + t->cdx[k] * s;
    std::size_t at = static_cast<std::size_t>(row) * f.renderWidth;
    std::uint32_t* depth = f.depth + at;
    std::uint32_t* colour = f.colour + at;
    for (std::int64_t x = first; x <= end; ++x) {
        std::uint32_t d = depthAt(z);
        if (depth[x] > d) {
            depth[x] = d;
            colour[x] = static_cast<std::uint32_t>(channelByte(c[0])) |
                        static_cast<std::uint32_t>(channelByte(c[1])) << 8 |
                        static_cast<std::uint32_t>(channelByte(c[2])) << 16 | 0xFF000000u;
        }
        // Depth and channels step on hidden pixels too, since the next pixel's values are built
        // from this one's.
        z += t->dzdx;
        for (int k = 0; k < 3; ++k)
            c[k] += t->cdx[k];
    }
}

void gouraudRowStep(TriangleRecord* t)
{
    t->zRow += t->dzdy;
    for (int k = 0; k < 3; ++k)
        t->cRow[k] += t->cdy[k];
}

std::uint32_t colourWord(const float colour[3])
{
    return static_cast<std::uint32_t>(floatToByte(colour[0])) |
           static_cast<std::uint32_t>(floatToByte(colour[1])) << 8 |
           static_cast<std::uint32_t>(floatToByte(colour[2])) << 16 | 0xFF000000u;
}

// Screen x, y and depth of a clipped vertex.
void toScreen(const float* v, float out[3])
{
    float w = v[3];
    out[0] = v[0] / w;
    out[1] = v[1] / w;
    out[2] = v[2] / w;
}

std::int64_t fixValue(double v)
{
    double m = v * 65536.0;
    // Written as a negated range so that a value that is not a number fails it as well. A
    // near-edge-on triangle whose slope is out of range gets slope 0, where the integer conversion
    // would be undefined.
    if (!(m > -9.0e15 && m < 9.0e15))
        return 0;
    return static_cast<std::int64_t>(m);
}

bool finiteVertices(const BasicClipPolygon* polygon)
{
    // Looks at x, y, z and w alone; the three weights are not tested.
    for (int i = 0; i < polygon->count; ++i)
        for (int k = 0; k < 4; ++k)
            if (!std::isfinite(polygon->v[i][k]))
                return false;
    return true;
}

}  // namespace

void basicClipToPlane(const BasicClipPolygon* in, BasicClipPolygon* out, int coordinate, float side, float bound)
{
    // The one plane step of the homogeneous clip works on vertex records:
    // the renderer's seven floats a vertex (x, y, z, w and the three
    // weights) make one.
    ClipVertex from[clipVertexMax], to[clipVertexMax];
    int n = in->count < clipVertexMax ? in->count : clipVertexMax;
    for (int i = 0; i < n; ++i) {
        const float* v = in->v[i];
        from[i] = ClipVertex{v[0], v[1], v[2], v[3], v[4], v[5], v[6]};
    }
    // The weights travel in the r, g and b places, so the flag presents them to the plane step as
    // a colour. A triangle gains at most one vertex at each of six planes, nine in all, which fits
    // in clipVertexMax.
    ClipPolygon source{n, in->weights ? clipHasColour : 0, from, clipVertexMax};
    ClipPolygon clipped{0, 0, to, clipVertexMax};
    clipPolygonToPlane(&source, &clipped, coordinate, side, bound);
    out->weights = in->weights;
    out->count = clipped.count;
    for (int i = 0; i < clipped.count; ++i) {
        const ClipVertex& c = to[i];
        float* v = out->v[i];
        v[0] = c.x, v[1] = c.y, v[2] = c.z, v[3] = c.w, v[4] = c.r, v[5] = c.g, v[6] = c.b;
    }
}

// Counts, for each bound, the vertices beyond it. If one bound has all of them outside, the
// polygon is dropped without cutting; if no bound has any, it is left untouched as clipInside. An
// empty polygon gives clipNothingLeft, as 0 outside equals its count of 0. Bounds come as min and
// max pairs for x, y and z.
int basicClipPolygon(BasicClipPolygon* polygon, const float bounds[6])
{
    int outside[6] = {};
    int n = polygon->count;
    if (!finiteVertices(polygon)) {
        polygon->count = 0;
        return clipNothingLeft;
    }
    for (int i = 0; i < n; ++i) {
        const float* v = polygon->v[i];
        for (int b = 0; b < 6; ++b) {
            float c = v[b / 2];
            // Comparing with bound times w avoids dividing before the cut: with a max bound of 1
            // and w = 2, x = 2.5 is outside because it exceeds 2.
            float limit = bounds[b] * v[3];
            if (b % 2 == 0 ? c < limit : c > limit)
                ++outside[b];
        }
    }
    bool any = false;
    for (int b = 0; b < 6; ++b) {
        if (outside[b] == n) {
            polygon->count = 0;
            return clipNothingLeft;
        }
        any = any || outside[b] > 0;
    }
    if (!any)
        return clipInside;
    BasicClipPolygon work;
    for (int b = 0; b < 6; ++b) {
        // The counts from the uncut polygon remain enough: new vertices lie between old ones, so a
        // bound that all of them met cannot be broken by a later cut.
        if (outside[b] == 0)
            continue;
        basicClipToPlane(polygon, &work, b / 2, b % 2 == 0 ? -1.0f : 1.0f, bounds[b]);
        std::memcpy(polygon, &work, sizeof work);
        if (polygon->count == 0)
            return clipNothingLeft;
    }
    // Planes cut far from huge coordinates can make vertices that are not
    // numbers: such a polygon cannot be drawn.
    if (!finiteVertices(polygon)) {
        polygon->count = 0;
        return clipNothingLeft;
    }
    return clipClipped;
}

// Prepares a walker for the rows after floor(y0) up to floor(y1), with x the floor of the crossing
// at the first of them. From (0, 0.5) to (3, 2.5) the rows are 1 and 2, crossed at 0.75 and 2.25:
// x starts at 0, step is 1, and error is 32768, so the next x is 2. An edge that is flat, runs
// upwards or crosses no row gets last equal to upper, hence no rows.
void edgeSetup(EdgeStepper* e, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1)
{
    std::int64_t dy = static_cast<std::int64_t>(y1) - y0;
    std::int64_t dx = static_cast<std::int64_t>(x1) - x0;
    e->upper = fixFloor(y0);
    e->last = fixFloor(y1);
    e->step = e->error = e->incNegative = e->incPositive = 0;
    e->x = fixFloor(x0);
    if (dy <= 0 || e->upper == e->last) {
        e->last = e->upper;
        return;
    }
    std::int64_t frac = x0 & 0xFFFF;
    std::int64_t below = (static_cast<std::int64_t>(e->upper) + 1) * fixOne - y0;
    // An arithmetic shift: the floor, so that the crossing of an edge that
    // leans left stays exact.
    std::int64_t num = (frac * dy + dx * below) >> 16;
    std::int64_t q = fixFloorDiv(num, dy);
    e->x = fixFloor(x0) + q;
    // An edge less than one row high crosses a single row here, so it needs no step.
    if (dy < fixOne)
        return;
    e->step = floorDiv(dx, dy);
    std::int64_t r = dx - e->step * dy;
    // Holds the remainder after the next step, less dy. Its sign therefore says in advance whether
    // that step carries one extra pixel, and edgeStep needs no division.
    e->error = (num - q * dy) + r - dy;
    e->incNegative = r;
    e->incPositive = r - dy;
}

// Returns the x of the current row and moves on to the next, so it must be called exactly once for
// each row, drawn or not.
std::int64_t edgeStep(EdgeStepper* e)
{
    std::int64_t x = e->x;
    if (e->error >= 0) {
        e->x += e->step + 1;
        e->error += e->incPositive;
    } else {
        e->x += e->step;
        e->error += e->incNegative;
    }
    return x;
}

// Slot 0 takes the top vertex, slot 1 the middle and slot 2 the lowest, so that edge 0 to 2 spans
// the full height. order gives the input index behind each slot, which callers need to bring their
// own vertex values into the same order.
bool triangleSetup(TriangleRecord* t, const float a[3], const float b[3], const float c[3], int order[3])
{
    const float* v[3] = {a, b, c};
    int top;
    if (a[1] < b[1] && a[1] <= c[1])
        top = 0;
    else if (b[1] <= a[1] && b[1] < c[1])
        top = 1;
    else
        top = 2;
    int i1 = (top + 1) % 3, i2 = (top + 2) % 3;
    std::int32_t y1 = floatToFix16(v[i1][1]), y2 = floatToFix16(v[i2][1]);
    if (y2 < y1) {
        int s = i1;
        i1 = i2;
        i2 = s;
    }
    order[0] = top;
    order[1] = i1;
    order[2] = i2;
    std::int32_t z[3];
    for (int k = 0; k < 3; ++k) {
        t->x[k] = floatToFix16(v[order[k]][0]);
        t->y[k] = floatToFix16(v[order[k]][1]);
        z[k] = floatToFix16(v[order[k]][2]);
    }
    // Twice the signed area, taken in integers so that a triangle that collapses in 16.16 is found
    // exactly. It must be refused here because planeSlopes divides by the same quantity.
    std::int64_t den = (static_cast<std::int64_t>(t->x[1]) - t->x[0]) * (static_cast<std::int64_t>(t->y[2]) - t->y[0]) -
                       (static_cast<std::int64_t>(t->x[2]) - t->x[0]) * (static_cast<std::int64_t>(t->y[1]) - t->y[0]);
    if (den == 0)
        return false;
    double zv[3] = {z[0] / 65536.0, z[1] / 65536.0, z[2] / 65536.0};
    double dzdx, dzdy;
    planeSlopes(t, zv, &dzdx, &dzdy);
    t->dzdx = fixValue(dzdx);
    t->dzdy = fixValue(dzdy);
    // The distance from the top vertex to the next whole pixel, in x and y; zRef is the depth
    // moved there, which is the anchor the spans and rows count from.
    std::int64_t cx = static_cast<std::int64_t>(fixCeil(t->x[0])) * fixOne - t->x[0];
    std::int64_t cy = static_cast<std::int64_t>(fixCeil(t->y[0])) * fixOne - t->y[0];
    t->zRef = fixMul(t->dzdx, cx) + fixMul(t->dzdy, cy) + z[0];
    t->lit = nullptr;
    return true;
}

// Solves the plane by determinants. Values 0, 8 and 4 at (0,0), (4,0) and (0,2) give a denominator
// of 8 and slopes of 2 per pixel and 2 per row. The vertices must not be in line.
void planeSlopes(const TriangleRecord* t, const double value[3], double* ddx, double* ddy)
{
    double x0 = t->x[0] / 65536.0, y0 = t->y[0] / 65536.0;
    double x1 = t->x[1] / 65536.0, y1 = t->y[1] / 65536.0;
    double x2 = t->x[2] / 65536.0, y2 = t->y[2] / 65536.0;
    double den = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0);
    *ddx = (value[0] * (y1 - y2) + value[1] * (y2 - y0) + value[2] * (y0 - y1)) / den;
    *ddy = (value[0] * (x2 - x1) - value[1] * (x2 - x0) + value[2] * (x1 - x0)) / den;
}

void scanInstallRoutines(TriangleRecord* t)
{
    BasicFrame& f = basicFrame;
    void (*span)(std::int64_t, std::int64_t, int, TriangleRecord*) = flatSpan;
    void (*rowStep)(TriangleRecord*) = flatRowStep;
    if (t->kind == triangleVertex) {
        span = gouraudSpan;
        rowStep = gouraudRowStep;
    } else if (t->kind == triangleLit) {
        span = litSpan;
        rowStep = litRowStep;
    }
    std::int64_t x0 = t->x[0], y0 = t->y[0], x1 = t->x[1], y1 = t->y[1], x2 = t->x[2], y2 = t->y[2];
    EdgeStepper longEdge, shortEdge;
    edgeSetup(&longEdge, t->x[0], t->y[0], t->x[2], t->y[2]);
    edgeSetup(&shortEdge, t->x[0], t->y[0], t->x[1], t->y[1]);
    // Compares the two slopes from the top vertex by cross products, so a level upper edge needs
    // no special case. True means the middle vertex lies right of the long edge.
    bool rightIsShort = (y1 - y0) * (x2 - x0) < (x1 - x0) * (y2 - y0);
    EdgeStepper* left = rightIsShort ? &longEdge : &shortEdge;
    EdgeStepper* right = rightIsShort ? &shortEdge : &longEdge;
    int firstRow = left->upper + 1;
    // Is 1 when the top vertex sits exactly on a row, as that row is not drawn, and 0 otherwise: y
    // = 2.0 starts at row 3 with the anchor at 2, while y = 2.5 has both at 3.
    int k = firstRow - fixCeil(t->y[0]);
    t->zRow = t->zRef + t->dzdy * k;
    if (t->kind == triangleVertex)
        for (int c = 0; c < 3; ++c)
            t->cRow[c] = t->cRef[c] + t->cdy[c] * k;
    if (t->kind == triangleLit)
        lightInterpSetup(t, firstRow);
    int lastRow = left->last < right->last ? left->last : right->last;
    int row = firstRow;
    for (; row <= lastRow; ++row) {
        std::int64_t xl = edgeStep(left), xr = edgeStep(right);
        // Rows beyond the frame skip the span alone; the edges and row values must still advance
        // to be right when a visible row comes.
        if (row >= 0 && row < f.renderHeight)
            span(xl, xr, row, t);
        rowStep(t);
    }
    // Refills the short walker in place, so left or right now follows the lower edge while the
    // long one goes on from where it stopped. With y at 0.5, 2.5 and 4.5, the first loop takes
    // rows 1 and 2 and this one 3 and 4.
    edgeSetup(&shortEdge, t->x[1], t->y[1], t->x[2], t->y[2]);
    int secondUpper = shortEdge.upper > left->upper ? shortEdge.upper : left->upper;
    for (row = secondUpper + 1; row <= left->last || row <= right->last; ++row) {
        if (row > left->last || row > right->last)
            break;
        std::int64_t xl = edgeStep(left), xr = edgeStep(right);
        if (row >= 0 && row < f.renderHeight)
            span(xl, xr, row, t);
        rowStep(t);
    }
}

int polySetupFlat(const BasicClipPolygon* polygon, const float colour[3])
{
    TriangleRecord t;
    t.kind = triangleFlat;
    t.colourWord = colourWord(colour);
    float p0[3], pa[3], pb[3];
    toScreen(polygon->v[0], p0);
    for (int i = 2; i < polygon->count; ++i) {
        toScreen(polygon->v[i - 1], pa);
        toScreen(polygon->v[i], pb);
        int order[3];
        if (!triangleSetup(&t, p0, pa, pb, order))
            continue;
        scanInstallRoutines(&t);
    }
    return 0;
}

int polySetupGouraud(const BasicClipPolygon* polygon, const float colour0[3], const float colour1[3],
                     const float colour2[3], int clipResult)
{
    const float* corner[3] = {colour0, colour1, colour2};
    TriangleRecord t;
    t.kind = triangleVertex;
    float p[3][3];
    double vc[3][3];  // the colour at each fan vertex
    auto colourAt = [&](int i, double out[3]) {
        for (int c = 0; c < 3; ++c) {
            // Weights are used after a cut; for an uncut triangle the vertices are still the three
            // corners in order. A vertex halfway along the first side has weights 0.5, 0.5, 0 and
            // gets the mean of two colours.
            if (clipResult == clipClipped) {
                const float* w = polygon->v[i] + 4;
                out[c] = w[0] * corner[0][c] + w[1] * corner[1][c] + w[2] * corner[2][c];
            } else {
                out[c] = corner[i < 3 ? i : 2][c];
            }
        }
    };
    toScreen(polygon->v[0], p[0]);
    colourAt(0, vc[0]);
    for (int i = 2; i < polygon->count; ++i) {
        toScreen(polygon->v[i - 1], p[1]);
        toScreen(polygon->v[i], p[2]);
        colourAt(i - 1, vc[1]);
        colourAt(i, vc[2]);
        int order[3];
        if (!triangleSetup(&t, p[0], p[1], p[2], order))
            continue;
        // The same anchor as the depth plane's, so the span can use one pixel offset for depth and
        // channels.
        std::int64_t cx = static_cast<std::int64_t>(fixCeil(t.x[0])) * fixOne - t.x[0];
        std::int64_t cy = static_cast<std::int64_t>(fixCeil(t.y[0])) * fixOne - t.y[0];
        for (int c = 0; c < 3; ++c) {
            // Taken through order, since planeSlopes pairs each value with a sorted vertex, not
            // with its place in the fan.
            double value[3] = {vc[order[0]][c], vc[order[1]][c], vc[order[2]][c]};
            double ddx, ddy;
            planeSlopes(&t, value, &ddx, &ddy);
            t.cdx[c] = floatToFix31(ddx);
            t.cdy[c] = floatToFix31(ddy);
            t.cRef[c] = fixMul(t.cdx[c], cx) + fixMul(t.cdy[c], cy) + floatToFix31(value[0]);
        }
        scanInstallRoutines(&t);
    }
    return 0;
}
