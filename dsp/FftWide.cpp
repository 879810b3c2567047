// The FFT's passes for CPUs with AVX2: eight butterflies at a time, each lane computing exactly what the
// portable pass computes for its element.
#include "dsp/FftKernels.h"
#include "dsp/Simd.h"

namespace zdsp::fft_detail
{
#if ZDSP_X86
namespace
{
    // Eight complex values as one vector of real parts and one of imaginary parts, matching the
    // split arrays, so complex arithmetic needs no shuffling. The transform passes below load into
    // it, combine values with the small helpers and store back in place.
    struct V
    {
        __m256 r, i;
    };

    // k counts elements and is the same for both arrays. The unaligned forms take any address, so
    // no pass needs its arrays on a vector boundary.
    ZDSP_AVX2 inline V load (const float* re, const float* im, std::size_t k) { return { _mm256_loadu_ps (re + k), _mm256_loadu_ps (im + k) }; }

    ZDSP_AVX2 inline void store (float* re, float* im, std::size_t k, V v)
    {
        _mm256_storeu_ps (re + k, v.r);
        _mm256_storeu_ps (im + k, v.i);
    }

    ZDSP_AVX2 inline V add (V a, V b) { return { _mm256_add_ps (a.r, b.r), _mm256_add_ps (a.i, b.i) }; }
    ZDSP_AVX2 inline V sub (V a, V b) { return { _mm256_sub_ps (a.r, b.r), _mm256_sub_ps (a.i, b.i) }; }

    // Each product is rounded before the sum or difference. A fused multiply-add would round once
    // and change the last bits against the portable set.
    ZDSP_AVX2 inline V twiddle (V x, __m256 wr, __m256 wi)
    {
        return { _mm256_sub_ps (_mm256_mul_ps (x.r, wr), _mm256_mul_ps (x.i, wi)), _mm256_add_ps (_mm256_mul_ps (x.r, wi), _mm256_mul_ps (x.i, wr)) };
    }

    // Multiplying by -i or i only swaps the parts and flips a sign, so y1 and y3 need no
    // multiplication. With t3 = 2 + 3i, -i t3 = 3 - 2i: y[1] adds t3.i to the real part and
    // subtracts t3.r from the imaginary part.
    ZDSP_AVX2 inline void butterfly (const V* x, V* y)
    {
        const V t0 = add (x[0], x[2]), t1 = sub (x[0], x[2]), t2 = add (x[1], x[3]), t3 = sub (x[1], x[3]);
        y[0] = add (t0, t2);
        y[1] = { _mm256_add_ps (t1.r, t3.i), _mm256_sub_ps (t1.i, t3.r) };
        y[2] = sub (t0, t2);
        y[3] = { _mm256_sub_ps (t1.r, t3.i), _mm256_add_ps (t1.i, t3.r) };
    }

    // Within each 128-bit half: row r, element c becomes row c, element r.
    ZDSP_AVX2 inline void transpose (__m256* v)
    {
        // With rows a, b, c, d, each half of t0 is a0 b0 a1 b1 and of t2 is c0 d0 c1 d1. The
        // shuffles join their low pairs into a0 b0 c0 d0 and their high pairs into a1 b1 c1 d1; t1
        // and t3 give columns 2 and 3 the same way.
        const __m256 t0 = _mm256_unpacklo_ps (v[0], v[1]), t1 = _mm256_unpackhi_ps (v[0], v[1]);
        const __m256 t2 = _mm256_unpacklo_ps (v[2], v[3]), t3 = _mm256_unpackhi_ps (v[2], v[3]);
        v[0] = _mm256_shuffle_ps (t0, t2, _MM_SHUFFLE (1, 0, 1, 0));
        v[1] = _mm256_shuffle_ps (t0, t2, _MM_SHUFFLE (3, 2, 3, 2));
        v[2] = _mm256_shuffle_ps (t1, t3, _MM_SHUFFLE (1, 0, 1, 0));
        v[3] = _mm256_shuffle_ps (t1, t3, _MM_SHUFFLE (3, 2, 3, 2));
    }

    ZDSP_AVX2 inline void transpose (V* v)
    {
        __m256 r[4] = { v[0].r, v[1].r, v[2].r, v[3].r }, i[4] = { v[0].i, v[1].i, v[2].i, v[3].i };
        transpose (r);
        transpose (i);
        for (int k = 0; k < 4; ++k)
            v[k] = { r[k], i[k] };
    }

    // Two blocks of 16 as four rows of four, each vector holding one row of both blocks.
    ZDSP_AVX2 inline void loadRows (const float* p, __m256* rows)
    {
        const __m256 v0 = _mm256_loadu_ps (p), v1 = _mm256_loadu_ps (p + 8), v2 = _mm256_loadu_ps (p + 16), v3 = _mm256_loadu_ps (p + 24);
        // v0 holds elements 0-7 and v2 elements 16-23, so this row is 0-3 in the low half and
        // 16-19 in the high half: row 0 of each block.
        rows[0] = _mm256_permute2f128_ps (v0, v2, 0x20);
        rows[1] = _mm256_permute2f128_ps (v0, v2, 0x31);
        rows[2] = _mm256_permute2f128_ps (v1, v3, 0x20);
        rows[3] = _mm256_permute2f128_ps (v1, v3, 0x31);
    }

    ZDSP_AVX2 inline void storeRows (float* p, const __m256* rows)
    {
        // The low halves of the four rows make up the first block and the high halves the second,
        // which undoes loadRows exactly.
        _mm256_storeu_ps (p, _mm256_permute2f128_ps (rows[0], rows[1], 0x20));
        _mm256_storeu_ps (p + 8, _mm256_permute2f128_ps (rows[2], rows[3], 0x20));
        _mm256_storeu_ps (p + 16, _mm256_permute2f128_ps (rows[0], rows[1], 0x31));
        _mm256_storeu_ps (p + 24, _mm256_permute2f128_ps (rows[2], rows[3], 0x31));
    }

    ZDSP_AVX2 inline void loadRows (const float* re, const float* im, V* rows)
    {
        __m256 r[4], i[4];
        loadRows (re, r);
        loadRows (im, i);
        for (int k = 0; k < 4; ++k)
            rows[k] = { r[k], i[k] };
    }

    ZDSP_AVX2 inline void storeRows (float* re, float* im, const V* rows)
    {
        const __m256 r[4] = { rows[0].r, rows[1].r, rows[2].r, rows[3].r }, i[4] = { rows[0].i, rows[1].i, rows[2].i, rows[3].i };
        storeRows (re, r);
        storeRows (im, i);
    }

    ZDSP_AVX2 void radix2Dif (float* re, float* im, std::size_t n, const float* tw)
    {
        const std::size_t h = n / 2;
        // There is no scalar tail, so n must be a multiple of 16. The twiddles are h real parts,
        // then h imaginary parts: for n = 128 the imaginary ones start at tw + 64.
        for (std::size_t j = 0; j < h; j += 8)
        {
            const V a = load (re, im, j), b = load (re, im, j + h);
            store (re, im, j, add (a, b));
            store (re, im, j + h, twiddle (sub (a, b), _mm256_loadu_ps (tw + j), _mm256_loadu_ps (tw + h + j)));
        }
    }

    ZDSP_AVX2 void radix2Dit (float* re, float* im, std::size_t n, const float* tw)
    {
        const std::size_t h = n / 2;
        for (std::size_t j = 0; j < h; j += 8)
        {
            // The upper half is multiplied before the sum and difference, not after. No pass
            // scales its result, which is why the inverse comes out times size().
            const V a = load (re, im, j), b = twiddle (load (re, im, j + h), _mm256_loadu_ps (tw + j), _mm256_loadu_ps (tw + h + j));
            store (re, im, j, add (a, b));
            store (re, im, j + h, sub (a, b));
        }
    }

    ZDSP_AVX2 void radix4Dif (float* re, float* im, std::size_t n, std::size_t span, const float* tw)
    {
        // A span of 64 or more makes q at least 16, so whole vectors fit in a quarter. At span 16,
        // q would be 4 and a vector would run into the next quarter, hence the separate last16Dif.
        const std::size_t q = span / 4;
        for (std::size_t b = 0; b < n; b += span)
            for (std::size_t j = 0; j < q; j += 8)
            {
                V x[4], y[4];
                // All four inputs are loaded before anything is stored, because the pass
                // overwrites them.
                for (std::size_t r = 0; r < 4; ++r)
                    x[r] = load (re, im, b + r * q + j);
                butterfly (x, y);
                // y[0] has twiddle 1 and is skipped. For span 64 and r = 3, the real parts are at
                // tw + 64 + j and the imaginary ones at tw + 80 + j.
                for (std::size_t r = 1; r < 4; ++r)
                    y[r] = twiddle (y[r], _mm256_loadu_ps (tw + (2 * r - 2) * q + j), _mm256_loadu_ps (tw + (2 * r - 1) * q + j));
                for (std::size_t r = 0; r < 4; ++r)
                    store (re, im, b + r * q + j, y[r]);
            }
    }

    ZDSP_AVX2 void radix4Dit (float* re, float* im, std::size_t n, std::size_t span, const float* tw)
    {
        const std::size_t q = span / 4;
        for (std::size_t b = 0; b < n; b += span)
            for (std::size_t j = 0; j < q; j += 8)
            {
                V x[4], y[4];
                x[0] = load (re, im, b + j);
                // Same layout and sign as in radix4Dif, so one table serves both directions.
                for (std::size_t r = 1; r < 4; ++r)
                    x[r] = twiddle (load (re, im, b + r * q + j), _mm256_loadu_ps (tw + (2 * r - 2) * q + j), _mm256_loadu_ps (tw + (2 * r - 1) * q + j));
                butterfly (x, y);
                for (std::size_t r = 0; r < 4; ++r)
                    store (re, im, b + r * q + j, y[r]);
            }
    }

    // Span 16: row r of a block is elements 4r .. 4r + 3; the span-16 butterflies run down the columns
    // (lanes), the span-4 ones along the rows, so the rows are transposed for them and back.
    ZDSP_AVX2 void last16Dif (float* re, float* im, std::size_t n, const float* tw)
    {
        __m256 w[6];
        // Here q is 4, so a run fills half a vector; repeating it in both halves gives the two
        // blocks the same twiddles. 24 floats are read.
        for (int k = 0; k < 6; ++k)
            w[k] = _mm256_broadcast_ps (reinterpret_cast<const __m128*> (tw + 4 * k));
        // Two blocks per turn, so n must be a multiple of 32.
        for (std::size_t b = 0; b < n; b += 32)
        {
            V x[4], y[4];
            loadRows (re + b, im + b, x);
            butterfly (x, y);
            for (int r = 1; r < 4; ++r)
                y[r] = twiddle (y[r], w[2 * r - 2], w[2 * r - 1]);
            transpose (y);
            // No twiddles follow: at span 4, j is only 0 and each factor is 1. x is reused for the
            // output.
            butterfly (y, x);
            transpose (x);
            storeRows (re + b, im + b, x);
        }
    }

    ZDSP_AVX2 void first16Dit (float* re, float* im, std::size_t n, const float* tw)
    {
        __m256 w[6];
        for (int k = 0; k < 6; ++k)
            w[k] = _mm256_broadcast_ps (reinterpret_cast<const __m128*> (tw + 4 * k));
        for (std::size_t b = 0; b < n; b += 32)
        {
            V x[4], y[4];
            loadRows (re + b, im + b, x);
            transpose (x);
            butterfly (x, y);
            // The rows must be back in place before the multiplication, since the lanes of w
            // follow the position within a row.
            transpose (y);
            for (int r = 1; r < 4; ++r)
                y[r] = twiddle (y[r], w[2 * r - 2], w[2 * r - 1]);
            butterfly (y, x);
            storeRows (re + b, im + b, x);
        }
    }

    ZDSP_AVX2 void productSum (const float* const* x, const float* const* h, std::size_t parts, std::size_t bins, float* outRe, float* outIm)
    {
        for (std::size_t k = 0; k < bins; k += 8)
        {
            // With parts = 0 the output is all zeros.
            __m256 re = _mm256_setzero_ps(), im = re;
            for (std::size_t j = 0; j < parts; ++j)
            {
                const __m256 xr = _mm256_loadu_ps (x[j] + k), xi = _mm256_loadu_ps (x[j] + bins + k);
                const __m256 hr = _mm256_loadu_ps (h[j] + k), hi = _mm256_loadu_ps (h[j] + bins + k);
                // The parts are added strictly in order of j; float addition is not associative,
                // so another grouping could change the bits.
                re = _mm256_add_ps (re, _mm256_sub_ps (_mm256_mul_ps (xr, hr), _mm256_mul_ps (xi, hi)));
                im = _mm256_add_ps (im, _mm256_add_ps (_mm256_mul_ps (xi, hr), _mm256_mul_ps (xr, hi)));
            }
            _mm256_storeu_ps (outRe + k, re);
            _mm256_storeu_ps (outIm + k, im);
        }
    }
} // namespace

const Kernels* wideKernels (int level)
{
    // The order must follow the fields of Kernels. Several share a signature, so a swapped pair
    // would still compile.
    static const Kernels k { radix2Dif, radix4Dif, last16Dif, first16Dit, radix4Dit, radix2Dit, productSum };
    // The CPU test guards every pass above, as AVX2 instructions fault on a CPU without them.
    return level >= 1 && cpuHasAvx2() ? &k : nullptr;
}
#else
const Kernels* wideKernels (int)
{
    // Null at every level leaves the caller with the portable set.
    return nullptr;
}
#endif
} // namespace zdsp::fft_detail
