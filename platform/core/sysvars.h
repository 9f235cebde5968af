// The system-variable table: one typed entry per variable with its default,
// its range and whether it belongs to the host or to each drawing.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tv/tvcore.h"

namespace tvplat {

enum class VarType { Short, Long, Real, Text, Point2, Point3 };

struct VarValue {
    VarType type = VarType::Short;
    int64_t integer = 0;
    double real = 0.0;
    double point[3] = {0.0, 0.0, 0.0};
    std::string text;
};

// The values of the drawing's own variables, one per drawing.
struct DrawingVars {
    std::vector<VarValue> values;
};

// Fills the host's variables with their defaults.
void varsReset();
// A fresh set of drawing variables with their defaults.
std::unique_ptr<DrawingVars> newDrawingVars();
// The drawing variables that reads and writes reach (the current
// document's); null while no document is open, when the defaults answer.
void setCurrentDrawingVars(DrawingVars* vars);

// Reads a variable into a result buffer (a text is allocated with
// tvrl_malloc). TV_NORMAL, or TV_ERROR with ERRNO for an unknown name.
int getVar(const char* name, tvResbuf* result);
// Sets a variable; force passes over the read-only mark (the host's own
// changes). TV_NORMAL, or TV_ERROR with ERRNO.
int setVar(const char* name, const tvResbuf* value, bool force);

// Typed short cuts for the host's own code.
int varShort(const char* name);
void setVarShort(const char* name, int value);
void setVarText(const char* name, const std::string& value);
double varReal(const char* name);
void setVarReal(const char* name, double value);
// Points (2D points with z 0); false for a name that is no point.
bool varPoint(const char* name, double point[3]);
void setVarPoint(const char* name, const double point[3]);
void setVarTextIn(DrawingVars& vars, const char* name, const std::string& value);
// A drawing variable of a drawing's own set, read and written by name
// (false for a name that is not a drawing variable).
bool getVarIn(const DrawingVars& vars, const char* name, VarValue* value);
bool setVarIn(DrawingVars& vars, const char* name, const VarValue& value);
// Adds to a drawing's ENTMODS (its count of changes).
void countDrawingChange(DrawingVars& vars);

// Names of every variable, in table order (for listing).
std::vector<std::string> varNames();

// A check that may refuse a value of one variable (SDI with several
// documents open). Answers 0 to accept, else the ERRNO to set.
using VarCheck = int (*)(const VarValue& value);
void setVarCheck(const char* name, VarCheck check);

}  // namespace tvplat
