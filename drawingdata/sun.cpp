/*
 * Finds the sun by following the Earth: sunPosition turns the date into a Julian day, gets the
 * Earth's orbital position and velocity, and corrects both for the Moon and the observer. The two
 * vectors are changed in place, first in ecliptic and then in equatorial axes, so those
 * corrections must come before toEquatorial and the precession after it. The reversed position
 * gives right ascension and declination, which nutation adjusts before they become azimuth,
 * altitude and solar time. The functions share only constants.
 */
#include "drawingdata/sun.h"

#include <cmath>

namespace {

constexpr double pi = 3.141592653589793;
constexpr double degree = 0.017453292519943295;
constexpr double obliquity = 23.439291 * degree;
constexpr double j2000 = 2451545.0;
constexpr double perCentury = 2.7378507871321012e-05;  // 1 / 36525 days
constexpr double siderealBaseDay = 2447891.5;
constexpr double siderealAtBase = 6.6265313;               // hours
constexpr double siderealPerWholeDay = 0.0657098243;       // hours
constexpr double siderealPerDay = 24.06570984;             // hours per day of the day fraction
constexpr double lightTimePerUnit = 0.005775601853406345;  // days per astronomical unit
constexpr double earthRadius = 4.263475935828877e-05;
constexpr double observerSpeed = 0.00026861553063795766;
constexpr double moonOffset = 3.12e-05;
constexpr double moonVelocity = 7.175112633977488e-06;

// Angles are radians, motion is radians per day, a is in astronomical units, and meanLongitude
// holds at the epoch, a Julian day from which dates are counted.
struct Elements {
    double epoch, e, a, perihelion, node, inclination, motion, meanLongitude;
};

// The first set serves up to 100 days after its epoch, the second after.
constexpr double firstSetLastDay = 2448020.5;
constexpr Elements firstSet = {2447920.5,
                               0.0167006,
                               1.0000029,
                               1.7959891788627171,
                               6.150540284028017,
                               2.303834612632515e-05,
                               0.01720205062878946,
                               2.2361652304729662};
constexpr Elements secondSet = {2448120.5,
                                0.0166744,
                                0.9999998,
                                1.7976978562004196,
                                6.173229564303943,
                                2.1991148575128552e-05,
                                0.0172021291686058,
                                5.676603805097665};

constexpr int daysBefore[2][12] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335},
};

// Days from the start of year 1 to the end of year y by the Gregorian leap rule; 2000 gives 730000
// + 500 - 20 + 5 = 730485.
long daysThrough(long y) { return 365 * y + y / 4 - y / 100 + y / 400; }

// The angle of (x, y) in 0..2pi by the quadrant rule of the tables: pi is
// added for x <= 0, 2pi for x > 0 and y <= 0.
double quadrantAngle(double y, double x)
{
    if (x == 0.0)
        return y == 0.0 ? 0.0 : y > 0.0 ? pi / 2 : 3 * pi / 2;
    // For x = -1, y = -1 the arctangent is pi/4 and k is pi, giving 5pi/4. The positive x axis
    // itself answers 2pi, not 0.
    double k = x <= 0.0 ? pi : y > 0.0 ? 0.0 : 2 * pi;
    return std::atan(y / x) + k;
}

// Ecliptic to equatorial: a rotation about x by the obliquity.
void toEquatorial(double v[3])
{
    double y = v[1] * std::cos(obliquity) - v[2] * std::sin(obliquity);
    double z = v[1] * std::sin(obliquity) + v[2] * std::cos(obliquity);
    v[1] = y;
    v[2] = z;
}

// The sidereal angle at the date (radians), before the longitude is taken.
double siderealAngle(double julianDay, double dayFraction)
{
    // Whole days and the day's fraction advance at separate rates. Noon one day after the base
    // gives 0.0657 + 12.0329 + 6.6265 = 18.7251 hours, about 280.9 degrees. The angle is not
    // reduced to one turn.
    double hours = (julianDay - dayFraction - siderealBaseDay) * siderealPerWholeDay + dayFraction * siderealPerDay +
                   siderealAtBase;
    return hours * 15.0 * degree;
}

// Shifts the Earth away from the Moon, whose mean longitude is lm, within the ecliptic plane. The
// velocity terms are the derivative of the position terms: 3.12e-05 times about 0.23 radians a day
// is 7.175e-06.
void moonPerturbation(double p[3], double v[3], double julianDay)
{
    double t = (julianDay - j2000) * perCentury;
    double lm = (218.0 + 481268.0 * t) * degree;
    p[0] -= moonOffset * std::cos(lm);
    p[1] -= moonOffset * std::sin(lm);
    v[0] += moonVelocity * std::sin(lm);
    v[1] -= moonVelocity * std::cos(lm);
}

// Adds the observer's offset from the Earth's centre and the speed of its rotation. Both are
// formed in equatorial axes and turned back by the obliquity, because p and v are still ecliptic
// here.
void observerPosition(double p[3], double v[3], double longitude, double latitude, double julianDay, double dayFraction)
{
    double theta = siderealAngle(julianDay, dayFraction) - longitude;
    double ce = std::cos(obliquity), se = std::sin(obliquity);
    double cp = std::cos(latitude), sp = std::sin(latitude);
    p[0] += earthRadius * cp * std::cos(theta);
    p[1] += ce * earthRadius * cp * std::sin(theta) + se * earthRadius * sp;
    p[2] += ce * earthRadius * sp - se * earthRadius * cp * std::sin(theta);
    double wx = observerSpeed * -cp * std::sin(theta);
    double wy = observerSpeed * cp * std::cos(theta);
    v[0] += wx;
    v[1] += ce * wy;
    v[2] -= se * wy;
}

void nutationAberration(double* ra, double* dec, double julianDay)
{
    double d = julianDay - siderealBaseDay;
    double a = (318.5 - 0.053 * d) * degree;
    double b = (198.8 + 1.971 * d) * degree;
    double dpsi = -0.0048 * std::sin(a) - 0.0004 * std::sin(b);
    double deps = 0.0026 * std::cos(a) + 0.0002 * std::cos(b);
    double td = std::tan(*dec);
    double dra = dpsi * (std::cos(obliquity) + std::sin(obliquity) * std::sin(*ra) * td) - deps * std::cos(*ra) * td;
    double ddec = dpsi * std::sin(obliquity) * std::cos(*ra) + deps * std::sin(*ra);
    // The sum goes through quadrantAngle to bring it back into one turn. dra and ddec both need
    // the old right ascension, so it is overwritten only now.
    double r = *ra + dra * degree;
    *ra = quadrantAngle(std::sin(r), std::cos(r));
    *dec += ddec * degree;
}

void sunHorizonCoords(double* azimuth, double* altitude, double* solarTime, double ra, double dec, double longitude,
                      double latitude, double julianDay, double dayFraction)
{
    double h = siderealAngle(julianDay, dayFraction) - longitude - ra;
    double cp = std::cos(latitude), sp = std::sin(latitude);
    *altitude = std::asin(std::cos(h) * std::cos(dec) * cp + sp * std::sin(dec));
    double x = cp * std::sin(dec) - sp * std::cos(h) * std::cos(dec);
    double y = -std::cos(dec) * std::sin(h);
    *azimuth = quadrantAngle(y, x);
    // Hours from solar noon, split by floor so that the fraction is not negative: -13.25 gives -14
    // and 0.75; -14 + 12 = -2 is raised to 22, and the result is 22.75.
    double s = h / degree / 15.0;
    double whole = std::floor(s);
    // Reduced into 0..24 for every date: a signed remainder would give a
    // negative time of day when the hour angle is negative.
    double hour = std::fmod(whole + 12.0, 24.0);
    if (hour < 0.0)
        hour += 24.0;
    *solarTime = hour + (s - whole);
}

}  // namespace

// The month indexes a table and must be 1 to 12, which sunPosition checks first. A day past the
// end of its month runs on: 31 April gives the same number as 1 May.
double julianDayNumber(int month, int day, int year)
{
    bool leap = daysThrough(year) - daysThrough(year - 1) == 366;
    return 1721424.5 + static_cast<double>(daysThrough(year - 1)) + daysBefore[leap ? 1 : 0][month - 1] + day;
}

void earthOrbitPosition(double p[3], double v[3], double julianDay)
{
    const Elements& el = julianDay <= firstSetLastDay ? firstSet : secondSet;
    double e = el.e;
    double m = el.motion * (julianDay - el.epoch) + el.meanLongitude - el.perihelion;
    // Newton's method on Kepler's equation, ea - e sin(ea) = m. The eccentricity is near 0.0167,
    // so the mean anomaly is already a close start for the four fixed steps.
    double ea = m;
    for (int step = 0; step < 4; ++step)
        ea += (m + e * std::sin(ea) - ea) / (1.0 - e * std::cos(ea));
    double k = std::sqrt((1.0 + e) / (1.0 - e));
    double t = k * std::tan(ea / 2.0);
    double nu = 2.0 * std::atan(t);
    double r = el.a * (1.0 - e * e) / (1.0 + e * std::cos(nu));
    double c2 = std::cos(ea / 2.0);
    // Rate of the true anomaly by the chain rule: the rate of ea times the derivative of nu by ea.
    // dr then follows from dnu.
    double dnu = el.motion / (1.0 - e * std::cos(ea)) * k / ((1.0 + t * t) * c2 * c2);
    double q = 1.0 + e * std::cos(nu);
    double dr = el.a * e * (1.0 - e * e) * std::sin(nu) * dnu / (q * q);
    double u = nu + el.perihelion - el.node;
    double co = std::cos(el.node), so = std::sin(el.node);
    double cu = std::cos(u), su = std::sin(u);
    double ci = std::cos(el.inclination), si = std::sin(el.inclination);
    double dir[3] = {co * cu - so * su * ci, so * cu + co * su * ci, su * si};
    double ddir[3] = {-co * su - so * cu * ci, -so * su + co * cu * ci, cu * si};
    for (int i = 0; i < 3; ++i) {
        p[i] = r * dir[i];
        v[i] = dr * dir[i] + r * ddir[i] * dnu;
    }
}

// Carries equatorial vectors from the J2000 axes to those of the date, using three angles that are
// cubic in centuries. At J2000 t is 0 and the matrix is the identity.
void precessionMatrix(double m[3][3], double julianDay)
{
    double t = (julianDay - j2000) * perCentury;
    double zeta = ((0.000005 * t + 0.0000839) * t + 0.6406161) * t * degree;
    double z = ((0.0000051 * t + 0.0003041) * t + 0.6406161) * t * degree;
    double theta = ((-0.0000116 * t - 0.0001185) * t + 0.556753) * t * degree;
    double cz = std::cos(zeta), sz = std::sin(zeta);
    double cZ = std::cos(z), sZ = std::sin(z);
    double ct = std::cos(theta), st = std::sin(theta);
    m[0][0] = cz * ct * cZ - sz * sZ;
    m[0][1] = -sz * ct * cZ - cz * sZ;
    m[0][2] = -st * cZ;
    m[1][0] = cz * ct * sZ + sz * cZ;
    m[1][1] = -sz * ct * sZ + cz * cZ;
    m[1][2] = -st * sZ;
    m[2][0] = cz * st;
    m[2][1] = -sz * st;
    m[2][2] = ct;
}

void mat3MulVec3(double v[3], const double m[3][3])
{
    double r[3];
    for (int i = 0; i < 3; ++i)
        r[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
    for (int i = 0; i < 3; ++i)
        v[i] = r[i];
}

double vec3Distance(const double a[3], const double b[3])
{
    double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

int sunPosition(double latitude, double longitude, int month, int day, int year, int hour, int minute, double second,
                int, double* altitude, double* azimuth, double* solarTime)
{
    if (month < 1 || month > 12 || day < 1 || day > 31)
        return 0;
    double f = (hour + minute / 60.0 + second / 3600.0) / 24.0;
    double jd = julianDayNumber(month, day, year) + f;
    double p[3], v[3];
    earthOrbitPosition(p, v, jd);
    moonPerturbation(p, v, jd);
    observerPosition(p, v, longitude, latitude, jd, f);
    double pm[3][3];
    precessionMatrix(pm, jd);
    const double origin[3] = {0.0, 0.0, 0.0};
    // Light time in days, about 0.00578 or 8.3 minutes at one unit. The rotations that follow do
    // not change this length.
    double tau = vec3Distance(p, origin) * lightTimePerUnit;
    toEquatorial(p);
    mat3MulVec3(p, pm);
    // How far the Earth moves while the light travels. Subtracting p from it below points the
    // vector from the Earth to the sun, with the aberration included.
    double a[3] = {v[0] * tau, v[1] * tau, v[2] * tau};
    toEquatorial(a);
    mat3MulVec3(a, pm);
    double d[3] = {a[0] - p[0], a[1] - p[1], a[2] - p[2]};
    double dec = std::asin(d[2] / vec3Distance(d, origin));
    double ra = quadrantAngle(d[1], d[0]);
    nutationAberration(&ra, &dec, jd);
    sunHorizonCoords(azimuth, altitude, solarTime, ra, dec, longitude, latitude, jd, f);
    return 1;
}
