// Which member of a result buffer's value a type or group code uses.
#pragma once

namespace tvplat {

enum class RbKind {
    None,   // list marks, nil, T, void, the -3 marker
    Text,
    Real,
    Point,
    Short,
    Long,
    Name,
    Binary,
};

RbKind rbKind(int code);

}  // namespace tvplat
