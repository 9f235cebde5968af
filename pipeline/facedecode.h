// The render cache's road: the face file's records, from the first one
// after the named records, decoded into facets for the capture's
// callbacks.
#pragma once

#include <cstdint>

struct FaceFile;

enum FaceDecodeResult {
    decodeDone = 0,
    decodeError = 1,
    decodeStopped = 2,  // the user's break
};

// Decodes as many records as the file's header announced. An error is
// reported (66/7 after the failing step's message) and ends the decoding;
// so does a record letter that no record has, which marks the file as
// damaged.
int readFaceRecords(FaceFile* file, std::uint64_t offset);
