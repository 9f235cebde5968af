// The type-30 render (renderBasic, declared with the output's entries)
// runs the preparation, the gathering and the delivery;
// renderBasicPolygon is the capture's facet callback.
#pragma once

#include "output/basiclights.h"

struct FacetRecord;
struct NormalsRecord;

int basicGatherPolygons();
int renderBasicPolygon(const FacetRecord* facet, const NormalsRecord* normals);
// The surface values of a default material in the colour (-1, -1, -1).
int basicDefaultSurface(float values[surfaceValues]);
// The frame's default surface, interned at the preparation.
const BasicSurface* basicDefault();
void setBasicDefault(const BasicSurface* surface);
