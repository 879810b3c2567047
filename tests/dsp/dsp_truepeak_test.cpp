#include "dsp/TruePeakMeter.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#if ZARVEL_HAVE_EBUR128
    #include <ebur128.h>
#endif

#include <cmath>
#include <limits>

namespace
{
using zdsp::TruePeakMeter;

// One reading per block of `block` samples (the last one shorter).
std::vector<float> readings (const std::vector<float>& x, std::size_t block)
{
    TruePeakMeter meter;
    std::vector<float> out;
    for (std::size_t i = 0; i < x.size(); i += block)
        out.push_back (meter.process (x.data() + i, std::min (block, x.size() - i)));
    return out;
}

double toDb (double linear) { return 20.0 * std::log10 (linear); }

#if ZARVEL_HAVE_EBUR128
// The loudness library's reading of each block, the previous block's true peak of a one-channel state.
std::vector<double> libraryReadings (const std::vector<float>& x, std::size_t block, unsigned long rate)
{
    auto* state = ebur128_init (1, rate, EBUR128_MODE_TRUE_PEAK);
    std::vector<double> out;
    for (std::size_t i = 0; i < x.size(); i += block)
    {
        ebur128_add_frames_float (state, x.data() + i, std::min (block, x.size() - i));
        double peak = 0.0;
        ebur128_prev_true_peak (state, 0, &peak);
        out.push_back (peak);
    }
    ebur128_destroy (&state);
    return out;
}
#endif
} // namespace

// EBU Tech 3341 cases 15 to 23 within +0.2 / -0.4 dB; the tones' abrupt starts are left out.
TEST (DspTruePeak, ReadsTheEbuTruePeakTestSignals)
{
    for (const auto& c : zsig::ebuTruePeakCases())
    {
        TruePeakMeter meter;
        meter.process (c.signal.data(), 256);
        float peak = 0.0f;
        for (std::size_t i = 256; i < c.signal.size(); i += 480)
            peak = std::max (peak, meter.process (c.signal.data() + i, std::min<std::size_t> (480, c.signal.size() - i)));
        EXPECT_LE (toDb (peak), c.expectedDb + 0.2) << "case " << c.number;
        EXPECT_GE (toDb (peak), c.expectedDb - 0.4) << "case " << c.number;
    }
}

// Block by block, on a bright mix and on a hot one driven far over full scale, at two rates and two block
// sizes: within 0.1 dB of the loudness library's meter.
TEST (DspTruePeak, AgreesWithTheLoudnessLibraryAtEveryBlock)
{
#if ! ZARVEL_HAVE_EBUR128
    GTEST_SKIP() << "libebur128, the reference, is not built for this target";
#else
    for (const double rate : { 48000.0, 44100.0 })
        for (const float level : { 0.9f, 4.0f })
            for (const std::size_t block : { 512u, 100u })
            {
                SCOPED_TRACE (testing::Message() << rate << " Hz, peak " << level << ", block " << block);
                const auto x = zsig::hotMix (rate, 4 * (std::size_t) rate, level, 7);
                const auto ours = readings (x, block);
                const auto library = libraryReadings (x, block, (unsigned long) rate);
                for (std::size_t k = 0; k < ours.size(); ++k)
                    ASSERT_NEAR (toDb (ours[k]), toDb (library[k]), 0.1) << "block " << k;
            }
#endif
}

// Every point is read exactly once, by the block that holds its sample m + 7: a block's reading is the
// largest of the readings of its samples taken one at a time, whatever the split.
TEST (DspTruePeak, ABlocksReadingIsTheLargestOfItsSamplesReadings)
{
    const auto x = zsig::hotMix (48000.0, 6000, 2.0f, 3);
    const auto single = readings (x, 1);
    for (const std::size_t block : { 5u, 11u, 12u, 13u, 64u, 512u, 4096u })
    {
        const auto blocks = readings (x, block);
        for (std::size_t k = 0; k < blocks.size(); ++k)
        {
            const auto from = single.begin() + (long) (k * block);
            const auto to = single.begin() + (long) std::min (x.size(), (k + 1) * block);
            ASSERT_EQ (blocks[k], *std::max_element (from, to)) << "block " << block << " at " << k;
        }
    }
}

TEST (DspTruePeak, SilenceNanAndReset)
{
    TruePeakMeter meter;
    std::vector<float> block (64, 0.0f);
    EXPECT_EQ (meter.process (block.data(), block.size()), 0.0f);

    // A NaN is passed over, now and once it is in the history.
    block[10] = std::numeric_limits<float>::quiet_NaN();
    block[20] = 0.5f;
    const float withNan = meter.process (block.data(), block.size());
    EXPECT_GE (withNan, 0.5f);
    EXPECT_LT (withNan, 0.6f);
    std::fill (block.begin(), block.end(), 0.25f);
    const float after = meter.process (block.data(), block.size());
    EXPECT_GE (after, 0.25f);
    EXPECT_LT (after, 0.5f);

    // Reset forgets the history: the first block after it reads only itself.
    block.assign (64, 0.0f);
    meter.process (block.data(), 1);
    block[0] = 1.0f;
    meter.process (block.data(), 1);
    meter.reset();
    EXPECT_EQ (meter.process (block.data() + 1, 8), 0.0f);
}
