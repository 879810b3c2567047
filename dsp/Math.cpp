#include "dsp/Math.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace zdsp::math
{
namespace
{
    // pi / 2 in three parts of 33 bits each, so that n times a part is exact for the n used here
    constexpr double kPio2a = 1.57079632673412561417e+00;
    constexpr double kPio2b = 6.07710050630396597660e-11;
    constexpr double kPio2c = 2.02226624871116645580e-21;
    constexpr double kTwoOverPi = 6.36619772367581382433e-01;
    // ln 2 in two parts, the first with its low bits zero
    constexpr double kLn2Hi = 6.93147180369123816490e-01;
    constexpr double kLn2Lo = 1.90821492927058770002e-10;
    constexpr double kLog2e = 1.44269504088896338700e+00;
    constexpr double kInvLn10 = 4.34294481903251827651e-01;

    // Taylor series on |r| <= pi / 4: the first omitted term is below 1e-19 of the result.
    double sinKernel (double r)
    {
        const double z = r * r;
        double p = 1.0 / 121645100408832000.0; // 1 / 19!
        p = -1.0 / 355687428096000.0 + z * p;
        p = 1.0 / 1307674368000.0 + z * p;
        p = -1.0 / 6227020800.0 + z * p;
        p = 1.0 / 39916800.0 + z * p;
        p = -1.0 / 362880.0 + z * p;
        p = 1.0 / 5040.0 + z * p;
        p = -1.0 / 120.0 + z * p;
        p = 1.0 / 6.0 + z * p;
        return r - r * z * p;
    }

    double cosKernel (double r)
    {
        const double z = r * r;
        double p = 1.0 / 2432902008176640000.0; // 1 / 20!
        p = -1.0 / 6402373705728000.0 + z * p;
        p = 1.0 / 20922789888000.0 + z * p;
        p = -1.0 / 87178291200.0 + z * p;
        p = 1.0 / 479001600.0 + z * p;
        p = -1.0 / 3628800.0 + z * p;
        p = 1.0 / 40320.0 + z * p;
        p = -1.0 / 720.0 + z * p;
        p = 1.0 / 24.0 + z * p;
        return 1.0 - 0.5 * z + z * z * p;
    }

    // x = n pi / 2 + r with |r| <= pi / 4 (for the moderate arguments the layers use); n mod 4 picks the
    // kernel and sign.
    double reduce (double x, int& quadrant)
    {
        const double n = std::floor (x * kTwoOverPi + 0.5);
        quadrant = (int) ((std::int64_t) n & 3); // n mod 4, also for negative n
        return ((x - n * kPio2a) - n * kPio2b) - n * kPio2c;
    }

    double powerOfTwo (int k)
    {
        const std::uint64_t bits = (std::uint64_t) (k + 1023) << 52;
        double d;
        std::memcpy (&d, &bits, sizeof d);
        return d;
    }
} // namespace

double sin (double x)
{
    int q;
    const double r = reduce (x, q);
    switch (q)
    {
        case 0:
            return sinKernel (r);
        case 1:
            return cosKernel (r);
        case 2:
            return -sinKernel (r);
        default:
            return -cosKernel (r);
    }
}

double cos (double x)
{
    int q;
    const double r = reduce (x, q);
    switch (q)
    {
        case 0:
            return cosKernel (r);
        case 1:
            return -sinKernel (r);
        case 2:
            return -cosKernel (r);
        default:
            return sinKernel (r);
    }
}

double tan (double x)
{
    int q;
    const double r = reduce (x, q);
    const double s = sinKernel (r), c = cosKernel (r);
    return q % 2 == 0 ? s / c : -c / s;
}

double exp (double x)
{
    if (! (x < 709.0))
        return x != x ? x : std::numeric_limits<double>::infinity();
    if (x < -708.0)
        return 0.0;
    // x = k ln 2 + r, |r| <= ln 2 / 2; the series to r^14 / 14! leaves less than 1e-17.
    const double k = std::floor (x * kLog2e + 0.5);
    const double r = (x - k * kLn2Hi) - k * kLn2Lo;
    double p = 1.0 / 87178291200.0; // 1 / 14!
    const double inverseFactorials[] = { 1.0 / 6227020800.0, 1.0 / 479001600.0, 1.0 / 39916800.0, 1.0 / 3628800.0, 1.0 / 362880.0, 1.0 / 40320.0, 1.0 / 5040.0, 1.0 / 720.0, 1.0 / 120.0, 1.0 / 24.0, 1.0 / 6.0, 0.5, 1.0, 1.0 };
    for (const double c : inverseFactorials)
        p = c + r * p;
    return p * powerOfTwo ((int) k);
}

double log (double x)
{
    if (! (x > 0.0))
        return x == 0.0 ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::quiet_NaN();
    if (x == std::numeric_limits<double>::infinity())
        return x;
    // x = m 2^e with m in [sqrt (1/2), sqrt 2); log m = 2 atanh (s), s = (m - 1) / (m + 1), |s| < 0.172,
    // whose series to s^23 / 23 leaves less than 1e-18.
    int e;
    double m = std::frexp (x, &e);
    if (m < 0.70710678118654752440)
    {
        m *= 2.0;
        --e;
    }
    const double f = m - 1.0, s = f / (2.0 + f), z = s * s;
    double p = 1.0 / 23.0;
    for (int k = 21; k >= 3; k -= 2)
        p = 1.0 / k + z * p;
    const double logM = 2.0 * s + 2.0 * s * z * p;
    return (double) e * kLn2Hi + (logM + (double) e * kLn2Lo);
}

double log10 (double x) { return log (x) * kInvLn10; }

double pow (double base, double exponent) { return exp (exponent * log (base)); }
} // namespace zdsp::math
