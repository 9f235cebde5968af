// The host's selection sets, counted for the tests of code that takes
// them: a set an aborted call kept shows as one the host can no longer make.
#pragma once

#include <vector>

#include "tv/tved.h"

// The selection sets the host can still make, counted by making them all.
inline int freeSelectionSets()
{
    std::vector<tvdsName> made;
    tvdsName set{};
    while (tvedSSGet("_X", nullptr, nullptr, nullptr, &set) == TV_NORMAL)
        made.push_back(set);
    for (const tvdsName& m : made)
        tvedSSFree(&m);
    return static_cast<int>(made.size());
}
