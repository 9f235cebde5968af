#include "pipeline/matrix4.h"

#include <cstring>

void setIdentity4(double m[4][4])
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            m[i][j] = i == j ? 1.0 : 0.0;
}

void makeInverseTranslation(const double v[3], double m[4][4])
{
    setIdentity4(m);
    for (int i = 0; i < 3; ++i)
        m[i][3] = -v[i];
}

void makeTranslation(const double v[3], double m[4][4])
{
    setIdentity4(m);
    for (int i = 0; i < 3; ++i)
        m[i][3] = v[i];
}

void multiplyMatrix4(const double a[4][4], const double b[4][4], double out[4][4])
{
    double r[4][4];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += a[i][k] * b[k][j];
            r[i][j] = sum;
        }
    std::memcpy(out, r, sizeof r);
}
