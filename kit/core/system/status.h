// Status codes of the rendering kit. Every kit operation answers a 32-bit
// status: 0 is success, the low 16 bits carry the error number, and a module
// bit tells which kit module the error left. Bit 30 marks a stop that the
// application asked for; it passes up unchanged and is never reported again.
#pragma once

#include <cstdint>

// Module bits, ORed into an error number when it leaves a kit module.
constexpr int32_t kVlModRenderer = 0x10000;  // start, render, renderer support
constexpr int32_t kVlModProcs = 0x20000;     // procedure instantiation and preparation
constexpr int32_t kVlModLights = 0x40000;    // ray-trace light set-up
constexpr int32_t kVlModTables = 0x80000;    // tables and table cache
constexpr int32_t kVlModShadowVolumes = 0x200000;
constexpr int32_t kVlModPacketLog = 0x400000;
constexpr int32_t kVlModUserClasses = 0x800000;  // user primitive classes

// The application asked to stop; nothing further is reported.
constexpr int32_t kVlStop = 0x40000000;
// The application's error callback chose to stop on this error.
constexpr int32_t kVlCallbackStop = 0x60000000;

// The error number of a status, without module and stop bits.
constexpr int32_t vlErrorNumber(int32_t status) { return status & 0xFFFF; }
// Whether a status carries the stop bit.
constexpr bool vlIsStop(int32_t status) { return (status & kVlStop) != 0; }

enum : int32_t {
    kVlOk = 0,
    kVlMaskOutside = 3,  // a procedure's variable mask leaves its allowed mask
    kVlNoMemory = 4,
    kVlNotAvailable = 6,         // stub back ends, stub methods, unknown procedures
    kVlBadYRow = 90,             // a row outside the Y-sort list
    kVlPoolIndex = 96,           // shading-context pool number out of range
    kVlBadPolygon = 97,          // fewer than three vertices, or a bad vertex layout
    kVlDegenerateTriangle = 98,  // a fan triangle with no area met by a ray
    kVlUnknownBuiltin = 94,      // no built-in procedure has that name
    kVlBadRowStream = 107,       // row-stream count or item size below 1
    kVlNoColour = 119,           // a procedure cannot answer a colour query
    kVlProcFailed = 120,         // the procedure failed before
    kVlBadListIndex = 121,       // procedure list index out of range
    kVlNoList = 122,
    kVlNoDescriptor = 123,
    kVlTypeMismatch = 124,  // linked output type differs from the parameter type
    kVlNoDirection = 125,
    kVlZeroVector = 126,  // a vector too short to be normalised
    kVlFogOutput = 129,   // a fog procedure with an output type
    kVlNullCallback = 132,
    kVlUnboundedScene = 133,  // a shadow view must be fitted to a scene with no box bound
    kVlBehindFace = 134,      // a point behind the camera of a local light's face
    kVlNoMapName = 155,
    kVlNoTableName = 156,  // a directed light without its angular table
    kVlTableNot2D = 211,   // a projected table that is not two-dimensional
    kVlFlushFailed = 161,
    kVlCopyFailed = 162,
    kVlReadFailed = 163,
    kVlStoreFailed = 164,
    kVlUnknownClass = 170,
    kVlAlreadyPrepared = 171,
    kVlBadSelector = 173,
    kVlUnknownRayKind = 190,  // a ray kind with none of the shadow, reflection, refraction bits
    kVlUnknownKind = 195,
    kVlUpParallel = 202,     // the up vector is parallel to the view direction
    kVlZeroDirection = 203,  // the view direction is zero
    kVlBadCamera = 204,      // the camera's numbers would divide by zero in the view box
    kVlBadSubRegion = 230,
    kVlBadAAMode = 330,     // anti-aliasing mode outside 1..8
    kVlViewTooLarge = 332,  // the view's sample grid in its mode leaves the 16.16 range
    kVlBadRTLevel = 331,    // ray-trace sample level outside 1..3
};
