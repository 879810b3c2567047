/*
 * Tests zdsp::Fft on noise held as separate real and imaginary arrays. The forward transform is
 * first held against a plain double-precision sum, which settles its sign, scale and bin order;
 * the round trip and the convolution then tie inverse and productSum to it. Both transforms
 * overwrite their arguments, so inputs needed later are copied first. Bins stay where forward
 * leaves them through productSum and inverse; only the comparison with the direct sum looks them
 * up through binPosition.
 */
#include "dsp/Fft.h"
#include "dsp/Simd.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <vector>

namespace
{
const std::size_t kSizes[] = { 64, 128, 256, 512, 1024, 2048, 4096 };

// The forward transform's bins, put back in natural order.
std::vector<std::complex<double>> naturalSpectrum (const zdsp::Fft& fft, const std::vector<float>& re, const std::vector<float>& im)
{
    std::vector<std::complex<double>> out (fft.size());
    for (std::size_t k = 0; k < fft.size(); ++k)
        out[k] = { re[fft.binPosition (k)], im[fft.binPosition (k)] };
    return out;
}
} // namespace

// Against a direct DFT in double precision, for even and odd powers of two: every bin within 1e-6 of the
// largest, and binPosition a permutation.
TEST (DspFft, ForwardMatchesTheDirectTransform)
{
    for (const std::size_t n : kSizes)
    {
        SCOPED_TRACE (testing::Message() << "size " << n);
        zdsp::Fft fft;
        fft.prepare (n);
        auto re = zsig::noise (n, n), im = zsig::noise (n, n + 1);
        const auto xr = re, xi = im;
        fft.forward (re.data(), im.data());

        // n positions, all below n and no two alike, must fill the whole array. The range is
        // asserted before seen is indexed, so a bad position ends the test instead of reading
        // outside the vector.
        std::vector<bool> seen (n, false);
        for (std::size_t k = 0; k < n; ++k)
        {
            ASSERT_LT (fft.binPosition (k), n);
            ASSERT_FALSE (seen[fft.binPosition (k)]);
            seen[fft.binPosition (k)] = true;
        }

        const auto got = naturalSpectrum (fft, re, im);
        double worst = 0.0, largest = 0.0;
        for (std::size_t k = 0; k < n; ++k)
        {
            std::complex<double> sum = 0.0;
            // k * t is reduced modulo n because whole turns do not change the factor and a small
            // angle loses less precision. With n = 4096 and k = t = 4095 the product 16769025
            // leaves 1: one 4096th of a turn instead of about 4094 turns.
            for (std::size_t t = 0; t < n; ++t)
                sum += std::complex<double> (xr[t], xi[t]) * std::polar (1.0, -2.0 * zsig::kPi * (double) ((k * t) % n) / (double) n);
            worst = std::max (worst, std::abs (sum - got[k]));
            largest = std::max (largest, std::abs (sum));
        }
        EXPECT_LT (worst, 1e-6 * largest);
    }
}

// inverse (forward (x)) is size times x, and a product of spectra bin by bin is a circular convolution.
TEST (DspFft, InverseUndoesForwardAndProductsConvolve)
{
    for (const std::size_t n : kSizes)
    {
        SCOPED_TRACE (testing::Message() << "size " << n);
        zdsp::Fft fft;
        fft.prepare (n);
        auto re = zsig::noise (n, 3 * n), im = zsig::noise (n, 3 * n + 1);
        const auto xr = re, xi = im;
        fft.forward (re.data(), im.data());
        fft.inverse (re.data(), im.data());
        for (std::size_t t = 0; t < n; ++t)
        {
            ASSERT_NEAR (re[t] / (float) n, xr[t], 1e-5f) << t;
            ASSERT_NEAR (im[t] / (float) n, xi[t], 1e-5f) << t;
        }

        // x (real) circularly convolved with a three-tap h (real)
        std::vector<float> hr (n, 0.0f), hi (n, 0.0f), sr (xr), si (n, 0.0f);
        hr[0] = 0.5f;
        hr[1] = -0.25f;
        hr[n - 1] = 0.125f;
        const auto h0 = hr;
        // Four runs of n floats: x real, x imaginary, h real, h imaginary. productSum gets one
        // pointer per spectrum, with the imaginary part n floats behind the real one, hence the
        // offset 2 * n for h.
        std::vector<float> spectra (4 * n);
        fft.forward (hr.data(), hi.data());
        fft.forward (sr.data(), si.data());
        std::copy (sr.begin(), sr.end(), spectra.begin());
        std::copy (si.begin(), si.end(), spectra.begin() + (long) n);
        std::copy (hr.begin(), hr.end(), spectra.begin() + (long) (2 * n));
        std::copy (hi.begin(), hi.end(), spectra.begin() + (long) (3 * n));
        const float* xs[1] = { spectra.data() };
        const float* hs[1] = { spectra.data() + 2 * n };
        std::vector<float> yr (n), yi (n);
        fft.productSum (xs, hs, 1, yr.data(), yi.data());
        fft.inverse (yr.data(), yi.data());
        for (std::size_t t = 0; t < n; ++t)
        {
            // Tap n - 1 acts as a tap at -1 on the circle and picks up the following sample. For n
            // = 64 and t = 0 the terms are 0.5 x[0], -0.25 x[63] and 0.125 x[1].
            const float expected = 0.5f * xr[t] - 0.25f * xr[(t + n - 1) % n] + 0.125f * xr[(t + 1) % n];
            ASSERT_NEAR (yr[t] / (float) n, expected, 1e-5f) << t;
            ASSERT_NEAR (yi[t] / (float) n, 0.0f, 1e-5f) << t;
        }
    }
}

// The AVX2 passes give the portable passes' bits: forward, inverse and the product sum.
TEST (DspFft, VectorAndPortableLoopsAgree)
{
    if (! zdsp::cpuHasAvx2())
        GTEST_SKIP() << "this CPU has no AVX2: only the portable set runs here";
    for (const std::size_t n : kSizes)
    {
        SCOPED_TRACE (testing::Message() << "size " << n);
        std::vector<float> out[2];
        for (int level = 0; level < 2; ++level)
        {
            zdsp::Fft fft;
            fft.set_kernel_level (level);
            fft.prepare (n);
            auto re = zsig::noise (n, 5 * n), im = zsig::noise (n, 5 * n + 1);
            fft.forward (re.data(), im.data());
            std::vector<float> spectra (re);
            spectra.insert (spectra.end(), im.begin(), im.end());
            // Plain noise can serve as a second spectrum, as only equal bits matter here. Pairing
            // the two crosswise gives two products per bin, so the summing is exercised as well.
            const auto second = zsig::noise (2 * n, 7 * n);
            const float* xs[2] = { spectra.data(), second.data() };
            const float* hs[2] = { second.data(), spectra.data() };
            std::vector<float> yr (n), yi (n);
            fft.productSum (xs, hs, 2, yr.data(), yi.data());
            fft.inverse (yr.data(), yi.data());
            out[level] = spectra;
            out[level].insert (out[level].end(), yr.begin(), yr.end());
            out[level].insert (out[level].end(), yi.begin(), yi.end());
        }
        // Comparing bytes also tells 0.0 from -0.0, which == would let pass.
        ASSERT_EQ (std::memcmp (out[0].data(), out[1].data(), out[0].size() * sizeof (float)), 0);
    }
}
