// Readers of the argument forms: each takes one item of the host's
// argument list and an out-parameter, and answers 1 (taken) or 0 (refused,
// after its message). A nil item is taken and leaves the out-parameter as
// it was where a reader says so; a missing item (null) is refused.
#pragma once

#include <cstddef>

#include "tv/tvcore.h"

// A text, cut to size - 1 characters and terminated. Nil is refused.
int argGetString(const tvResbuf* item, char* buffer, std::size_t size);
// A 2D (z = 0) or 3D point. Nil taken.
int argGetPoint(const tvResbuf* item, double point[3]);
// A 3D point whose components lie in 0..1; with allowNone a negative first
// component gives (-1, -1, -1), no colour. Nil taken.
int argGetColor(const tvResbuf* item, double rgb[3], bool allowNone);
// A 16-bit integer, or a 32-bit one within the 16-bit range. Nil taken.
int argGetShort(const tvResbuf* item, short* value);
// A real or angle, or an integer converted. Nil taken.
int argGetReal(const tvResbuf* item, double* value);
// An entity name; nil is refused.
int argGetEname(const tvResbuf* item, tvdsName* name);
// A selection set; nil is refused.
int argGetSelSet(const tvResbuf* item, tvdsName* set);

// A 4x4 matrix of reals written as a list of four row lists, at *current:
// nil (stepped over) and "()" leave the matrix as it is, as do a nil or
// empty row and nil elements. On success *current moves past the matrix and
// the answer is true; any other shape answers false and changes nothing.
bool getMatrixArg(const tvResbuf** current, double matrix[4][4]);
