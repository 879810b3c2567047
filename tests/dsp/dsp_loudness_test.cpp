#include "dsp/ShortTermLoudness.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#if ZARVEL_HAVE_EBUR128
    #include <ebur128.h>
#endif

#include <cmath>

namespace
{
using zdsp::ShortTermLoudness;

struct Segment
{
    double dbfs, seconds;
};

// A 1 kHz sine on both channels, its level stepping through the segments.
std::vector<float> steppedSine (double rate, const std::vector<Segment>& segments)
{
    std::vector<float> x;
    for (const auto& s : segments)
    {
        const double amplitude = std::pow (10.0, s.dbfs / 20.0);
        const auto n = (std::size_t) std::llround (s.seconds * rate);
        for (std::size_t i = 0; i < n; ++i)
            x.push_back ((float) (amplitude * std::sin (2.0 * zsig::kPi * 1000.0 * (double) x.size() / rate)));
    }
    return x;
}

// Readings after every block of `block` frames.
std::vector<double> readings (ShortTermLoudness& meter, const std::vector<float>& left, const std::vector<float>& right, std::size_t block)
{
    std::vector<double> out;
    for (std::size_t i = 0; i < left.size(); i += block)
    {
        meter.process (left.data() + i, right.data() + i, std::min (block, left.size() - i));
        out.push_back (meter.loudness());
    }
    return out;
}

#if ZARVEL_HAVE_EBUR128
std::vector<double> libraryReadings (const std::vector<float>& left, const std::vector<float>& right, std::size_t block, unsigned long rate)
{
    auto* state = ebur128_init (2, rate, EBUR128_MODE_S);
    std::vector<float> frames (2 * block);
    std::vector<double> out;
    for (std::size_t i = 0; i < left.size(); i += block)
    {
        const std::size_t n = std::min (block, left.size() - i);
        for (std::size_t j = 0; j < n; ++j)
        {
            frames[2 * j] = left[i + j];
            frames[2 * j + 1] = right[i + j];
        }
        ebur128_add_frames_float (state, frames.data(), n);
        double loudness = 0.0;
        ebur128_loudness_shortterm (state, &loudness);
        out.push_back (loudness);
    }
    ebur128_destroy (&state);
    return out;
}
#endif
} // namespace

// EBU Tech 3341 cases 1 to 5 (steady and stepped 1 kHz tones) and 9 (a tone alternating 1.34 s at -20 dBFS
// and 1.66 s at -30 dBFS): wherever the 3-second window lies inside one steady stretch, and for case 9
// everywhere after the first period, within 0.1 LU. The tones' levels are the expected readings. Every case
// at 48 kHz, the steady ones and case 9 at two other rates too.
TEST (DspShortTermLoudness, EbuTech3341Cases)
{
    struct Case
    {
        int number;
        std::vector<Segment> segments;
    };
    const Case steady[] = {
        { 1, { { -23.0, 20.0 } } },
        { 2, { { -33.0, 20.0 } } },
        { 3, { { -36.0, 10.0 }, { -23.0, 60.0 }, { -36.0, 10.0 } } },
        { 4, { { -72.0, 10.0 }, { -36.0, 10.0 }, { -23.0, 60.0 }, { -36.0, 10.0 }, { -72.0, 10.0 } } },
        { 5, { { -26.0, 20.0 }, { -20.0, 20.1 }, { -26.0, 20.0 } } },
    };
    const std::size_t block = 480;
    for (const double rate : { 48000.0, 44100.0, 96000.0 })
    {
        for (const auto& c : steady)
        {
            if (rate != 48000.0 && c.segments.size() > 1)
                continue;
            SCOPED_TRACE (testing::Message() << "case " << c.number << " at " << rate << " Hz");
            const auto x = steppedSine (rate, c.segments);
            ShortTermLoudness meter;
            ASSERT_TRUE (meter.prepare (rate));
            const auto values = readings (meter, x, x, block);

            double start = 0.0;
            int checked = 0;
            for (const auto& s : c.segments)
            {
                for (std::size_t k = 0; k < values.size(); ++k)
                {
                    const double end = (double) std::min ((k + 1) * block, x.size()) / rate;
                    if (end >= start + 3.01 && end <= start + s.seconds)
                    {
                        ASSERT_NEAR (values[k], s.dbfs, 0.1) << "at " << end << " s";
                        ++checked;
                    }
                }
                start += s.seconds;
            }
            EXPECT_GT (checked, 100);
        }

        SCOPED_TRACE (testing::Message() << "case 9 at " << rate << " Hz");
        std::vector<Segment> alternating;
        for (int i = 0; i < 5; ++i)
            alternating.insert (alternating.end(), { { -20.0, 1.34 }, { -30.0, 1.66 } });
        const auto x = steppedSine (rate, alternating);
        ShortTermLoudness meter;
        ASSERT_TRUE (meter.prepare (rate));
        const auto values = readings (meter, x, x, block);
        for (std::size_t k = 0; k < values.size(); ++k)
        {
            if ((double) ((k + 1) * block) / rate >= 3.01)
            {
                ASSERT_NEAR (values[k], -23.0, 0.1) << "block " << k;
            }
        }
    }
}

// Block by block, on a bright mix that drops by 60 dB (one channel falling silent for 1.5 s), at three rates
// and at two block sizes: within 0.05 LU of the loudness library's short-term reading.
TEST (DspShortTermLoudness, AgreesWithTheLoudnessLibraryAtEveryBlock)
{
#if ! ZARVEL_HAVE_EBUR128
    GTEST_SKIP() << "libebur128, the reference, is not built for this target";
#else
    for (const double rate : { 48000.0, 44100.0, 96000.0 })
    {
        const auto n = (std::size_t) (6.0 * rate);
        auto left = zsig::hotMix (rate, n, 2.0f, 4), right = zsig::hotMix (rate, n, 1.0f, 5);
        for (std::size_t i = n / 2; i < n; ++i)
        {
            left[i] *= 0.001f; // -60 dB
            right[i] = i < 3 * n / 4 ? 0.0f : right[i] * 0.001f;
        }
        for (const std::size_t block : { 512u, 301u })
        {
            if (block != 512 && rate != 48000.0)
                continue; // the library sums its whole window at every query: one odd size is enough
            SCOPED_TRACE (testing::Message() << rate << " Hz, block " << block);
            ShortTermLoudness meter;
            ASSERT_TRUE (meter.prepare (rate));
            const auto ours = readings (meter, left, right, block);
            const auto library = libraryReadings (left, right, block, (unsigned long) rate);
            for (std::size_t k = 0; k < ours.size(); ++k)
            {
                if (std::isinf (library[k]))
                {
                    ASSERT_EQ (ours[k], library[k]) << "block " << k;
                }
                else
                {
                    ASSERT_NEAR (ours[k], library[k], 0.05) << "block " << k;
                }
            }
        }
    }
#endif
}

// Silence reads minus infinity: from the start, and exactly once 3 seconds of it have followed a loud
// passage, however much rounding the running sum went through before.
TEST (DspShortTermLoudness, SilenceReadsMinusInfinity)
{
    const double rate = 48000.0;
    ShortTermLoudness meter;
    ASSERT_TRUE (meter.prepare (rate));
    EXPECT_TRUE (std::isinf (meter.loudness()) && meter.loudness() < 0.0);

    const auto loud = zsig::hotMix (rate, 48000, 4.0f, 9);
    const std::vector<float> silence (512, 0.0f);
    for (int i = 0; i < 7; ++i)
        meter.process (loud.data(), loud.data(), loud.size());
    EXPECT_GT (meter.loudness(), -10.0);

    // The filters' tails fade out within a second; 3 seconds later the window holds only silence.
    int blocks = 0;
    while (! std::isinf (meter.loudness()) && blocks < 10 * 48000 / 512)
    {
        meter.process (silence.data(), silence.data(), silence.size());
        ++blocks;
    }
    EXPECT_LT (blocks, 5 * 48000 / 512);
    EXPECT_LT (meter.loudness(), 0.0);
}

TEST (DspShortTermLoudness, RatesWithoutKWeightingAreRefusedAndResetForgets)
{
    ShortTermLoudness meter;
    for (const double rate : { 0.0, 7999.0, 800000.0, std::nan ("") })
    {
        EXPECT_FALSE (meter.prepare (rate)) << rate;
        EXPECT_FALSE (meter.isPrepared());
    }
    const float one = 0.5f;
    meter.process (&one, &one, 1); // does nothing unprepared
    EXPECT_TRUE (std::isinf (meter.loudness()));

    ASSERT_TRUE (meter.prepare (8000.0));
    EXPECT_EQ (meter.windowLength(), 24000u);
    const auto x = zsig::sine (8000.0, 8000, 1000.0, 0.5);
    meter.process (x.data(), x.data(), x.size());
    EXPECT_GT (meter.loudness(), -20.0);
    meter.reset();
    EXPECT_TRUE (std::isinf (meter.loudness()));
}
