// Extents of entities, selections and the drawing, and the scene box the
// render and the mapping work from.
#pragma once

#include "tv/tvcore.h"

// The scene box: minimum point, then maximum point. getSceneExtents fills
// it; the render and the mapping read it.
void sceneBoxGet(double box[6]);

// 1 with the entity's geometric extents (minimum point, maximum point), 0
// when it cannot be opened for read or has none.
int getEntityExtents(const tvdsName* entity, double box[6]);
// True when an entity of the set gave extents; the box is then the union of
// all that did. Entities without extents are passed over.
bool getSelectionExtents(const tvdsName* set, double box[6]);
// The drawing's extents (EXTMIN, EXTMAX).
void getDrawingExtents(double box[6]);
// The scene box from the selection when the preferences ask for a
// selection (object selection ASK), else from the drawing's extents.
void getSceneExtents(const tvdsName* set);
// The length of the scene box's diagonal once the box is grown to hold p
// and q; the scene box itself stays as it is.
double sceneDiagonal(const double p[3], const double q[3]);
