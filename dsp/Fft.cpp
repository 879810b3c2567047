/*
 * Complex FFT in place on separate real and imaginary float arrays, with the portable set of its
 * inner loops. prepare has to run first: it builds the twiddle table, the list of passes and the
 * map of bin positions for a power of two of at least 16. forward goes from time order to a
 * digit-reversed bin order, and inverse runs the mirrored passes backwards from that order to time
 * order, so neither spends time on reordering. productSum works bin by bin and therefore fits that
 * order, as long as all its spectra share it. The inverse is not scaled: a round trip multiplies
 * by the size.
 */
#include "dsp/Fft.h"

#include "dsp/FftKernels.h"
#include "dsp/Math.h"

#include <cmath>

namespace zdsp
{
namespace fft_detail
{
    namespace
    {
        inline void twiddle (float& xr, float& xi, float wr, float wi)
        {
            // The new real part waits in r because the imaginary part still needs the old xr.
            const float r = xr * wr - xi * wi;
            xi = xr * wi + xi * wr;
            xr = r;
        }

        // y[0 .. 3] from a, b, c, d
        inline void butterfly (const float* xr, const float* xi, float* yr, float* yi)
        {
            // A four-point transform without multiplications: its only factors are 1, -1, i and
            // -i, and the latter two just swap real and imaginary parts with a sign. The input 0,
            // 1, 0, 0 gives 1, -i, -1, i.
            const float t0r = xr[0] + xr[2], t0i = xi[0] + xi[2], t1r = xr[0] - xr[2], t1i = xi[0] - xi[2];
            const float t2r = xr[1] + xr[3], t2i = xi[1] + xi[3], t3r = xr[1] - xr[3], t3i = xi[1] - xi[3];
            yr[0] = t0r + t2r;
            yi[0] = t0i + t2i;
            yr[1] = t1r + t3i;
            yi[1] = t1i - t3r;
            yr[2] = t0r - t2r;
            yi[2] = t0i - t2i;
            yr[3] = t1r - t3i;
            yi[3] = t1i + t3r;
        }

        // Splits a transform in two: the sums in the first half lead to the even bins, the
        // twiddled differences in the second half to the odd ones. The table holds n / 2 cosines,
        // then n / 2 negated sines.
        void radix2Dif (float* re, float* im, std::size_t n, const float* tw)
        {
            const std::size_t h = n / 2;
            for (std::size_t j = 0; j < h; ++j)
            {
                const float ar = re[j], ai = im[j], br = re[j + h], bi = im[j + h];
                float dr = ar - br, di = ai - bi;
                twiddle (dr, di, tw[j], tw[h + j]);
                re[j] = ar + br;
                im[j] = ai + bi;
                re[j + h] = dr;
                im[j + h] = di;
            }
        }

        // The mirror of radix2Dif, with the twiddle applied before the sum and difference instead
        // of after.
        void radix2Dit (float* re, float* im, std::size_t n, const float* tw)
        {
            const std::size_t h = n / 2;
            for (std::size_t j = 0; j < h; ++j)
            {
                const float ar = re[j], ai = im[j];
                float br = re[j + h], bi = im[j + h];
                twiddle (br, bi, tw[j], tw[h + j]);
                re[j] = ar + br;
                im[j] = ai + bi;
                re[j + h] = ar - br;
                im[j + h] = ai - bi;
            }
        }

        // One butterfly group: elements base + r q for r < 4; twiddles for this j at tw[j + k q], or none.
        inline void difGroup (float* re, float* im, std::size_t base, std::size_t q, const float* tw, std::size_t j)
        {
            float xr[4], xi[4], yr[4], yi[4];
            for (std::size_t r = 0; r < 4; ++r)
            {
                xr[r] = re[base + r * q];
                xi[r] = im[base + r * q];
            }
            butterfly (xr, xi, yr, yi);
            // Factors for r = 0 are 1 and not stored, so a pass takes 6 q floats: q cosines, then
            // q negated sines, for r = 1, 2, 3. With q = 16, j = 3 and r = 2 they are at 35 and
            // 51. A null table means that all factors are 1, as when q is 1.
            if (tw != nullptr)
                for (std::size_t r = 1; r < 4; ++r)
                    twiddle (yr[r], yi[r], tw[(2 * r - 2) * q + j], tw[(2 * r - 1) * q + j]);
            for (std::size_t r = 0; r < 4; ++r)
            {
                re[base + r * q] = yr[r];
                im[base + r * q] = yi[r];
            }
        }

        // Same layout as difGroup, but the twiddles come before the butterfly, which is what lets
        // the inverse take the forward's bin order.
        inline void ditGroup (float* re, float* im, std::size_t base, std::size_t q, const float* tw, std::size_t j)
        {
            float xr[4], xi[4], yr[4], yi[4];
            for (std::size_t r = 0; r < 4; ++r)
            {
                xr[r] = re[base + r * q];
                xi[r] = im[base + r * q];
            }
            if (tw != nullptr)
                for (std::size_t r = 1; r < 4; ++r)
                    twiddle (xr[r], xi[r], tw[(2 * r - 2) * q + j], tw[(2 * r - 1) * q + j]);
            butterfly (xr, xi, yr, yi);
            for (std::size_t r = 0; r < 4; ++r)
            {
                re[base + r * q] = yr[r];
                im[base + r * q] = yi[r];
            }
        }

        void radix4Dif (float* re, float* im, std::size_t n, std::size_t span, const float* tw)
        {
            const std::size_t q = span / 4;
            for (std::size_t b = 0; b < n; b += span)
                for (std::size_t j = 0; j < q; ++j)
                    difGroup (re, im, b + j, q, tw, j);
        }

        void radix4Dit (float* re, float* im, std::size_t n, std::size_t span, const float* tw)
        {
            const std::size_t q = span / 4;
            for (std::size_t b = 0; b < n; b += span)
                for (std::size_t j = 0; j < q; ++j)
                    ditGroup (re, im, b + j, q, tw, j);
        }

        // Does the spans 16 and 4 together, block by block. Within a block the span of 4 must come
        // second, as it works on the four results of the first; its groups are neighbours and need
        // no twiddles.
        void last16Dif (float* re, float* im, std::size_t n, const float* tw)
        {
            for (std::size_t b = 0; b < n; b += 16)
            {
                for (std::size_t j = 0; j < 4; ++j)
                    difGroup (re, im, b + j, 4, tw, j);
                for (std::size_t r = 0; r < 4; ++r)
                    difGroup (re, im, b + 4 * r, 1, nullptr, 0);
            }
        }

        void first16Dit (float* re, float* im, std::size_t n, const float* tw)
        {
            for (std::size_t b = 0; b < n; b += 16)
            {
                for (std::size_t r = 0; r < 4; ++r)
                    ditGroup (re, im, b + 4 * r, 1, nullptr, 0);
                for (std::size_t j = 0; j < 4; ++j)
                    ditGroup (re, im, b + j, 4, tw, j);
            }
        }

        // Each x[j] and h[j] holds all real parts, then all imaginary parts, 2 * bins floats in
        // all. The sum replaces what the output held, and with no parts it is zero. For one part,
        // (1 + 2i)(3 + 4i) gives -5 + 10i.
        void productSum (const float* const* x, const float* const* h, std::size_t parts, std::size_t bins, float* outRe, float* outIm)
        {
            for (std::size_t k = 0; k < bins; ++k)
            {
                float re = 0.0f, im = 0.0f;
                for (std::size_t j = 0; j < parts; ++j)
                {
                    const float xr = x[j][k], xi = x[j][bins + k], hr = h[j][k], hi = h[j][bins + k];
                    re = re + (xr * hr - xi * hi);
                    im = im + (xi * hr + xr * hi);
                }
                outRe[k] = re;
                outIm[k] = im;
            }
        }
    } // namespace

    const Kernels& portableKernels()
    {
        static const Kernels k { radix2Dif, radix4Dif, last16Dif, first16Dit, radix4Dit, radix2Dit, productSum };
        return k;
    }
} // namespace fft_detail

Fft::Fft() { set_kernel_level (1); }

void Fft::set_kernel_level (int level)
{
    // A null answer means there is no wide set for this level, and the portable one steps in, so
    // kernels is always set. The tables from prepare are left alone.
    const auto* wide = fft_detail::wideKernels (level);
    kernels = wide != nullptr ? wide : &fft_detail::portableKernels();
}

void Fft::prepare (std::size_t size)
{
    // Asking again for the current size keeps the tables.
    if (size == n)
        return;
    n = size;
    unsigned bits = 0;
    while ((std::size_t (1) << bits) < n)
        ++bits;
    // An odd power of two cannot be made of radix-4 passes alone: 512 is 2^9, so one radix-2 pass
    // leaves two halves of 256, which is 4^4.
    radix2First = bits % 2 == 1;

    // exp (-2 pi i m / span), from the angle's own cosine and sine in double
    std::vector<float> table;
    auto addRadix4 = [&] (std::size_t span)
    {
        const std::size_t q = span / 4;
        for (std::size_t r = 1; r < 4; ++r)
        {
            for (std::size_t j = 0; j < q; ++j)
                table.push_back ((float) math::cos (2.0 * math::kPi * (double) (j * r) / (double) span));
            for (std::size_t j = 0; j < q; ++j)
                table.push_back ((float) -math::sin (2.0 * math::kPi * (double) (j * r) / (double) span));
        }
    };

    passes.clear();
    std::vector<std::size_t> radices;
    if (radix2First)
    {
        for (std::size_t j = 0; j < n / 2; ++j)
            table.push_back ((float) math::cos (2.0 * math::kPi * (double) j / (double) n));
        for (std::size_t j = 0; j < n / 2; ++j)
            table.push_back ((float) -math::sin (2.0 * math::kPi * (double) j / (double) n));
        radices.push_back (2);
    }
    for (std::size_t span = radix2First ? n / 2 : n; span >= 64; span /= 4)
    {
        // The offset is noted before addRadix4 appends the pass's factors. For 512, the radix-2
        // pass fills floats 0 to 511, span 256 starts at 512, span 64 at 896 and the last 16 at
        // 992.
        passes.push_back ({ span, table.size() });
        addRadix4 (span);
        radices.push_back (4);
    }
    last16 = table.size();
    addRadix4 (16);
    // Two entries, since the final kernel does two radix-4 steps; the radices must multiply to n
    // for the positions below to come out right.
    radices.push_back (4);
    radices.push_back (4);
    twiddles.assign (table.begin(), table.end());

    // Bin k of a pass's block of `len` goes to sub-block k mod radix, as bin k / radix of that one.
    position.resize (n);
    for (std::size_t k = 0; k < n; ++k)
    {
        // With n = 16, bin 6 has remainder 2 and quotient 1: 2 * 4 + 1 puts it at index 9 of
        // forward's output.
        std::size_t pos = 0, len = n, rest = k;
        for (const std::size_t radix : radices)
        {
            len /= radix;
            pos += (rest % radix) * len;
            rest /= radix;
        }
        position[k] = (std::uint32_t) pos;
    }
}

void Fft::forward (float* re, float* im) const
{
    const float* tw = twiddles.data();
    if (radix2First)
        kernels->radix2Dif (re, im, n, tw);
    for (const Pass& p : passes)
        kernels->radix4Dif (re, im, n, p.length, tw + p.twiddles);
    kernels->last16Dif (re, im, n, tw + last16);
}

void Fft::productSum (const float* const* x, const float* const* h, std::size_t parts, float* outRe, float* outIm) const
{
    // All n bins are multiplied, so each spectrum must hold 2 * n floats.
    kernels->productSum (x, h, parts, n, outRe, outIm);
}

// The forward transform in time order, on the spectrum with its real and imaginary parts swapped: that
// swap is i times the conjugate, so the same swap of the result is size() times the inverse transform.
void Fft::inverse (float* re, float* im) const
{
    const float* tw = twiddles.data();
    // im is passed where the kernels expect the real part, in every pass, so both swaps come free
    // and the results still land in re and im as named.
    kernels->first16Dit (im, re, n, tw + last16);
    for (auto p = passes.rbegin(); p != passes.rend(); ++p)
        kernels->radix4Dit (im, re, n, p->length, tw + p->twiddles);
    if (radix2First)
        kernels->radix2Dit (im, re, n, tw);
}
} // namespace zdsp
