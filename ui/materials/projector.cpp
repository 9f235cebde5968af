// The projector's matrices and the world-to-map matrix of an object's
// mapping. computeFacetUVs runs once per material run of a render (two
// mapping reads and one 4x4 inversion), never per vertex.
#include "ui/materials/projector.h"

#include <cmath>
#include <cstring>

#include "drawingdata/mapping.h"
#include "pipeline/mappingrecord.h"
#include "pipeline/matrix4.h"
#include "pipeline/view.h"
#include "shell/msgprint.h"
#include "ui/materials/mapcoords.h"

namespace {

constexpr double pi = 3.14159265358979323846;
// An absolute floor, not scaled to the matrix: a column with no entry of this size left makes
// invertMatrix4 report a singular matrix.
constexpr double pivotFloor = 1e-9;
constexpr double axisFloor = 1e-9;
// Extents narrower than this count as one unit wide.
constexpr double flatExtent = 1e-9;

// Limits the message to one per render: computeFacetUVs sets it after the first singular projector
// and computeFacetUVsNewRender clears it.
bool singularReported = false;

void toMatrix4(const float m[12], double out[4][4])
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            out[r][c] = m[4 * r + c];
    // The bottom row 0 0 0 1 makes the affine 3x4 matrix square, so that it can be multiplied and
    // inverted.
    out[3][0] = out[3][1] = out[3][2] = 0.0;
    out[3][3] = 1.0;
}

void fromMatrix4(const double m[4][4], float out[12])
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            out[4 * r + c] = static_cast<float>(m[r][c]);
}

Placement defaultPlacement() { return Placement{1.0f, 0.0f, 0, 1.0f, 0.0f, 0, 0.0f, 0}; }

// The mapping an object has without a projector: the world's axes for a
// fixed-scaled map, else the extents box onto the unit cube.
void defaultMatrix(const double min[3], const double max[3], bool fixed, float out[12])
{
    std::memset(out, 0, 12 * sizeof(float));
    for (int a = 0; a < 3; ++a) {
        if (fixed) {
            // 5 * a steps along the diagonal (0, 5, 10) and 4 * a + 3 down the translation column
            // (3, 7, 11).
            out[5 * a] = 1.0f;
            continue;
        }
        double width = std::fabs(max[a] - min[a]);
        // A flat extent becomes 1 because a zero here would leave invertMatrix4 no pivot. With min
        // 2 and max 6 the scale is 4 and the translation 2, so map 0.5 lands at world 4.
        out[5 * a] = static_cast<float>(width < flatExtent ? 1.0 : width);
        out[4 * a + 3] = static_cast<float>(min[a]);
    }
}

double wrapAngle(double a)
{
    // One turn is enough, as the formulas of projectorRotation stay within 3 pi / 2 of zero; 3 pi
    // / 2 comes back as -pi / 2.
    if (a > pi)
        a -= 2 * pi;
    else if (a < -pi)
        a += 2 * pi;
    return a;
}

}  // namespace

void transformPoint34d(const double m[12], const double p[3], double out[3])
{
    // The result is gathered apart from out, so p and out may be the same array.
    double r[3];
    for (int row = 0; row < 3; ++row) {
        const double* e = m + 4 * row;
        r[row] = e[0] * p[0] + e[1] * p[1] + e[2] * p[2] + e[3];
    }
    std::memcpy(out, r, sizeof r);
}

void makeProjectorMatrix(const double origin[3], const double p1[3], const double p2[3], const double p3[3],
                         float out[12])
{
    const double* ends[3] = {p1, p2, p3};
    for (int row = 0; row < 3; ++row) {
        // Each axis end fills a column: origin (1, 0, 0) and p1 (3, 0, 0) give the first column
        // (2, 0, 0), so that map point (1, 0, 0) lands on p1.
        for (int c = 0; c < 3; ++c)
            out[4 * row + c] = static_cast<float>(ends[c][row] - origin[row]);
        out[4 * row + 3] = static_cast<float>(origin[row]);
    }
}

int invertMatrix4(double out[4][4], const double in[4][4])
{
    double w[4][4];
    // Working on a copy lets out and in be the same matrix. out starts as the identity and takes
    // every row operation that w takes, so it holds the inverse once w has become the identity.
    std::memcpy(w, in, sizeof w);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out[i][j] = i == j ? 1.0 : 0.0;
    for (int j = 0; j < 4; ++j) {
        int pivotRow = -1;
        // The search starts at row j because the rows above already hold the pivots of earlier
        // columns.
        for (int i = j; i < 4 && pivotRow < 0; ++i)
            if (std::fabs(w[i][j]) >= pivotFloor)
                pivotRow = i;
        if (pivotRow < 0)
            return 0;
        if (pivotRow != j)
            for (int c = 0; c < 4; ++c) {
                std::swap(w[pivotRow][c], w[j][c]);
                std::swap(out[pivotRow][c], out[j][c]);
            }
        const double pivot = w[j][j];
        if (pivot != 1.0) {
            for (int c = j + 1; c < 4; ++c)
                w[j][c] /= pivot;
            for (int c = 0; c < 4; ++c)
                out[j][c] /= pivot;
            w[j][j] = 1.0;
        }
        // Rows above the pivot are cleared as well as those below, so no back substitution
        // follows.
        for (int i = 0; i < 4; ++i) {
            const double f = w[i][j];
            if (i == j || f == 0.0)
                continue;
            for (int c = j + 1; c < 4; ++c)
                w[i][c] -= f * w[j][c];
            for (int c = 0; c < 4; ++c)
                out[i][c] -= f * out[j][c];
            w[i][j] = 0.0;
        }
    }
    return 1;
}

const Projector* findChannelProjector(int channel, const MappingRecord* record)
{
    if (record == nullptr)
        return nullptr;
    for (const MappingPair* pair = record->pairs; pair != nullptr; pair = pair->next) {
        if (pair->value2 != channel)
            continue;
        for (const Projector* p = record->projectors; p != nullptr; p = p->next)
            if (p->value == pair->value)
                return p;
        // Only the channel's first entry counts. If it names a projector that is not in the list,
        // the record's first projector serves, as it does for a channel without an entry.
        break;
    }
    return record->projectors;
}

double projectorRotation(const Projector* projector)
{
    const float* m = projector->matrix;
    double x[3], y[3], z[3];
    for (int r = 0; r < 3; ++r) {
        x[r] = m[4 * r];
        y[r] = m[4 * r + 1];
        z[r] = m[4 * r + 2];
    }
    // The matrix columns are the map axes in the world. Z runs along a world axis when its other
    // two components are below the floor; the later tests win, so a Z of zero length ends as axis
    // 2.
    int axis = -1;
    if (std::fabs(z[1]) < axisFloor && std::fabs(z[2]) < axisFloor)
        axis = 0;
    if (std::fabs(z[0]) < axisFloor && std::fabs(z[2]) < axisFloor)
        axis = 1;
    if (std::fabs(z[0]) < axisFloor && std::fabs(z[1]) < axisFloor)
        axis = 2;
    if (axis < 0) {
        // An axis that is no world axis: X measured in the projector's own
        // frame, whose axis is its Z.
        double frame[4][4] = {};
        const double* columns[3] = {x, y, z};
        for (int c = 0; c < 3; ++c) {
            double d[3] = {columns[c][0], columns[c][1], columns[c][2]};
            normalizeDirection(d);
            for (int r = 0; r < 3; ++r)
                frame[r][c] = d[r];
        }
        for (int r = 0; r < 3; ++r)
            frame[r][3] = m[4 * r + 3];
        frame[3][3] = 1.0;
        double inverse[4][4];
        // Axes that do not span space define no turn: the map shows
        // unturned, as computeFacetUVs maps such a projector.
        if (invertMatrix4(inverse, frame) == 0)
            return 0.0;
        double in[3];
        // Only the 3x3 part is applied, since x is a direction and the translation must not move
        // it.
        for (int r = 0; r < 3; ++r)
            in[r] = inverse[r][0] * x[0] + inverse[r][1] * x[1] + inverse[r][2] * x[2];
        std::memcpy(x, in, sizeof in);
        axis = 2;
    }
    double r = 0.0;
    // Each formula gives back the rotation that the projector builder
    // turned the map by, about the axis, for that axis and kind.
    switch (projector->mapKind) {
    case mapKindPlanar:
        // The planar kind reads the turn from the X column. About axis 2, an X of (0, 1, 0) gives
        // -atan2(1, 0), which is -pi / 2.
        r = axis == 0   ? -(std::atan2(-x[1], x[2]) + pi / 2)
            : axis == 1 ? std::atan2(-x[2], x[0])
                        : -std::atan2(x[1], x[0]);
        break;
    case mapKindCylindrical:
    case mapKindSpherical:
        // The round kinds read it from the Y column. About axis 2, a Y of (0, 1, 0) gives pi / 2 -
        // pi / 2, so no turn.
        r = axis == 0   ? std::atan2(y[1], y[2])
            : axis == 1 ? pi / 2 - std::atan2(y[2], y[0])
                        : pi / 2 - std::atan2(y[1], y[0]);
        break;
    default: return 0.0;
    }
    return wrapAngle(r);
}

void computeFacetUVs(const tvdsName* entity, const double min[3], const double max[3], float outMatrix[12],
                     Placement* placement, int* fixedScaling, int* outKind, int channel, int lookupFlag)
{
    // The entity's own record is read before the flag can be cleared below. It may therefore be
    // held while the flag is already 0, which is why the later uses test both. Both records are
    // freed at the end, so an early return in between would leak them.
    MappingRecord* own = *fixedScaling != 0 ? entityMappingReadXdata(entity, lookupFlag) : nullptr;
    MappingRecord* applying = entityMappingRead(entity, lookupFlag);
    const Projector* p = findChannelProjector(channel, applying);
    Placement words = defaultPlacement();
    if (p != nullptr) {
        std::memcpy(outMatrix, p->matrix, sizeof p->matrix);
        // Fixed scaling survives only for a planar projector whose u mode is not 3. Otherwise the
        // caller's flag is cleared here, and the steps below act on the cleared value.
        if (!(p->mapKind == mapKindPlanar && p->u.mode != 3))
            *fixedScaling = 0;
        words = Placement{
            p->u.tileSize, p->u.offset, p->u.mode, p->v.tileSize, p->v.offset, p->v.mode, p->rotation, p->flags};
        // Under fixed scaling the turn comes from the entity's own first projector, whatever the
        // channel, and is 0 when its record has none.
        if (*fixedScaling != 0 && own != nullptr)
            words.rotation = own->projectors != nullptr ? static_cast<float>(projectorRotation(own->projectors)) : 0.0f;
        *outKind = p->mapKind;
    } else {
        defaultMatrix(min, max, *fixedScaling != 0, outMatrix);
        *outKind = mapKindPlanar;
    }
    double m[4][4];
    toMatrix4(outMatrix, m);
    // The owner's transform goes in before the inversion, so that the world-to-map matrix undoes
    // it too.
    if (applying != nullptr && applying->ownerTransformTaken != 0)
        multiplyMatrix4(applying->ownerTransform, m, m);
    double inverse[4][4];
    if (invertMatrix4(inverse, m) == 0) {
        // A projector whose axes do not span space maps nothing: the
        // object takes the mapping it would have without one.
        if (!singularReported)
            msgPrint(60, 20);
        singularReported = true;
        defaultMatrix(min, max, *fixedScaling != 0, outMatrix);
        *outKind = mapKindPlanar;
        words = defaultPlacement();
        toMatrix4(outMatrix, m);
        invertMatrix4(inverse, m);
    } else if (*fixedScaling != 0 && own != nullptr && own->projectors != nullptr) {
        // The own projector's matrix puts back the size that the inverse took out. When it equals
        // the matrix inverted above, the two cancel to the identity and points keep their world
        // units.
        double stored[4][4];
        toMatrix4(own->projectors->matrix, stored);
        multiplyMatrix4(stored, inverse, inverse);
    }
    // Until here outMatrix held the map-to-world matrix; the caller gets the inverse, narrowed to
    // float only after all products are done.
    fromMatrix4(inverse, outMatrix);
    if (placement != nullptr)
        *placement = words;
    mappingRecordFree(&own);
    mappingRecordFree(&applying);
}

void computeFacetUVsNewRender() { singularReported = false; }
