/*
 * Checks items of the host's argument list by type code and copies their values out. The
 * single-item readers print why they refuse an item and leave the output untouched; where nil is
 * taken, the caller's preset value stays. getMatrixArg walks a nested list instead: readRow takes
 * one row and answers where the next begins, with argGetReal reading the elements. The caller's
 * matrix and cursor change once the whole shape has been accepted.
 */
#include "shell/arguments.h"

#include <cstdio>
#include <cstring>

#include "shell/argmessages.h"
#include "shell/msgprint.h"
#include "shell/names.h"

// With size 4, "abcd" arrives as "abc" and still counts as taken. A null buffer or size 0 checks
// the type alone.
int argGetString(const tvResbuf* item, char* buffer, std::size_t size)
{
    if (item == nullptr || item->code != TVT_STR) {
        printArgumentError(item, TVT_STR, nullptr);
        return 0;
    }
    if (buffer != nullptr && size > 0)
        std::snprintf(buffer, size, "%s", item->value.text != nullptr ? item->value.text : "");
    return 1;
}

int argGetPoint(const tvResbuf* item, double point[3])
{
    if (item != nullptr && item->code == TVT_NIL)
        return 1;
    if (item == nullptr || (item->code != TVT_POINT2D && item->code != TVT_POINT3D)) {
        printArgumentError(item, TVT_POINT3D, nullptr);
        return 0;
    }
    point[0] = item->value.point[0];
    point[1] = item->value.point[1];
    point[2] = item->code == TVT_POINT3D ? item->value.point[2] : 0.0;
    return 1;
}

int argGetColor(const tvResbuf* item, double rgb[3], bool allowNone)
{
    if (item != nullptr && item->code == TVT_NIL)
        return 1;
    if (item == nullptr || item->code != TVT_POINT3D) {
        // The message text stands in for the type name as what was expected; if it were null, the
        // type's name would be printed.
        printArgumentError(item, TVT_POINT3D, msgGet(14, 3));
        return 0;
    }
    const double* c = item->value.point;
    // Comes before the range check because the value is negative. The first component alone
    // decides: (-0.5, 2, 3) also gives no colour.
    if (allowNone && c[0] < 0.0) {
        rgb[0] = rgb[1] = rgb[2] = -1.0;
        return 1;
    }
    if (!isValidColor(c)) {
        printBadArgument(msgFormat(14, 2, c[0], c[1], c[2]).c_str());
        return 0;
    }
    rgb[0] = c[0];
    rgb[1] = c[1];
    rgb[2] = c[2];
    return 1;
}

// A long of 32767 is taken and 32768 is refused; cut to 16 bits, 65537 would arrive as 1.
int argGetShort(const tvResbuf* item, short* value)
{
    if (item != nullptr && item->code == TVT_NIL)
        return 1;
    if (item != nullptr && item->code == TVT_SHORT) {
        *value = item->value.i16;
        return 1;
    }
    // A long outside the 16-bit range is refused: cut to 16 bits it would
    // be another, valid value.
    if (item != nullptr && item->code == TVT_LONG && item->value.i64 >= -32768 && item->value.i64 <= 32767) {
        *value = static_cast<short>(item->value.i64);
        return 1;
    }
    printArgumentError(item, TVT_SHORT, nullptr);
    return 0;
}

int argGetReal(const tvResbuf* item, double* value)
{
    if (item == nullptr) {
        printArgumentError(item, TVT_REAL, nullptr);
        return 0;
    }
    switch (item->code) {
    case TVT_NIL: return 1;
    case TVT_REAL:
    case TVT_ANGLE: *value = item->value.real; return 1;
    case TVT_SHORT: *value = item->value.i16; return 1;
    case TVT_LONG: *value = static_cast<double>(item->value.i64); return 1;
    default: printArgumentError(item, TVT_REAL, nullptr); return 0;
    }
}

namespace {

int argGetName(const tvResbuf* item, int type, tvdsName* name)
{
    if (item == nullptr || item->code != type) {
        printArgumentError(item, type, nullptr);
        return 0;
    }
    *name = item->value.name;
    return 1;
}

bool isNil(const tvResbuf* item) { return item != nullptr && item->code == TVT_NIL; }

bool isCode(const tvResbuf* item, int code) { return item != nullptr && item->code == code; }

// One row at item: nil, "()" or four numbers (each may be nil) in a list.
// Answers the item after the row, or null for any other shape.
const tvResbuf* readRow(const tvResbuf* item, double row[4], bool* ok)
{
    *ok = false;
    if (isNil(item)) {
        *ok = true;
        return item->next;
    }
    if (!isCode(item, TVT_LB))
        return nullptr;
    item = item->next;
    if (isCode(item, TVT_LE)) {
        *ok = true;
        return item->next;
    }
    // Starting from the current row lets a nil element keep its entry: (nil 2 nil nil) over 1 0 0
    // 0 gives 1 2 0 0.
    double values[4] = {row[0], row[1], row[2], row[3]};
    for (double& v : values) {
        // A row that is too short is refused without a message; an element of a wrong type gets
        // one from argGetReal.
        if (item == nullptr || item->code == TVT_LE || argGetReal(item, &v) == 0)
            return nullptr;
        item = item->next;
    }
    // A fifth element is refused here, before the row is written.
    if (!isCode(item, TVT_LE))
        return nullptr;
    std::memcpy(row, values, sizeof values);
    *ok = true;
    return item->next;
}

}  // namespace

int argGetEname(const tvResbuf* item, tvdsName* name) { return argGetName(item, TVT_ENAME, name); }

int argGetSelSet(const tvResbuf* item, tvdsName* set) { return argGetName(item, TVT_PICKS, set); }

bool getMatrixArg(const tvResbuf** current, double matrix[4][4])
{
    const tvResbuf* item = *current;
    if (isNil(item)) {
        *current = item->next;
        return true;
    }
    if (!isCode(item, TVT_LB))
        return false;
    item = item->next;
    if (isCode(item, TVT_LE)) {
        *current = item->next;
        return true;
    }
    double m[4][4];
    // Rows are read into a copy, so a bad third row does not leave the first two changed in
    // matrix.
    std::memcpy(m, matrix, sizeof m);
    for (auto& row : m) {
        // The flag is needed beside the pointer: a good row that ends the list also answers null.
        bool ok = false;
        item = readRow(item, row, &ok);
        if (!ok)
            return false;
    }
    if (!isCode(item, TVT_LE))
        return false;
    std::memcpy(matrix, m, sizeof m);
    *current = item->next;
    return true;
}
