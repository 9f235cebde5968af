// The sun's place in the sky for a date, a time of universal time and a
// place on the Earth: azimuth (from north through east) and altitude
// above the horizon, and the local solar time. The Earth's orbit comes
// from osculating Keplerian elements, with the Moon's pull, the
// observer's place, precession from J2000, light time, nutation and the
// local sidereal time. Angles are radians unless named degrees.
#pragma once

// Latitude and longitude in radians, longitude positive to the west; month
// 1..12, day 1..31; hour, minute and second of universal time; the time
// zone is not used. 1 with the outputs set; 0 for a month or day outside
// its range, the outputs untouched.
int sunPosition(double latitude, double longitude, int month, int day, int year, int hour, int minute, double second,
                int timeZone, double* altitude, double* azimuth, double* solarTime);

// The Julian day of the date at 0 hours.
double julianDayNumber(int month, int day, int year);
// Heliocentric ecliptic position and velocity of the Earth (astronomical
// units, per day).
void earthOrbitPosition(double position[3], double velocity[3], double julianDay);
void precessionMatrix(double m[3][3], double julianDay);
void mat3MulVec3(double v[3], const double m[3][3]);
double vec3Distance(const double a[3], const double b[3]);
