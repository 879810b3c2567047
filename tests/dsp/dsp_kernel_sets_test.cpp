// Every layer with vector inner loops gives the portable loops' output bit for bit, through block sizes
// that leave every kind of remainder (the limiter's own test is beside its other tests).
#include "dsp/LinearPhaseEQ.h"
#include "dsp/Oversampler.h"
#include "dsp/ShortTermLoudness.h"
#include "dsp/Simd.h"
#include "dsp/TruePeakMeter.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

namespace
{
// An AVX2 register holds eight floats: 1 and 7 never fill one, 31 leaves 7 over, 333 leaves 5, and
// 64 and 4096 leave none.
const std::size_t kBlocks[] = { 1, 7, 31, 64, 333, 4096 };

// A hot mix with a silent stretch and, for the meters, a NaN and an infinity.
std::vector<float> material (double rate, std::size_t n, std::uint64_t seed, bool nonFinite)
{
    auto x = zsig::hotMix (rate, n, 3.0f, seed);
    for (std::size_t i = n / 3; i < n / 2; ++i)
        x[i] = 0.0f;
    if (nonFinite)
    {
        // With n = 20000 these fall at samples 4000 and 5000, ahead of the silence from 6666 to
        // 9999, so the rest of the run compares what each kernel level carries on in its state.
        x[n / 5] = std::numeric_limits<float>::quiet_NaN();
        x[n / 4] = std::numeric_limits<float>::infinity();
    }
    return x;
}

// Bytes rather than values: a NaN matches itself if its bits agree, while 0.0 and -0.0 differ. The
// size test comes first, so memcmp cannot read past the shorter vector.
template <typename T>
bool sameBits (const std::vector<T>& a, const std::vector<T>& b)
{
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (T)) == 0;
}

// A macro because GTEST_SKIP returns from the function it is written in; inside a helper function
// it would leave only the helper and the test would run on.
#define SKIP_WITHOUT_AVX2()   \
    if (! zdsp::cpuHasAvx2()) \
    GTEST_SKIP() << "this CPU has no AVX2: only the portable set runs here"
} // namespace

// A new upsampler for each block size and level starts both runs from the same history. Four
// samples come out per input sample, so input offset i writes from 4 * i: with blocks of 333 the
// second starts at 1332.
TEST (KernelSets, UpsamplerAgrees)
{
    SKIP_WITHOUT_AVX2();
    const auto x = material (48000.0, 20000, 1, false);
    for (const std::size_t block : kBlocks)
    {
        std::vector<float> out[2];
        for (int level = 0; level < 2; ++level)
        {
            zdsp::Oversampler os;
            os.set_kernel_level (level);
            os.init();
            out[level].assign (4 * x.size(), 0.0f);
            for (std::size_t i = 0; i < x.size(); i += block)
                os.upsample (out[level].data() + 4 * i, x.data() + i, std::min (block, x.size() - i));
        }
        ASSERT_TRUE (sameBits (out[0], out[1])) << "block " << block;
    }
}

// The result of every call is kept, so a difference in one block shows even if a later peak would
// hide it.
TEST (KernelSets, TruePeakMeterAgrees)
{
    SKIP_WITHOUT_AVX2();
    const auto x = material (48000.0, 20000, 2, true);
    for (const std::size_t block : kBlocks)
    {
        std::vector<float> out[2];
        for (int level = 0; level < 2; ++level)
        {
            zdsp::TruePeakMeter meter;
            meter.set_kernel_level (level);
            for (std::size_t i = 0; i < x.size(); i += block)
                out[level].push_back (meter.process (x.data() + i, std::min (block, x.size() - i)));
        }
        ASSERT_TRUE (sameBits (out[0], out[1])) << "block " << block;
    }
}

// Loudness is read after each block, so the levels must agree all along the run and not just at
// its end. The two channels have their own seeds, so swapping them in one level would not go
// unnoticed.
TEST (KernelSets, ShortTermLoudnessAgrees)
{
    SKIP_WITHOUT_AVX2();
    const double rate = 44100.0;
    const auto left = material (rate, 4 * 44100, 3, false), right = material (rate, 4 * 44100, 4, false);
    for (const std::size_t block : kBlocks)
    {
        std::vector<double> out[2];
        for (int level = 0; level < 2; ++level)
        {
            zdsp::ShortTermLoudness meter;
            meter.set_kernel_level (level);
            ASSERT_TRUE (meter.prepare (rate));
            for (std::size_t i = 0; i < left.size(); i += block)
            {
                meter.process (left.data() + i, right.data() + i, std::min (block, left.size() - i));
                out[level].push_back (meter.loudness());
            }
        }
        ASSERT_TRUE (sameBits (out[0], out[1])) << "block " << block;
    }
}

// Mono, stereo and three channels (a pair and one alone), at a rate of each impulse length's family.
TEST (KernelSets, AirEqualiserAgrees)
{
    SKIP_WITHOUT_AVX2();
    for (const double rate : { 44100.0, 96000.0, 192000.0 })
        for (const int channels : { 1, 2, 3 })
        {
            std::vector<float> out[2];
            for (int level = 0; level < 2; ++level)
            {
                zdsp::LinearPhaseEQ eq;
                eq.set_kernel_level (level);
                // The level is set before prepare, so the response made there is also built under
                // the level being tested.
                eq.prepare ({ rate, 512, channels }, { 12000.0f, 0.707f, 1.2f, 0, true });
                std::vector<std::vector<float>> x;
                for (int c = 0; c < channels; ++c)
                    x.push_back (material (rate, 12000, 10 + (std::uint64_t) c, false));
                std::vector<float*> io ((std::size_t) channels);
                for (std::size_t i = 0, k = 0; i < x[0].size(); ++k)
                {
                    // The 6 is the number of entries in kBlocks and must follow it. Two rounds of
                    // the sizes take 9064 of the 12000 samples; in the third, 2500 remain when
                    // 4096 comes up, and min cuts the block to that. The 4096 blocks also exceed
                    // the 512 given to prepare.
                    const std::size_t n = std::min (kBlocks[k % 6], x[0].size() - i);
                    for (int c = 0; c < channels; ++c)
                        io[(std::size_t) c] = x[(std::size_t) c].data() + i;
                    eq.processBlock (io.data(), channels, (int) n);
                    i += n;
                }
                out[level] = eq.getImpulseResponse();
                for (const auto& c : x)
                    out[level].insert (out[level].end(), c.begin(), c.end());
            }
            ASSERT_TRUE (sameBits (out[0], out[1])) << rate << " Hz, " << channels << " channels";
        }
}
