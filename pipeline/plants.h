// Landscape plants in the module's selections.
#pragma once

#include <cstdint>

#include "tv/tvcore.h"

// The landscape module's answer for the entity (non-zero for a plant); 0
// without the module's test or when the entity cannot be opened.
int isLandscapePlant(const tvdsName* entity);
// Deletes every plant from the set.
void removePlantsFromSelection(const tvdsName* set);
// Asks the plant to render itself into the kit scene being built (it
// comes back through vxrAddPlant); nothing without the landscape module's
// entry or when the entity cannot be opened.
void renderLandscapePlant(const tvdsName* entity);
