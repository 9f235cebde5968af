// The current view's variables set from the host program as the host's
// view commands set them: points in the UCS, the view size and lens above
// zero, a view direction that is not zero.
#include <cmath>

#include "core/sysvars.h"
#include "tv/tvhost.h"

namespace {

// Checks a value for one of the view's variables and then stores it. setViewVariable chooses by
// name between points, reals and the whole-number VIEWMODE, and has pointOf or numberOf read the
// value before anything is written, so a refused value leaves the variable as it was and puts the
// reason in error. Names must match exactly, in capitals.
bool numberOf(const tvResbuf* v, double* out)
{
    if (v == nullptr)
        return false;
    switch (v->code) {
    case TVT_REAL:
    case TVT_ANGLE: *out = v->value.real; break;
    case TVT_SHORT: *out = v->value.i16; break;
    case TVT_LONG: *out = static_cast<double>(v->value.i64); break;
    default: return false;
    }
    return std::isfinite(*out);
}

// A 2D point gets z 0 and its third coordinate is not read. Testing the sum is enough, because an
// infinity or NaN in any coordinate makes it non-finite.
bool pointOf(const tvResbuf* v, double out[3])
{
    if (v == nullptr || (v->code != TVT_POINT3D && v->code != TVT_POINT2D))
        return false;
    for (int i = 0; i < 3; ++i)
        out[i] = v->code == TVT_POINT2D && i == 2 ? 0.0 : v->value.point[i];
    return std::isfinite(out[0] + out[1] + out[2]);
}

}  // namespace

bool tvhost::setViewVariable(const std::string& name, const tvResbuf* value, std::string* error)
{
    using namespace tvplat;
    double p[3], r = 0.0;
    if (name == "VIEWDIR" || name == "TARGET" || name == "VIEWCTR") {
        if (!pointOf(value, p)) {
            *error = name + " takes a point";
            return false;
        }
        if (name == "VIEWDIR" && p[0] == 0 && p[1] == 0 && p[2] == 0) {
            *error = "VIEWDIR may not be zero";
            return false;
        }
        setVarPoint(name.c_str(), p);
        return true;
    }
    if (name == "VIEWSIZE" || name == "LENSLENGTH" || name == "FRONTZ" || name == "BACKZ" || name == "VIEWTWIST") {
        if (!numberOf(value, &r)) {
            *error = name + " takes a number";
            return false;
        }
        // FRONTZ, BACKZ and VIEWTWIST skip this test and may be zero or negative.
        if ((name == "VIEWSIZE" || name == "LENSLENGTH") && !(r > 0)) {
            *error = name + " must be above zero";
            return false;
        }
        setVarReal(name.c_str(), r);
        return true;
    }
    if (name == "VIEWMODE") {
        // A real passes if it is whole: 7.0 is stored as 7, while 2.5 and 32 are refused.
        if (!numberOf(value, &r) || r != std::floor(r) || r < 0 || r > 31) {
            *error = "VIEWMODE takes a whole number from 0 to 31";
            return false;
        }
        setVarShort(name.c_str(), static_cast<int>(r));
        return true;
    }
    *error = name + " is no variable of the view";
    return false;
}
