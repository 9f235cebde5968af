// The drawing's symbol tables as the module uses them: entries looked up,
// the module's block definitions and registered applications made when
// missing, model-space views, and the checked coordinate transformation.
#pragma once

#include "tv/tvcore.h"

// True when the table ("BLOCK", "APPID", "VIEW", ...) has an entry of that
// name.
bool tableHasEntry(const char* table, const char* name);

// Makes an empty block definition of that name on layer UMBRIX, based at
// the world origin given in the current UCS, when the drawing has none. 1,
// or 0 when the host refuses to finish it (its error reported); a refused
// BLOCK is internal error "1003".
int ensureBlockDef(const char* name);

// 1 when the application is registered or could be; else message 13/11
// with the name and 0.
int ensureRegApp(const char* name);

// The VIEW table entry of that name (the caller releases it); null when
// there is none or it is a paper-space view.
tvResbuf* findModelView(const char* name);

// Coordinate systems of the host's transformation.
enum {
    coordWorld = 0,
    coordUcs = 1,
    coordDisplay = 2,
};
// Transforms a point between two coordinate systems; TV_NORMAL. A failure
// reports the host error and is internal error "1002".
int transPointChecked(const double point[3], int from, int to, int displacement, double result[3]);
// The point of an entity's own system (its group 10, for an insert the
// insertion point) in the world; the same failure rule.
int entityPointToWorld(const tvdsName* entity, const double point[3], double result[3]);
// A direction of an entity's own system in the world.
int entityDirectionToWorld(const tvdsName* entity, const double direction[3], double result[3]);
