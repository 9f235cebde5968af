// System variables: one table of typed entries with the host's defaults.
// Host variables keep one value; drawing variables keep one value per
// drawing, and a new drawing starts from the defaults.
#include "core/sysvars.h"

#include <cmath>
#include <cstring>

#include "core/hostcore.h"
#include "core/rbkind.h"
#include "tv/tved.h"
#include "tv/tvhost.h"

namespace tvplat {
const char* callingModuleName();
// Brings EXTMIN and EXTMAX up to the current drawing's extents.
void refreshExtents(DrawingVars& vars);
}  // namespace tvplat

namespace {

using tvplat::VarType;
using tvplat::VarValue;

enum Scope { Host, Drawing };

struct VarDef {
    const char* name;
    VarType type;
    Scope scope;
    bool readOnly;
    double defaultNumber;     // shorts, longs and reals
    const char* defaultText;  // texts
    double defaultPoint[3];
    double low, high;  // range of shorts, longs and reals (low > high: none)
    tvplat::VarCheck check;
};

// The host's defaults. Ranges keep values the host could not act on out.
VarDef table[] = {
    // Host state.
    {"CMDACTIVE", VarType::Short, Host, true, 0, nullptr, {}, 0, 15, nullptr},
    {"CMDECHO", VarType::Short, Host, false, 1, nullptr, {}, 0, 1, nullptr},
    {"CMDDIA", VarType::Short, Host, false, 1, nullptr, {}, 0, 1, nullptr},
    {"CMDNAMES", VarType::Text, Host, true, 0, "", {}, 1, 0, nullptr},
    {"FILEDIA", VarType::Short, Host, false, 1, nullptr, {}, 0, 1, nullptr},
    {"EXPERT", VarType::Short, Host, false, 0, nullptr, {}, 0, 5, nullptr},
    {"ERRNO", VarType::Short, Host, false, 0, nullptr, {}, 1, 0, nullptr},
    {"DRAGMODE", VarType::Short, Host, false, 2, nullptr, {}, 0, 2, nullptr},
    {"HIGHLIGHT", VarType::Short, Host, false, 1, nullptr, {}, 0, 1, nullptr},
    {"MENUCTL", VarType::Short, Host, false, 1, nullptr, {}, 0, 1, nullptr},
    {"PICKFIRST", VarType::Short, Host, false, 1, nullptr, {}, 0, 1, nullptr},
    {"PROGRAM", VarType::Text, Host, true, 0, "tvrl", {}, 1, 0, nullptr},
    {"PRODUCT", VarType::Text, Host, true, 0, "Tavrel", {}, 1, 0, nullptr},
    {"SDI", VarType::Short, Host, false, 0, nullptr, {}, 0, 3, nullptr},
    {"SYSCODEPAGE", VarType::Text, Host, true, 0, "UTF-8", {}, 1, 0, nullptr},
    {"SCREENSIZE", VarType::Point2, Host, true, 0, nullptr, {640, 480, 0}, 1, 0, nullptr},
    {"PHANDLE", VarType::Long, Host, false, 0, nullptr, {}, 1, 0, nullptr},
    {"RE-INIT", VarType::Short, Host, false, 0, nullptr, {}, 0, 127, nullptr},
    {"ATTDIA", VarType::Short, Host, false, 0, nullptr, {}, 0, 1, nullptr},
    {"ATTREQ", VarType::Short, Host, false, 1, nullptr, {}, 0, 1, nullptr},
    // The drawing's own.
    {"DRWNAME", VarType::Text, Drawing, true, 0, "Drawing1.tvds", {}, 1, 0, nullptr},
    {"DRWPREFIX", VarType::Text, Drawing, true, 0, "", {}, 1, 0, nullptr},
    {"DBMOD", VarType::Short, Drawing, true, 0, nullptr, {}, 1, 0, nullptr},
    {"ENTMODS", VarType::Long, Drawing, true, 0, nullptr, {}, 1, 0, nullptr},
    {"UNDOCTL", VarType::Short, Drawing, true, 5, nullptr, {}, 1, 0, nullptr},
    {"REGENMODE", VarType::Short, Drawing, false, 1, nullptr, {}, 0, 1, nullptr},
    {"BLIPMODE", VarType::Short, Drawing, false, 0, nullptr, {}, 0, 1, nullptr},
    {"HANDLES", VarType::Short, Drawing, true, 1, nullptr, {}, 0, 1, nullptr},
    {"TILEMODE", VarType::Short, Drawing, false, 1, nullptr, {}, 0, 1, nullptr},
    {"CVPORT", VarType::Short, Drawing, false, 2, nullptr, {}, 1, 32767, nullptr},
    {"ATTMODE", VarType::Short, Drawing, false, 1, nullptr, {}, 0, 2, nullptr},
    {"LIMCHECK", VarType::Short, Drawing, false, 0, nullptr, {}, 0, 1, nullptr},
    {"GRIDMODE", VarType::Short, Drawing, false, 0, nullptr, {}, 0, 1, nullptr},
    {"LUNITS", VarType::Short, Drawing, false, 2, nullptr, {}, 1, 5, nullptr},
    {"LUPREC", VarType::Short, Drawing, false, 4, nullptr, {}, 0, 8, nullptr},
    {"FACETRES", VarType::Real, Drawing, false, 0.5, nullptr, {}, 0.01, 10.0, nullptr},
    {"SPLINESEGS", VarType::Short, Drawing, false, 8, nullptr, {}, -32768, 32767, nullptr},
    {"CLAYER", VarType::Text, Drawing, false, 0, "0", {}, 1, 0, nullptr},
    {"TEXTSTYLE", VarType::Text, Drawing, false, 0, "STANDARD", {}, 1, 0, nullptr},
    {"FONTALT", VarType::Text, Host, false, 0, "simplex.shx", {}, 1, 0, nullptr},
    {"UCSNAME", VarType::Text, Drawing, true, 0, "", {}, 1, 0, nullptr},
    {"UCSORG", VarType::Point3, Drawing, true, 0, nullptr, {0, 0, 0}, 1, 0, nullptr},
    {"UCSXDIR", VarType::Point3, Drawing, true, 0, nullptr, {1, 0, 0}, 1, 0, nullptr},
    {"UCSYDIR", VarType::Point3, Drawing, true, 0, nullptr, {0, 1, 0}, 1, 0, nullptr},
    {"EXTMIN", VarType::Point3, Drawing, true, 0, nullptr, {1e20, 1e20, 1e20}, 1, 0, nullptr},
    {"EXTMAX", VarType::Point3, Drawing, true, 0, nullptr, {-1e20, -1e20, -1e20}, 1, 0, nullptr},
    {"VIEWMODE", VarType::Short, Drawing, true, 0, nullptr, {}, 1, 0, nullptr},
    {"VIEWCTR", VarType::Point3, Drawing, true, 0, nullptr, {0, 0, 0}, 1, 0, nullptr},
    {"VIEWDIR", VarType::Point3, Drawing, true, 0, nullptr, {0, 0, 1}, 1, 0, nullptr},
    {"TARGET", VarType::Point3, Drawing, true, 0, nullptr, {0, 0, 0}, 1, 0, nullptr},
    {"VIEWSIZE", VarType::Real, Drawing, true, 9.0, nullptr, {}, 1, 0, nullptr},
    {"LENSLENGTH", VarType::Real, Drawing, true, 50.0, nullptr, {}, 1, 0, nullptr},
    {"FRONTZ", VarType::Real, Drawing, true, 0.0, nullptr, {}, 1, 0, nullptr},
    {"BACKZ", VarType::Real, Drawing, true, 0.0, nullptr, {}, 1, 0, nullptr},
    {"VIEWTWIST", VarType::Real, Drawing, true, 0.0, nullptr, {}, 1, 0, nullptr},
};
constexpr size_t tableSize = sizeof table / sizeof table[0];

std::vector<VarValue> hostValues;
tvplat::DrawingVars* currentDrawing = nullptr;
std::vector<VarValue> drawingDefaults;

VarValue defaultOf(const VarDef& def)
{
    VarValue v;
    v.type = def.type;
    switch (def.type) {
    case VarType::Short:
    case VarType::Long: v.integer = static_cast<int64_t>(def.defaultNumber); break;
    case VarType::Real: v.real = def.defaultNumber; break;
    case VarType::Text: v.text = def.defaultText ? def.defaultText : ""; break;
    case VarType::Point2:
    case VarType::Point3: std::memcpy(v.point, def.defaultPoint, sizeof v.point); break;
    }
    return v;
}

// Index of the variable among the host's or the drawing's values.
struct Slot {
    const VarDef* def = nullptr;
    size_t index = 0;
};

Slot find(const char* name)
{
    Slot slot;
    if (!name)
        return slot;
    size_t host = 0, drawing = 0;
    for (const VarDef& def : table) {
        if (tvplat::equalNoCase(def.name, name)) {
            slot.def = &def;
            slot.index = def.scope == Host ? host : drawing;
            return slot;
        }
        (def.scope == Host ? host : drawing)++;
    }
    return slot;
}

VarValue* valueOf(const Slot& slot)
{
    if (slot.def->scope == Host)
        return &hostValues[slot.index];
    return currentDrawing ? &currentDrawing->values[slot.index] : &drawingDefaults[slot.index];
}

// Converts a result buffer to the variable's type; 0 or the ERRNO.
int convert(const VarDef& def, const tvResbuf* item, VarValue* out)
{
    out->type = def.type;
    bool integral = item->code == TVT_SHORT || item->code == TVT_LONG;
    int64_t integer = item->code == TVT_SHORT ? item->value.i16 : item->value.i64;
    switch (def.type) {
    case VarType::Short:
    case VarType::Long:
        if (!integral)
            return TV_ERRNO_WRONG_TYPE;
        if (def.type == VarType::Short && (integer < -32768 || integer > 32767))
            return TV_ERRNO_OUT_OF_RANGE;
        out->integer = integer;
        if (def.low <= def.high && (integer < def.low || integer > def.high))
            return TV_ERRNO_OUT_OF_RANGE;
        return 0;
    case VarType::Real:
        if (integral)
            out->real = static_cast<double>(integer);
        else if (item->code == TVT_REAL || item->code == TVT_ANGLE)
            out->real = item->value.real;
        else
            return TV_ERRNO_WRONG_TYPE;
        if (!std::isfinite(out->real))
            return TV_ERRNO_OUT_OF_RANGE;
        if (def.low <= def.high && (out->real < def.low || out->real > def.high))
            return TV_ERRNO_OUT_OF_RANGE;
        return 0;
    case VarType::Text:
        if (item->code != TVT_STR || !item->value.text)
            return TV_ERRNO_WRONG_TYPE;
        out->text = item->value.text;
        return 0;
    case VarType::Point2:
    case VarType::Point3:
        if (item->code != TVT_POINT2D && item->code != TVT_POINT3D)
            return TV_ERRNO_WRONG_TYPE;
        std::memcpy(out->point, item->value.point, sizeof out->point);
        if (def.type == VarType::Point2 || item->code == TVT_POINT2D)
            out->point[2] = 0.0;
        return 0;
    }
    return TV_ERRNO_WRONG_TYPE;
}

}  // namespace

namespace tvplat {

void varsReset()
{
    hostValues.clear();
    drawingDefaults.clear();
    for (const VarDef& def : table)
        (def.scope == Host ? hostValues : drawingDefaults).push_back(defaultOf(def));
}

std::unique_ptr<DrawingVars> newDrawingVars()
{
    auto vars = std::make_unique<DrawingVars>();
    for (const VarDef& def : table)
        if (def.scope == Drawing)
            vars->values.push_back(defaultOf(def));
    return vars;
}

void setCurrentDrawingVars(DrawingVars* vars) { currentDrawing = vars; }

void setErrno(int code)
{
    Slot slot = find("ERRNO");
    valueOf(slot)->integer = code;
}

int getVar(const char* name, tvResbuf* result)
{
    if (hostValues.empty())
        varsReset();
    Slot slot = find(name);
    if (!slot.def || !result) {
        setErrno(TV_ERRNO_UNKNOWN_VARIABLE);
        return TV_ERROR;
    }
    if (currentDrawing && (slot.def->name == std::string("EXTMIN") || slot.def->name == std::string("EXTMAX")))
        refreshExtents(*currentDrawing);
    const VarValue& v = *valueOf(slot);
    std::memset(&result->value, 0, sizeof result->value);
    switch (v.type) {
    case VarType::Short:
        result->code = TVT_SHORT;
        result->value.i16 = static_cast<int16_t>(v.integer);
        break;
    case VarType::Long:
        result->code = TVT_LONG;
        result->value.i64 = v.integer;
        break;
    case VarType::Real:
        result->code = TVT_REAL;
        result->value.real = v.real;
        break;
    case VarType::Text:
        result->code = TVT_STR;
        result->value.text = hostStrDup(v.text);
        if (!result->value.text)
            return TV_ERROR;
        break;
    case VarType::Point2:
        result->code = TVT_POINT2D;
        std::memcpy(result->value.point, v.point, sizeof v.point);
        break;
    case VarType::Point3:
        result->code = TVT_POINT3D;
        std::memcpy(result->value.point, v.point, sizeof v.point);
        break;
    }
    return TV_NORMAL;
}

int setVar(const char* name, const tvResbuf* value, bool force)
{
    if (hostValues.empty())
        varsReset();
    Slot slot = find(name);
    if (!slot.def) {
        setErrno(TV_ERRNO_UNKNOWN_VARIABLE);
        return TV_ERROR;
    }
    if (!value) {
        setErrno(TV_ERRNO_BAD_ARGUMENT);
        return TV_ERROR;
    }
    if (slot.def->readOnly && !force) {
        setErrno(TV_ERRNO_READ_ONLY);
        return TV_ERROR;
    }
    VarValue converted;
    int error = convert(*slot.def, value, &converted);
    if (!error && slot.def->check)
        error = slot.def->check(converted);
    if (error) {
        setErrno(error);
        return TV_ERROR;
    }
    *valueOf(slot) = converted;
    return TV_NORMAL;
}

int varShort(const char* name)
{
    if (hostValues.empty())
        varsReset();
    Slot slot = find(name);
    return slot.def ? static_cast<int>(valueOf(slot)->integer) : 0;
}

void setVarShort(const char* name, int value)
{
    if (hostValues.empty())
        varsReset();
    Slot slot = find(name);
    if (slot.def)
        valueOf(slot)->integer = value;
}

void setVarText(const char* name, const std::string& value)
{
    if (hostValues.empty())
        varsReset();
    Slot slot = find(name);
    if (slot.def)
        valueOf(slot)->text = value;
}

double varReal(const char* name)
{
    if (hostValues.empty())
        varsReset();
    Slot slot = find(name);
    return slot.def && slot.def->type == VarType::Real ? valueOf(slot)->real : 0.0;
}

void setVarReal(const char* name, double value)
{
    if (hostValues.empty())
        varsReset();
    Slot slot = find(name);
    if (slot.def && slot.def->type == VarType::Real)
        valueOf(slot)->real = value;
}

bool varPoint(const char* name, double point[3])
{
    if (hostValues.empty())
        varsReset();
    Slot slot = find(name);
    if (!slot.def || (slot.def->type != VarType::Point2 && slot.def->type != VarType::Point3))
        return false;
    std::memcpy(point, valueOf(slot)->point, 3 * sizeof(double));
    return true;
}

void setVarPoint(const char* name, const double point[3])
{
    if (hostValues.empty())
        varsReset();
    Slot slot = find(name);
    if (!slot.def || (slot.def->type != VarType::Point2 && slot.def->type != VarType::Point3))
        return;
    VarValue* v = valueOf(slot);
    std::memcpy(v->point, point, 3 * sizeof(double));
    if (slot.def->type == VarType::Point2)
        v->point[2] = 0.0;
}

void setVarTextIn(DrawingVars& vars, const char* name, const std::string& value)
{
    Slot slot = find(name);
    if (slot.def && slot.def->scope == Drawing)
        vars.values[slot.index].text = value;
}

bool getVarIn(const DrawingVars& vars, const char* name, VarValue* value)
{
    Slot slot = find(name);
    if (!slot.def || slot.def->scope != Drawing)
        return false;
    *value = vars.values[slot.index];
    return true;
}

bool setVarIn(DrawingVars& vars, const char* name, const VarValue& value)
{
    Slot slot = find(name);
    if (!slot.def || slot.def->scope != Drawing || value.type != slot.def->type)
        return false;
    if ((value.type == VarType::Short || value.type == VarType::Long) && slot.def->low <= slot.def->high &&
        (value.integer < slot.def->low || value.integer > slot.def->high))
        return false;
    if (value.type == VarType::Short && (value.integer < -32768 || value.integer > 32767))
        return false;
    if (value.type == VarType::Real && slot.def->low <= slot.def->high &&
        (value.real < slot.def->low || value.real > slot.def->high))
        return false;
    vars.values[slot.index] = value;
    return true;
}

void countDrawingChange(DrawingVars& vars)
{
    Slot slot = find("ENTMODS");
    vars.values[slot.index].integer++;
}

std::vector<std::string> varNames()
{
    std::vector<std::string> names;
    for (const VarDef& def : table)
        names.push_back(def.name);
    return names;
}

void setVarCheck(const char* name, VarCheck check)
{
    for (VarDef& def : table)
        if (equalNoCase(def.name, name))
            def.check = check;
}

}  // namespace tvplat

int tvedGetVar(const char* name, tvResbuf* result) { return tvplat::getVar(name, result); }

int tvedSetVar(const char* name, const tvResbuf* value)
{
    int status = tvplat::setVar(name, value, false);
    if (tvplat::tracing(tvplat::TraceSetvar) && tvplat::callingModuleName()) {
        std::string upperName = tvplat::upper(name ? name : "");
        if (status == TV_NORMAL)
            tvplat::tracef(
                tvplat::TraceSetvar, "setvar %s %s", upperName.c_str(), tvplat::describeValue(value).c_str());
        else
            tvplat::tracef(
                tvplat::TraceSetvar, "setvar %s %s refused", upperName.c_str(), tvplat::describeValue(value).c_str());
    }
    return status;
}

int tvhost::forceVar(const char* name, const tvResbuf* value) { return tvplat::setVar(name, value, true); }
