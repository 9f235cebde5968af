// Reading the host language's text into values.
#pragma once

#include <string>
#include <vector>

#include "lisp/value.h"

namespace tvlisp {

struct ReadResult {
    enum Status { Done, Incomplete, Bad } status = Done;
    std::vector<Value> values;
    std::string error;  // for Bad
};

// Reads every expression of the text. Incomplete when a list or a text is
// still open at the end (more lines may follow); Bad with the reason when
// the text cannot be read. 'x reads as (quote x).
ReadResult read(const std::string& text);

}  // namespace tvlisp
