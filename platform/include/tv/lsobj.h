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

TV_END_C
