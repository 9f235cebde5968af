/*
 * Looks the settings file up afresh at each call; a file the host cannot find gives 1.0, as a
 * missing key does.
 */
#include "drawingdata/measure.h"

#include "tv/tved.h"
#include "w32/windows.h"

namespace {
constexpr double metricScale = 25.4;
constexpr double imperialScale = 1.0;
}  // namespace

double measureScale()
{
    char path[4096];
    if (tvedFindFile("tvrl.ini", path, sizeof path) != TV_NORMAL)
        return imperialScale;
    return GetPrivateProfileIntA("General", "Measure", 0, path) != 0 ? metricScale : imperialScale;
}
