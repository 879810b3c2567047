#pragma once

#include "dsp/LineAligned.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zdsp
{
namespace fft_detail
{
    struct Kernels;
}

/** Complex FFT of a power-of-two size (64 and up) on split arrays: the real parts in one array, the
    imaginary parts in another.

    forward() takes a signal in natural order and leaves its spectrum in a scrambled order of its own
    (binPosition (k) is where bin k lands); inverse() takes a spectrum in that order and leaves the signal
    in natural order, times size(). A convolution multiplies spectra bin by bin and never needs the
    natural order, so neither transform spends time sorting. Radix 4, with one radix-2 pass where the size
    is an odd power of two. Two sets of loops, portable and AVX2, give the same bits. No allocation
    after prepare().
*/
class Fft
{
public:
    Fft();

    void prepare (std::size_t size);
    std::size_t size() const { return n; }

    void forward (float* re, float* im) const;
    void inverse (float* re, float* im) const;
    std::size_t binPosition (std::size_t k) const { return position[k]; }
    /** out = the sum over j < parts of x_j times h_j, bin by bin; every spectrum is size() real parts
        followed by size() imaginary parts. */
    void productSum (const float* const* x, const float* const* h, std::size_t parts, float* outRe, float* outIm) const;

    // Tests only: the inner loops to use (0 portable, 1 AVX2 where the CPU has it).
    void set_kernel_level (int level);

private:
    struct Pass
    {
        std::size_t length; // the butterflies' span
        std::size_t twiddles; // offset of this pass's twiddles
    };

    std::size_t n = 0;
    bool radix2First = false;
    std::vector<Pass> passes; // radix-4 passes of span 64 and up, the largest first
    std::size_t last16 = 0; // twiddles of the span-16 pass, done with the span-4 one
    LineVector<float> twiddles;
    std::vector<std::uint32_t> position;
    const fft_detail::Kernels* kernels = nullptr;
};
} // namespace zdsp
