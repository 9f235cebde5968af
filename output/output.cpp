// Entries of the render output subsystem that the shell calls.
#include "output/output.h"

#include "shell/unavailable.h"

OutputGlobals outputData = outputDefaults();

OutputGlobals outputDefaults() { return OutputGlobals{}; }

void renderBasic() {}

int replayEntry(tvResbuf*) { return functionNotAvailable(104); }

int saveImageEntry(tvResbuf*) { return functionNotAvailable(113); }

void closeOutputDrivers() {}

const char* fileOutputExtension() { return ""; }

void paletteFromTci(unsigned char* red, unsigned char* green, unsigned char* blue, double)
{
    for (int i = 0; i < 256; ++i)
        red[i] = green[i] = blue[i] = 0;
}

void apiSetPaletteRamp(const unsigned char*, const unsigned char*, const unsigned char*, double) {}

int setDialogPaletteFromDisplay() { return TV_NORMAL; }

int displayMaxIntensity() { return 255; }
