/*
 * Sets the starting import and export options and answers the four command entry points through
 * functionNotAvailable, with 137 for the import pair and 138 for the export pair.
 */
#include "kltio/kltio.h"

#include "shell/unavailable.h"

KltGlobals kltData = kltDefaults();

KltGlobals kltDefaults()
{
    // Value-initialised, so a field not set below starts at zero.
    KltGlobals g{};
    g.importOptions[0] = 1;
    g.importOptions[1] = -3;
    g.exportOptions[0] = 0;
    g.exportOptions[1] = 0;
    g.exportFlagA = 1;
    g.smoothingAngle = 30;
    g.exportFlagB = 1;
    g.weldThreshold = 0.001;
    return g;
}

int kltinListCommand(tvResbuf*) { return functionNotAvailable(137); }
int kltinCommand() { return functionNotAvailable(137); }
int kltoutListCommand(tvResbuf*) { return functionNotAvailable(138); }
int kltoutCommand() { return functionNotAvailable(138); }

void reportKltError(int) {}
