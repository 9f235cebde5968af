// The rendering kit's application interface: the one header an application
// includes. It brings the kit context and its error callback, the table
// cache an application may hand a renderer, the camera, the view record and
// the application callbacks, renderer start, render and end (vlRelease of the
// renderer), the descriptor-list methods through which procedures and lights
// reach the renderer, the user procedures, the primitive classes with their data records and the
// colour-combine functions, and the format registry with the table
// operations through which an application adds a table format of its own.
// Everything else under kit/ is the kit's own.
#pragma once

#include "kit/core/prims/composites.h"
#include "kit/core/prims/polygon.h"
#include "kit/core/prims/primitives.h"
#include "kit/core/prims/sphere.h"
#include "kit/core/prims/tri_mesh.h"
#include "kit/core/render/camera.h"
#include "kit/core/render/combine.h"
#include "kit/core/render/renderer.h"
#include "kit/core/render/vertex.h"
#include "kit/core/render/view.h"
#include "kit/core/system/system.h"
#include "kit/procs/proc.h"
#include "kit/tables/context.h"
#include "kit/tables/registry.h"
#include "kit/tables/table.h"
#include "kit/tables/table_cache.h"
#include "kit/tables/table_status.h"
