// Entries of the render output subsystem that the shell calls.
#include "output/output.h"

#include <cstring>

#include "shell/memory.h"
#include "shell/unavailable.h"

// Keeps the output flags and the one request record behind a file-level pointer, which stays null
// until outputRequestAllocate succeeds.
OutputGlobals outputData = outputDefaults();

namespace {
OutputRequest* request = nullptr;
int paletteHandles[driverPaletteSlots];
}  // namespace

OutputGlobals outputDefaults() { return OutputGlobals{}; }

OutputRequest* outputRequest() { return request; }

bool outputRequestAllocate()
{
    bool wasMayFail = mayFail();
    // The earlier setting is put back before the result is tested, so success and failure both
    // leave it as it was.
    setMayFail(true);
    void* block = rendMalloc(sizeof(OutputRequest));
    setMayFail(wasMayFail);
    if (block == nullptr)
        return false;
    std::memset(block, 0, sizeof(OutputRequest));
    request = static_cast<OutputRequest*>(block);
    return true;
}

int* driverPaletteHandles() { return paletteHandles; }


void outputRequestFree() { rendFreeNull(&request); }


int displayMaxIntensity() { return 255; }
