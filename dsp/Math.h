#pragma once

namespace zdsp::math
{
constexpr double kPi = 3.14159265358979323846;

/** The elementary functions the layers design their filters, tables and twiddles with, from additions,
    multiplications, divisions and exact scalings alone. Each system's own library rounds some results
    differently in the last bit (glibc's and Windows' do), and a coefficient one bit apart changes the
    output; these give the same bits on every system and compiler. Within a few units in the last place
    of the true value over the ranges the layers use (tested against the C++ library). */
double sin (double x);
double cos (double x);
double tan (double x);
double exp (double x);
double log (double x); // x > 0
double log10 (double x); // x > 0; minus infinity at 0
double pow (double base, double exponent); // base > 0
} // namespace zdsp::math
