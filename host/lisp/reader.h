// Reading the host language's text into values.
#pragma once

#include <string>
#include <string_view>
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

// Follows a text given a piece at a time (the lines of a script) and tells
// whether an expression is still open at its end, as read would answer
// Incomplete, at the cost of each piece once: so that an expression open
// over many lines is read once, when it closes.
class OpenExpression {
public:
    void reset() { *this = OpenExpression(); }
    void add(std::string_view text);
    bool open() const { return !broken_ && (depth_ > 0 || inText_ || quote_); }

private:
    long depth_ = 0;
    bool broken_ = false;  // a ")" closed nothing: read will say so
    bool inText_ = false;
    bool escape_ = false;
    bool comment_ = false;
    bool quote_ = false;  // a ' waits for its expression
};

}  // namespace tvlisp
