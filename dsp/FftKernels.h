#pragma once

// The FFT's passes as plain functions on split arrays, in a portable set and an AVX2 set. Every element
// goes through the same operations in both, in the same order, so they give the same bits.
//
// A radix-4 butterfly on a, b, c, d (at offsets 0, q, 2q, 3q) gives
//   y0 = (a + c) + (b + d),  y1 = (a - c) - i (b - d),  y2 = (a + c) - (b + d),  y3 = (a - c) + i (b - d),
// and a twiddle w multiplies as (xr wr - xi wi, xr wi + xi wr). Decimation in frequency (forward) takes
// the butterfly first and multiplies y_r by w^r after it; decimation in time multiplies input r by w^r
// first. Pass twiddles are stored per pass as six runs of q floats: w1 re, w1 im, w2 re, w2 im, w3 re,
// w3 im, with w = exp (-2 pi i j / span) for j < q.

#include <cstddef>

namespace zdsp::fft_detail
{
struct Kernels
{
    // span n, halves h = n / 2: x[j], x[j + h] = x[j] + x[j + h], (x[j] - x[j + h]) w^j
    void (*radix2Dif) (float* re, float* im, std::size_t n, const float* tw);
    // one radix-4 pass of the given span (64 and up) over all n elements
    void (*radix4Dif) (float* re, float* im, std::size_t n, std::size_t span, const float* tw);
    // the passes of span 16 (twiddles tw) and 4 (none) over all n elements
    void (*last16Dif) (float* re, float* im, std::size_t n, const float* tw);
    // the mirror images, in the opposite order
    void (*first16Dit) (float* re, float* im, std::size_t n, const float* tw);
    void (*radix4Dit) (float* re, float* im, std::size_t n, std::size_t span, const float* tw);
    void (*radix2Dit) (float* re, float* im, std::size_t n, const float* tw);
    // out = the sum over j < parts of x_j times h_j, bin by bin, j in order; each spectrum is `bins` real
    // parts followed by `bins` imaginary parts
    void (*productSum) (const float* const* x, const float* const* h, std::size_t parts, std::size_t bins, float* outRe, float* outIm);
};

const Kernels& portableKernels();
// The AVX2 set when `level` is at least 1 and this CPU runs it; null otherwise.
const Kernels* wideKernels (int level);
} // namespace zdsp::fft_detail
