// The output driver protocol: every place an image can go is a driver, one
// entry function that takes the module's one request record, reads the
// fields of the request code and answers in the same record. This file
// holds the driver tables, what the module keeps of each opened driver
// (its descriptor and row buffer), the driver slots of the destinations,
// the opener and the destination switches, and the null device. The
// configuration (pipeline/renderconfig) decides which drivers are opened.
#pragma once

#include <cstddef>
#include <cstdint>

#include "output/output.h"

using OutputDriverFn = void (*)(OutputRequest*);

struct OutputDriverEntry {
    const char* name;
    std::int32_t code;
    OutputDriverFn entry;
    std::int32_t reserved;
};

// Display drivers: the configured host display, the render window, the
// null device. Hard-copy drivers: the null device, the render window.
extern const OutputDriverEntry displayDriverTable[];
extern const std::int16_t displayDriverCount;
extern const OutputDriverEntry hardcopyDriverTable[];
extern const std::int16_t hardcopyDriverCount;

// A driver's name as the descriptor keeps it: at most 69 characters, then
// carriage return, line feed and the character 26, then a terminator.
inline constexpr std::size_t deviceNameChars = 69;
inline constexpr std::size_t deviceNameSize = deviceNameChars + 3 + 1;

struct OutputDeviceDesc {
    std::uint16_t flags;
    std::uint32_t capability;
    std::int16_t width;
    std::int16_t height;
    std::uint16_t aspectNumerator;
    std::uint16_t aspectDenominator;
    // (numerator / denominator) x (width / height)
    double displayAspect;
    std::uint16_t colours;
    std::uint16_t maxIntensity;
    std::uint16_t levels;
    char name[deviceNameSize];
};

// The three destinations that keep a row buffer of their own.
enum OutputDestination {
    destinationViewportRows = 0,
    destinationWindowRows = 1,
    destinationFileRows = 2,
    destinationRowKinds = 3,
};
inline constexpr std::size_t outputRowBufferSize = 16384;

// What the protocol keeps for the module: the driver slots, the
// descriptors and the row buffers. The destination flags are per document
// (outputData).
struct OutputDriverState {
    OutputDriverFn currentOutputDriver;
    OutputDriverFn displayOutputDriver;
    OutputDriverFn windowOutputDriver;
    OutputDriverFn fileOutputDriver;
    OutputDriverFn paletteOutputDriver;
    OutputDeviceDesc* currentDeviceDesc;
    OutputDeviceDesc* displayDeviceDesc;
    OutputDeviceDesc* hostDisplayDesc;
    OutputDeviceDesc* windowDeviceDesc;
    OutputDeviceDesc* fileDeviceDesc;
    unsigned char* rowBuffer[destinationRowKinds];
    std::size_t rowBufferBytes[destinationRowKinds];
    // Set whenever a driver of that side is described; the output start
    // sends a clear and takes the flag back.
    bool viewportClearNeeded;
    bool deviceClearNeeded;
};
OutputDriverState& outputDrivers();

// Sets the code in the request record and calls the driver; a null slot
// gets nothing.
void sendRequest(OutputDriverFn driver, int code);

// Opens the driver for the destination that the flags name: 1 opened, 0
// refused (a hard-copy driver with the wrong answer). A driver that cannot
// open, and a refused display, end the call with an internal error.
int openOutputDriver(OutputDriverFn entry, const char* options);

void installConfiguredDriver();
void installFileDriver();
void resetOutputDriver();
void selectWindowDestination();
void selectFileDestination();
void closeWindowDestination();
void closeFileDestination();
// Gives the palette handles of the drivers back through the current
// driver, then a final "release all" when any was given.
void releaseDriverPalette();

void nullRenderDriver(OutputRequest* request);
void configuredDisplayDriver(OutputRequest* request);

// True when the display slot is the configured host display, whose
// viewport the module draws itself.
bool displayIsConfiguredHost();
void setDisplayIsConfiguredHost(bool configured);

// (numerator / denominator) x (width / height); 1 when a divisor is 0.
double deviceDisplayAspect(unsigned numerator, unsigned denominator, int width, int height);

// Pixel bytes per row of a descriptor's pixel format (0: no rows).
std::size_t deviceRowBytes(std::uint16_t flags, int width);
// Bytes per pixel of a pixel format: 1, 3 or 4; 0 for none or one bit.
int pixelFormatBytes(std::uint16_t flags);

// The destination's row buffer, grown to at least bytes (the old one
// freed); the row buffer itself.
unsigned char* growRowBuffer(int destination, std::size_t bytes);
void freeRowBuffer(int destination);
void freeDeviceDesc(OutputDeviceDesc** desc);
// A zeroed descriptor from the module allocator.
OutputDeviceDesc* newDeviceDesc();
// Fills the descriptor's name from the answer's text: at most 69
// characters, then CR, LF and 26.
void setDeviceName(OutputDeviceDesc* desc, const char* name, std::size_t length);
