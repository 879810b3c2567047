#include "dsp/Math.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
std::int64_t ulpsApart (double a, double b)
{
    std::int64_t x, y;
    std::memcpy (&x, &a, sizeof x);
    std::memcpy (&y, &b, sizeof y);
    return x > y ? x - y : y - x;
}

double librarySin (double x) { return std::sin (x); }
double libraryCos (double x) { return std::cos (x); }
double libraryTan (double x) { return std::tan (x); }
double libraryExp (double x) { return std::exp (x); }
double libraryLog (double x) { return std::log (x); }
double libraryLog10 (double x) { return std::log10 (x); }
double libraryPowerOf10 (double x) { return std::pow (10.0, x); }
double ourPowerOf10 (double x) { return zdsp::math::pow (10.0, x); }

struct Case
{
    const char* name;
    double (*ours) (double);
    double (*library) (double);
    double from, to;
    bool logScale; // arguments spread over the magnitudes rather than evenly
    std::int64_t maxUlps;
    // Near its zeros a periodic function's result is as uncertain as its argument: judged there by the
    // absolute error (some systems' libraries are hundreds of ulps off there).
    bool periodic;
};

const Case kCases[] = {
    { "sin", zdsp::math::sin, librarySin, -200.0, 200.0, false, 4, true },
    { "cos", zdsp::math::cos, libraryCos, -200.0, 200.0, false, 4, true },
    { "tan", zdsp::math::tan, libraryTan, -1.57, 1.57, false, 4, true },
    { "exp", zdsp::math::exp, libraryExp, -700.0, 700.0, false, 4, false },
    { "log", zdsp::math::log, libraryLog, -300.0, 300.0, true, 4, false },
    { "log10", zdsp::math::log10, libraryLog10, -300.0, 300.0, true, 4, false },
    { "10 to the power", ourPowerOf10, libraryPowerOf10, -6.0, 6.0, false, 24, false },
};
} // namespace

// Over the ranges the layers use and beyond, each function stays within a few units in the last place of
// the C++ library's result, and the exact points come out exact.
TEST (DspMath, CloseToTheLibraryEverywhereAndExactWhereItShouldBe)
{
    for (const auto& c : kCases)
    {
        zsig::Rng rng (42);
        std::int64_t worst = 0;
        for (int i = 0; i < 200000; ++i)
        {
            const double t = c.from + (c.to - c.from) * rng.uniform();
            const double x = c.logScale ? std::pow (10.0, t) : t;
            const double ours = c.ours (x), library = c.library (x);
            if (c.periodic && std::fabs (library) < 0.5)
                ASSERT_NEAR (ours, library, 2e-15 * std::max (1.0, std::fabs (x))) << c.name << " at " << x;
            else
                worst = std::max (worst, ulpsApart (ours, library));
        }
        EXPECT_LE (worst, c.maxUlps) << c.name;
    }
    EXPECT_EQ (zdsp::math::sin (0.0), 0.0);
    EXPECT_EQ (zdsp::math::cos (0.0), 1.0);
    EXPECT_EQ (zdsp::math::exp (0.0), 1.0);
    EXPECT_EQ (zdsp::math::log (1.0), 0.0);
    EXPECT_EQ (zdsp::math::pow (10.0, 0.0), 1.0);
    EXPECT_EQ (zdsp::math::log10 (0.0), -INFINITY);
    EXPECT_EQ (zdsp::math::exp (-1000.0), 0.0);
    EXPECT_EQ (zdsp::math::exp (1000.0), INFINITY);
}
