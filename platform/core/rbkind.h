// Which member of a result buffer's value a type or group code uses.
#pragma once

#include <cstdarg>

#include "tv/tvcore.h"

namespace tvplat {

enum class RbKind {
    None,  // list marks, nil, T, void, the -3 marker
    Text,
    Real,
    Point,
    Short,
    Long,
    Name,
    Binary,
};

RbKind rbKind(int code);

// A list from (type, value) pairs ended by 0, as tvutBuildList takes them;
// null when memory is short or a type has no value form.
tvResbuf* buildListV(int code, va_list args);

}  // namespace tvplat
