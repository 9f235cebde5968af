// The landscape-object module's service "LSOBJ_SERVICES": the entry points
// a renderer fetches with tvrxGetServiceSymbolAddr, by these names.
#pragma once

#include "tv/tvcore.h"

class TvDbObject;
class TvLsPlant;

TV_BEGIN_C

// "newPlant": a new landscape object, not yet in the drawing: position
// (world), height, the current UCS's X, Y and Z axes in world coordinates
// (nine doubles), name, image file, opacity file, alignment 0 to 3, aspect
// of the image (width over height). Null when an argument is refused.
typedef TvLsPlant* (*TvLsNewPlantFn)(const double* position, double height, const double* axes, const char* name,
                                     const char* imageFile, const char* opacityFile, int alignment, double aspect);
// "objectIsAPlant": non-zero when the object is a landscape object.
typedef int (*TvLsObjectIsAPlantFn)(const TvDbObject* object);
// "renderIsHere": a renderer tells its application name when it starts and
// null when it leaves.
typedef void (*TvLsRenderIsHereFn)(const char* appName);
// "renderPlant": the plant object (open) renders itself into the kit scene
// that the renderer is building: it makes its quads from the renderer's
// current view ("lmvGetView") and hands each to "vxrAddPlant". Non-zero
// when the object was a plant.
typedef int (*TvLsRenderPlantFn)(const TvDbObject* object);

// What the renderer exports by name for its plants (found through its
// service "RENDER_SERVICES"): the current eye, the direction eye - target
// and 1 for a perspective view; and one plant quad, its corners taking
// the image's (0, 0), (1, 0), (1, 1), (0, 1) in order (the names may be
// null).
typedef void (*TvRenderGetViewFn)(double* eye, double* direction, int* perspective);
typedef void (*TvRenderAddPlantFn)(const double (*corners)[3], const char* image, const char* opacity);

TV_END_C
