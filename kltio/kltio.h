// What the module shell uses of the mesh exchange: the KLTIN and KLTOUT
// forms, the error report, and the per-document import and export options.
// The exchange itself is not in the module yet.
#pragma once

#include <cstdint>

#include "tv/tvcore.h"

struct KltGlobals {
    std::int32_t importOptions[2];
    std::int32_t exportOptions[2];
    std::uint8_t exportFlagA;
    std::int16_t smoothingAngle;  // degrees
    std::uint8_t exportFlagB;
    double weldThreshold;
};

extern KltGlobals kltData;
KltGlobals kltDefaults();

int kltinListCommand(tvResbuf* args);
int kltinCommand();
int kltoutListCommand(tvResbuf* args);
int kltoutCommand();
// Prints the recorded mesh-exchange error with a closing line for export
// (1) or import (2); nothing when none is recorded.
void reportKltError(int kind);
