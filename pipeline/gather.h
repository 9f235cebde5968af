// Scene geometry gathering: the entities a render sees (all that are
// visible, or the user's choice) and their facets, delivered to the
// callbacks that the consumer installed (capture.h).
#pragma once

#include "tv/tvcore.h"

// The selection of the Pref record's mode (ALL or ASK): 0, or -5001.
int selectRenderEntities(tvdsName* set);
// The selection's geometry to the capture: providers, then the render
// cache's face file or the host's faceting. 0 (an empty selection too),
// or -5001 on a failure or after the user's break.
int collectSceneGeometry(tvdsName* set);
int selectAndGatherEntities(tvdsName* set);
