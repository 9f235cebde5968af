// Small 4x4 matrix helpers (row-major doubles, column vectors: the
// translation is the fourth column), as the host's transformation of a
// selection takes them.
#pragma once

void setIdentity4(double m[4][4]);
// Identity with -x, -y, -z in the fourth column.
void makeInverseTranslation(const double v[3], double m[4][4]);
// Identity with x, y, z in the fourth column.
void makeTranslation(const double v[3], double m[4][4]);
// out = a b; out may be a or b.
void multiplyMatrix4(const double a[4][4], const double b[4][4], double out[4][4]);
