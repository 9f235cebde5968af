// Values and result-buffer lists: what the host hands a module's function
// and what it makes of the value that comes back.
#pragma once

#include <string>

#include "lisp/value.h"
#include "tv/tvcore.h"

namespace tvlisp {

// The result-buffer items of one argument, appended at *tail: integers of
// 16 bits travel as short and larger ones as long, lists of two or three
// numbers as points, other lists between list marks, (a . b) as a dotted
// pair (list mark, a, dot, b, list end). False with the reason for a value that cannot travel (a symbol).
bool appendArgument(const Value& value, tvResbuf*** tail, std::string* error);
// The argument list of several values; null for none. Throws nothing.
bool toArguments(const std::vector<Value>& values, tvResbuf** list, std::string* error);
// The value of a result list: one item is that value, several are a list.
Value fromResult(const tvResbuf* list);

// Entity lists: ((0 . "3DFACE") (8 . "0") (10 0.0 0.0 0.0) ... (-3 ("APP"
// (1000 . "text") ...))) and the group-coded result buffers the database
// takes and gives. Binary chunks (1004) are hexadecimal texts.
bool toEntityList(const Value& value, tvResbuf** list, std::string* error);
Value fromEntityList(const tvResbuf* list);

}  // namespace tvlisp
