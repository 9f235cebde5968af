/*
 * Gathers bounding boxes from single entities, selections or the drawing's own variables, and
 * keeps one of them as the scene box. Boxes are six doubles, the minimum point and then the
 * maximum. getSceneExtents has to run before the box is read, since it starts as zeros.
 */
#include "shell/extents.h"

#include <algorithm>
#include <cmath>

#include "drawingdata/prefcodes.h"
#include "pipeline/pipeline.h"
#include "shell/entityaccess.h"
#include "tv/tved.h"

namespace {

double sceneBox[2][3];

// The point is left as it was when the variable cannot be read or is no point; a 2D point gets z
// 0.
void readPoint(const char* name, double* point)
{
    tvResbuf value{};
    if (tvedGetVar(name, &value) == TV_NORMAL && (value.code == TVT_POINT3D || value.code == TVT_POINT2D)) {
        point[0] = value.value.point[0];
        point[1] = value.value.point[1];
        point[2] = value.code == TVT_POINT3D ? value.value.point[2] : 0.0;
    }
}

}  // namespace

int getEntityExtents(const tvdsName* entity, double box[6])
{
    TvDbEntity* object = openObjectByName(entity, false);
    if (object == nullptr)
        return 0;
    // The extents go to a local array first, so the caller's box is untouched on failure.
    double extents[6];
    int status = object->getGeomExtents(extents);
    object->close();
    if (status != tvdbOk)
        return 0;
    std::copy(extents, extents + 6, box);
    return 1;
}

bool getSelectionExtents(const tvdsName* set, double box[6])
{
    int32_t length = 0;
    if (tvedSSLength(set, &length) != TV_NORMAL)
        return false;
    bool found = false;
    for (int32_t i = 0; i < length; ++i) {
        tvdsName entity{};
        double e[6];
        if (tvedSSName(set, i, &entity) != TV_NORMAL || getEntityExtents(&entity, e) == 0)
            continue;
        // The first box found is copied whole, because the caller's box may hold anything before
        // that.
        if (!found) {
            std::copy(e, e + 6, box);
            found = true;
            continue;
        }
        for (int axis = 0; axis < 3; ++axis) {
            box[axis] = std::min(box[axis], e[axis]);
            box[axis + 3] = std::max(box[axis + 3], e[axis + 3]);
        }
    }
    return found;
}

void sceneBoxGet(double box[6]) { std::copy(&sceneBox[0][0], &sceneBox[0][0] + 6, box); }

void getDrawingExtents(double box[6])
{
    readPoint("EXTMIN", box);
    readPoint("EXTMAX", box + 3);
}

void getSceneExtents(const tvdsName* set)
{
    double box[6];
    // Starting from the present scene box means that a source giving nothing, such as a selection
    // without extents, leaves the former values in place.
    std::copy(&sceneBox[0][0], &sceneBox[0][0] + 6, box);
    int selection = 0;
    if (set != nullptr && prefReadField(prefObjectSelection, &selection) == TV_NORMAL && selection == selectionAsk)
        getSelectionExtents(set, box);
    else
        getDrawingExtents(box);
    std::copy(box, box + 6, &sceneBox[0][0]);
}

double sceneDiagonal(const double p[3], const double q[3])
{
    // With a scene box from (0,0,0) to (3,4,0), p inside it and q at (0,0,12), the sides are 3, 4
    // and 12 and the answer is 13.
    double sum = 0.0;
    for (int axis = 0; axis < 3; ++axis) {
        double low = std::min({sceneBox[0][axis], p[axis], q[axis]});
        double high = std::max({sceneBox[1][axis], p[axis], q[axis]});
        sum += (high - low) * (high - low);
    }
    return std::sqrt(sum);
}
