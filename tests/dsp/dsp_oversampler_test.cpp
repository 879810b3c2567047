#include "dsp/Oversampler.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>

namespace
{
std::vector<float> upsampleAll (const std::vector<float>& x, std::size_t block, std::size_t rate = 48000)
{
    zdsp::Oversampler os;
    os.init();
    os.set_sample_rate (rate);
    os.set_mode (zdsp::Oversampler::kUpsample4x);
    os.update_settings();
    std::vector<float> y (4 * x.size());
    for (std::size_t i = 0; i < x.size(); i += block)
        os.upsample (y.data() + 4 * i, x.data() + i, std::min (block, x.size() - i));
    return y;
}

// Max |upsampled| over the steady part: the switch-on of a test tone is not part of the signal.
double truePeakDb (const std::vector<float>& x)
{
    const auto y = upsampleAll (x, 512);
    float m = 0.0f;
    for (std::size_t i = 4 * 200; i < y.size(); ++i)
        m = std::max (m, std::fabs (y[i]));
    return 20.0 * std::log10 ((double) m);
}
} // namespace

TEST (DspOversampler, OriginalSamplesPassUnchangedAndSplitDoesNotMatter)
{
    const auto x = zsig::hotMix (48000.0, 6000, 3.0f, 5);
    const auto y = upsampleAll (x, 512);
    zdsp::Oversampler os;
    os.init();
    const std::size_t lat = os.latency();
    for (std::size_t j = 0; j + lat < x.size(); ++j)
        ASSERT_EQ (y[4 * (j + lat)], x[j]) << "sample " << j;

    for (std::size_t block : { 1u, 7u, 64u, 300u, 4096u })
    {
        const auto other = upsampleAll (x, block);
        EXPECT_EQ (std::memcmp (other.data(), y.data(), y.size() * sizeof (float)), 0) << "block " << block;
    }
}

// The whole 4x interpolator measured from its impulse response: flat to 0.45 of the base rate, images of
// anything in that band at least 60 dB down.
TEST (DspOversampler, PassbandAndImageRejection)
{
    std::vector<float> x (200, 0.0f);
    x[10] = 1.0f;
    const auto h = upsampleAll (x, 200);
    auto gainDb = [&h] (double f) { // f as a fraction of the base rate
        std::complex<double> s = 0.0;
        for (std::size_t n = 0; n < h.size(); ++n)
            s += (double) h[n] * std::polar (1.0, -2.0 * zsig::kPi * f * (double) n / 4.0);
        return 20.0 * std::log10 (std::abs (s) / 4.0);
    };
    double ripple = 0.0, image = -300.0;
    for (int i = 0; i <= 450; ++i)
        ripple = std::max (ripple, std::fabs (gainDb (0.45 * i / 450.0)));
    for (int i = 0; i <= 1450; ++i)
        image = std::max (image, gainDb (0.55 + 1.45 * i / 1450.0));
    EXPECT_LE (ripple, 0.05);
    EXPECT_LE (image, -60.0);
    RecordProperty ("passband_ripple_db", std::to_string (ripple));
    RecordProperty ("worst_image_db", std::to_string (image));
}

// Used as a meter, the upsampler reads the true-peak test signals of EBU Tech 3341 (cases 15 to 23,
// synthesised at 48 kHz) within +0.2 / -0.4 dB.
TEST (DspOversampler, ReadsTruePeakTestSignals)
{
    const auto cases = zsig::ebuTruePeakCases();
    for (const auto& c : cases)
    {
        const double tp = truePeakDb (c.signal);
        EXPECT_LE (tp, c.expectedDb + 0.2) << "case " << c.number;
        EXPECT_GE (tp, c.expectedDb - 0.4) << "case " << c.number;
    }
}

TEST (DspOversampler, RateChangeClearsHistoryAndReinitIsClean)
{
    const auto x = zsig::hotMix (48000.0, 1000, 2.0f, 9);
    zdsp::Oversampler os;
    os.init();
    os.set_sample_rate (48000);
    os.update_settings();
    std::vector<float> y (4 * x.size());
    os.upsample (y.data(), x.data(), x.size());

    // After a rate change the first outputs only see new input (silence here).
    os.set_sample_rate (96000);
    os.update_settings();
    std::vector<float> silence (64, 0.0f), out (4 * 64, 1.0f);
    os.upsample (out.data(), silence.data(), silence.size());
    for (float v : out)
        ASSERT_EQ (v, 0.0f);

    // Re-initialising at every preparation starts from clean history too.
    os.upsample (y.data(), x.data(), x.size());
    os.init();
    os.upsample (out.data(), silence.data(), silence.size());
    for (float v : out)
        ASSERT_EQ (v, 0.0f);
}
