// The projector of an object's mapping: the matrix that carries map space
// into the world, the matrix services around it, and the world-to-map
// matrix that a render asks of an object for one map channel. The render's
// feeder transforms every facet vertex by that matrix and projects it into
// texture coordinates (mapcoords.h); nothing here runs per vertex.
#pragma once

#include "pipeline/mapprojection.h"
#include "tv/tvcore.h"

struct MappingRecord;
struct Projector;

// out = M (p, 1) for a row-major 3x4 double matrix.
void transformPoint34d(const double m[12], const double p[3], double out[3]);
// Columns p1 - origin, p2 - origin, p3 - origin and origin, narrowed to
// float: the projector whose map axes end at p1, p2 and p3.
void makeProjectorMatrix(const double origin[3], const double p1[3], const double p2[3], const double p3[3],
                         float out[12]);
// Gauss-Jordan with the first pivot of magnitude 1e-9 or more: 1, or 0 for
// a singular matrix (out then holds a partial result).
int invertMatrix4(double out[4][4], const double in[4][4]);
// The projector that serves the channel (4 diffuse, 12 opacity, 24 bump):
// the one its channel entry names, else the first; null for none.
const Projector* findChannelProjector(int channel, const MappingRecord* record);
// The rotation, in radians in [-pi, pi], that the adjust dialogs show for
// the projector's matrix; 0 when its axis is no world axis and its
// axes do not span space.
double projectorRotation(const Projector* projector);

// The world-to-map matrix of the entity's mapping for the channel, the
// map kind and its eight placement words (placement may be null); without
// a mapping, its extents box mapped onto the unit square (fixedScaling
// clear) or the world's own axes (set). fixedScaling (the active-map flag)
// is cleared when the mapping's projector takes no fixed scaling. A
// projector that cannot be inverted gives the mapping without one, once
// reported.
void computeFacetUVs(const tvdsName* entity, const double min[3], const double max[3], float outMatrix[12],
                     Placement* placement, int* fixedScaling, int* outKind, int channel, int lookupFlag);
// A new render reports a singular projector again.
void computeFacetUVsNewRender();
