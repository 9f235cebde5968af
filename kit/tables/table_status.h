// Status codes of the table subsystem: the tables' module bit 0x80000 ORed
// with a small error number. The kit core reports them to the application;
// the table functions only return them.
#pragma once

#include <cstdint>

constexpr int32_t kTableModule = 0x80000;

enum : int32_t {
    kTblMissingArg = 0x80001,   // null table, cache or name
    kTblUnsupported = 0x80002,  // operation or type not supported by the format
    kTblBadValue = 0x80003,     // missing or invalid value
    kTblNoMemory = 0x80004,
    kTblOutOfRange = 0x80005,  // mip level, sample-mode argument, operation number
    kTblNotFound = 0x80064,    // not found along the search path
    kTblNotCreated = 0x80065,
    kTblWriteFailed = 0x80066,
    kTblReadFailed = 0x80067,
    kTblSeekFailed = 0x8006a,
    kTblBadOptions = 0x8007b,  // the option text cannot be split
    kTblBadType = 0x800d2,
    kTblTooManyDims = 0x800d3,
    kTblBadStorage = 0x800d4,
    kTblNoSampler = 0x800d5,
    kTblBadFormat = 0x800d6,
    kTblUnknownFile = 0x800d7,  // the file exists but no format knows it
    kTblBmpOrder = 0x800d8,
    kTblRowOrder = 0x800d9,
    kTblNotKitFile = 0x800da,
    kTblNotMipMapped = 0x800db,
    kTblSizesDiffer = 0x800dc,
    kTblTypesDiffer = 0x800dd,
    kTblMemoryKind = 0x800de,
    kTblNeedsMemory = 0x800df,
    kTblRunBoundary = 0x800e0,
};
