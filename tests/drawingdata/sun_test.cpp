// The sun's position against dates and places whose answers come from
// J. Meeus, Astronomical Algorithms (2nd ed.): the low-accuracy solar
// coordinates of chapter 25, the sidereal time of chapter 12 and the
// horizontal coordinates of chapter 13, geometric altitude without
// refraction, azimuth from north through east.
#include <gtest/gtest.h>

#include <cmath>

#include "drawingdata/sun.h"

namespace {

constexpr double degree = 0.017453292519943295;

TEST(Sun, JulianDays)
{
    EXPECT_DOUBLE_EQ(julianDayNumber(1, 1, 2000), 2451544.5);
    // 2000 is a leap year: 1 March follows 29 February.
    EXPECT_DOUBLE_EQ(julianDayNumber(3, 1, 2000) - julianDayNumber(2, 28, 2000), 2.0);
    // 1900 is not: "29 February 1900" is 1 March.
    EXPECT_DOUBLE_EQ(julianDayNumber(2, 29, 1900), julianDayNumber(3, 1, 1900));
    EXPECT_DOUBLE_EQ(julianDayNumber(3, 1, 1900) - julianDayNumber(2, 28, 1900), 1.0);
    // The first element set's last day, 9 May 1990.
    EXPECT_DOUBLE_EQ(julianDayNumber(5, 9, 1990), 2448020.5);
}

TEST(Sun, ElementSetsSwitchAfterTheirLastDay)
{
    // The second set's position at its own epoch differs from the first
    // set's continued to the same day; at the first set's last day the
    // first set still serves (its position continues smoothly into it).
    double p[3], v[3], q[3], w[3];
    earthOrbitPosition(p, v, 2448020.5);
    earthOrbitPosition(q, w, 2448020.5 - 1e-6);
    EXPECT_NEAR(p[0], q[0], 1e-6);
    double r[3], u[3];
    earthOrbitPosition(r, u, 2448020.5 + 1e-6);
    // The other element set: a step of a few 1e-5 AU, not 1e-8.
    double jump = std::hypot(r[0] - p[0], r[1] - p[1], r[2] - p[2]);
    EXPECT_GT(jump, 1e-6);
    // Either set: about one astronomical unit from the sun.
    EXPECT_NEAR(std::hypot(p[0], p[1], p[2]), 1.0, 0.02);
}

TEST(Sun, PositionsAgainstMeeus)
{
    struct Case {
        int day, month, year, hour;
        double latitude, longitude;  // degrees, north and east positive
        double altitude, azimuth, solar;
    };
    const Case cases[] = {
        {21, 9, 1994, 23, 37.62, -122.37, 34.85, 238.46, 14.96},
        {21, 6, 1994, 12, 51.4769, 0.0, 61.96, 179.16, 11.97},
        {20, 12, 1994, 22, -33.87, 151.21, 38.52, 94.47, 8.12},
        {1, 3, 1990, 15, 40.0, -75.0, 33.50, 139.51, 9.79},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.day) + "." + std::to_string(c.month) + "." + std::to_string(c.year));
        double altitude = 0, azimuth = 0, solar = 0;
        // The longitude goes in positive to the west.
        ASSERT_EQ(sunPosition(c.latitude * degree,
                              -c.longitude * degree,
                              c.month,
                              c.day,
                              c.year,
                              c.hour,
                              0,
                              0.0,
                              0,
                              &altitude,
                              &azimuth,
                              &solar),
                  1);
        EXPECT_NEAR(altitude / degree, c.altitude, 0.1);
        EXPECT_NEAR(azimuth / degree, c.azimuth, 0.1);
        EXPECT_NEAR(solar, c.solar, 0.1);
    }
}

TEST(Sun, SolarTimeStaysWithinTheDay)
{
    // Before the sidereal base of 1990 the hour angle is negative; the
    // time of day is still 0..24 (a signed remainder gave -9.19 h).
    double altitude = 0, azimuth = 0, solar = 0;
    ASSERT_EQ(sunPosition(37.62 * degree, 122.37 * degree, 6, 21, 1980, 23, 0, 0.0, 0, &altitude, &azimuth, &solar), 1);
    EXPECT_GE(solar, 0.0);
    EXPECT_LT(solar, 24.0);
    EXPECT_NEAR(solar, 24.0 - 9.19, 0.1);
}

TEST(Sun, DatesOutsideTheirRangeLeaveTheOutputs)
{
    struct Case {
        int month, day;
    };
    for (Case c : {Case{0, 1}, Case{13, 1}, Case{-4, 2}, Case{6, 0}, Case{6, 32}}) {
        double altitude = 7, azimuth = 8, solar = 9;
        EXPECT_EQ(sunPosition(0.5, 0.5, c.month, c.day, 1994, 12, 0, 0.0, 0, &altitude, &azimuth, &solar), 0)
            << c.month << "/" << c.day;
        EXPECT_EQ(altitude, 7);
        EXPECT_EQ(azimuth, 8);
        EXPECT_EQ(solar, 9);
    }
}

}  // namespace
