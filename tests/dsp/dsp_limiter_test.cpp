/*
 * Drives zdsp::Limiter with synthetic side chains and judges the gain curve it writes, never
 * limited audio. A Settings value goes through configure into a limiter, runBlocks feeds the side
 * chain in chunks and collects one gain per sample, and the two scan helpers or a memcmp against a
 * second run judge the result. The gain at index t belongs to side-chain sample t - get_latency(),
 * and the ceiling and peak checks rest on that shift. The generated signals sit in a cache shared
 * by the tests, while limiters are built per run because they carry state from call to call.
 */
#include "dsp/Limiter.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <string>

namespace
{
// The tests often fill this by position, as in { rate, 5.0f, mode, 0.9f }, so the field order is
// part of its use: a reordered or inserted field would silently shift values. Trailing fields left
// out keep the defaults below, which is how attack and release usually stay tied to the lookahead.
struct Settings
{
    double rate = 48000.0;
    float lookaheadMs = 5.0f;
    int mode = 1;
    float threshold = 1.0f;
    float attackMs = -1.0f; // < 0: the whole lookahead
    float releaseMs = -1.0f; // < 0: twice the lookahead
};

// Brings a limiter to a known state: init comes first with a maximum lookahead of 20 ms, and
// update_settings comes last, so the sample counts the tests read afterwards reflect all the
// setters. Knee and ALR are pinned so that runs differ only in the fields of Settings. With a 5 ms
// lookahead and both times negative, attack becomes 5 ms and release 10 ms.
void configure (zdsp::Limiter& lim, const Settings& s)
{
    lim.init ((float) s.rate, 20.0f);
    lim.set_sample_rate ((std::size_t) s.rate);
    lim.set_threshold (s.threshold, true);
    lim.set_lookahead (s.lookaheadMs);
    lim.set_attack (s.attackMs < 0.0f ? s.lookaheadMs : s.attackMs);
    lim.set_release (s.releaseMs < 0.0f ? 2.0f * s.lookaheadMs : s.releaseMs);
    lim.set_knee (1.0f);
    lim.set_alr (false);
    lim.set_mode (s.mode);
    lim.update_settings();
}

// Feeds the side chain in calls of `block` samples, the last one shorter when the length does not
// divide: 3840 samples in blocks of 512 make seven full calls and one of 256. The limiter's state
// carries over between calls and is not reset here. `block` must be above zero, or the loop would
// not advance.
std::vector<float> runBlocks (zdsp::Limiter& lim, const std::vector<float>& sc, std::size_t block)
{
    // The fill value of -1 is outside the legal gain range, so a sample that process fails to
    // write is caught by firstBadGain.
    std::vector<float> g (sc.size(), -1.0f);
    for (std::size_t i = 0; i < sc.size(); i += block)
        lim.process (g.data() + i, sc.data() + i, std::min (block, sc.size() - i));
    return g;
}

// Uses a new limiter for each call, so the curve depends only on the settings, signal and block
// size, with no state from an earlier run.
std::vector<float> runWith (const Settings& s, const std::vector<float>& sc, std::size_t block = 512)
{
    zdsp::Limiter lim;
    configure (lim, s);
    return runBlocks (lim, sc, block);
}

// Index of the first ceiling violation, or -1.
long firstOverCeiling (const std::vector<float>& sc, const std::vector<float>& g, std::size_t nlk, float thr, std::size_t from = 0)
{
    // Starting no lower than nlk keeps the unsigned t - nlk from wrapping; the first nlk gains
    // have no input sample to pair with. The comparison is strict and without tolerance, so
    // landing exactly on the threshold passes. A NaN product compares false and passes too, which
    // is why callers also run firstBadGain.
    for (std::size_t t = std::max (from, nlk); t < g.size(); ++t)
        if (std::fabs (sc[t - nlk]) * g[t] > thr)
            return (long) t;
    return -1;
}

// Returns the index of the first gain that is not finite or lies outside (0, 1], or -1. Exactly 1
// is legal, as no reduction; exactly 0 is not.
long firstBadGain (const std::vector<float>& g)
{
    for (std::size_t t = 0; t < g.size(); ++t)
        if (! std::isfinite (g[t]) || ! (g[t] > 0.0f) || g[t] > 1.0f)
            return (long) t;
    return -1;
}

// Builds a signal on first request and hands out a reference to the cached copy. Callers may keep
// that reference while asking for other signals, because inserting into a std::map does not move
// existing elements.
const std::vector<float>& hostileSignal (double rate, const std::string& name)
{
    static std::map<std::pair<double, std::string>, std::vector<float>> cache;
    // operator[] inserts an empty vector for a new key, so empty means not generated yet.
    auto& v = cache[{ rate, name }];
    if (! v.empty())
        return v;
    // 80 ms of signal: 3840 samples at 48 kHz, 15360 at 192 kHz. That is four times the longest
    // lookahead used, 20 ms, so most of the output has real input behind it.
    const std::size_t n = (std::size_t) (0.08 * rate);
    if (name == "square")
        v = zsig::square (rate, n, 997.0, 1.0f);
    else if (name == "spikes")
        v = zsig::spikes (n, (std::size_t) (0.0031 * rate), 3.0f);
    else if (name == "bursts")
        v = zsig::noiseBursts (rate, n);
    else if (name == "mix")
        v = zsig::hotMix (rate, n, 6.0f);
    else
        v = zsig::loudThenSilent (rate, n);
    return v;
}

// The last name has no branch of its own in hostileSignal and reaches the final else, as a
// misspelt name would. A new signal needs both an entry here and a branch there.
const char* const kSignals[] = { "square", "spikes", "bursts", "mix", "loudThenSilent" };
} // namespace

// Every mode, rate and lookahead against every hostile signal: the ceiling holds exactly, gains stay
// in (0, 1], and the curve does not depend on how the side chain is split into calls.
TEST (DspLimiter, CeilingGainRangeAndBlockInvarianceOnHostileSignals)
{
    for (double rate : { 44100.0, 48000.0, 192000.0 })
        for (float la : { 2.0f, 5.0f, 20.0f })
            for (int mode = 0; mode < 12; ++mode)
                for (const char* name : kSignals)
                {
                    SCOPED_TRACE (testing::Message() << "rate " << rate << " lookahead " << la << " mode " << mode << " " << name);
                    Settings s;
                    s.rate = rate;
                    s.lookaheadMs = la;
                    s.mode = mode;
                    s.threshold = 0.5f;
                    const auto& sc = hostileSignal (rate, name);
                    zdsp::Limiter lim;
                    configure (lim, s);
                    const auto g = runBlocks (lim, sc, 512);
                    ASSERT_EQ (firstOverCeiling (sc, g, lim.get_latency(), s.threshold), -1);
                    ASSERT_EQ (firstBadGain (g), -1);

                    // Block invariance is checked on one signal only, which limits the extra runs.
                    // Sizes 1 and 7 force state across nearly every sample boundary, while 4096
                    // exceeds the whole signal at the two lower rates.
                    if (std::string (name) == "mix")
                        for (std::size_t block : { 1u, 7u, 64u, 4096u })
                        {
                            const auto other = runWith (s, sc, block);
                            // Compares bit patterns, so even a last-digit rounding difference
                            // between block sizes fails.
                            ASSERT_EQ (std::memcmp (other.data(), g.data(), g.size() * sizeof (float)), 0) << "block " << block;
                        }
                }
}

// Short releases below the attack and the extremes of the attack clamp keep the ceiling too.
TEST (DspLimiter, CeilingHoldsAcrossAttackAndReleaseExtremes)
{
    const double rate = 96000.0;
    const auto& sc = hostileSignal (rate, "mix");
    // At 96 kHz a time of 0.01 ms is about one sample, and 50 ms is ten times the 5 ms lookahead,
    // so the pairs reach past both ends of what the lookahead can hold. The middle pairs make one
    // ramp far shorter than the other.
    for (int mode = 0; mode < 12; ++mode)
        for (auto [attack, release] : { std::pair { 0.01f, 0.01f }, std::pair { 5.0f, 0.05f }, std::pair { 0.05f, 10.0f }, std::pair { 50.0f, 50.0f } })
        {
            SCOPED_TRACE (testing::Message() << "mode " << mode << " attack " << attack << " release " << release);
            Settings s { rate, 5.0f, mode, 0.7f, attack, release };
            zdsp::Limiter lim;
            configure (lim, s);
            const auto g = runBlocks (lim, sc, 333);
            EXPECT_EQ (firstOverCeiling (sc, g, lim.get_latency(), s.threshold), -1);
            EXPECT_EQ (firstBadGain (g), -1);
        }
}

// A single spike: the deepest gain lands exactly Nlk samples later, is tight (not deeper than needed),
// reduction starts no earlier than the attack before it, falls no faster than the ramp allows and is
// gone once the release time has passed.
TEST (DspLimiter, ImpulseAlignmentAttackAndRecovery)
{
    for (double rate : { 44100.0, 48000.0, 192000.0 })
        for (float la : { 2.0f, 5.0f, 20.0f })
            for (int mode = 0; mode < 12; ++mode)
            {
                SCOPED_TRACE (testing::Message() << "rate " << rate << " lookahead " << la << " mode " << mode);
                Settings s;
                s.rate = rate;
                s.lookaheadMs = la;
                s.mode = mode;
                zdsp::Limiter lim;
                configure (lim, s);
                const std::size_t nlk = lim.get_latency(), a = lim.get_attack_samples(), r = lim.get_release_samples();
                const std::size_t t0 = 100;
                // Leaves 2r + 200 samples from the peak on, so the recovery check below still has
                // r + 199 samples to look at after the release has ended.
                std::vector<float> sc (t0 + nlk + 2 * r + 200, 0.0f);
                sc[t0] = 4.0f;
                const auto g = runBlocks (lim, sc, 256);

                // At 48 kHz and 5 ms the latency is 240 samples, so a spike at 100 must meet its
                // deepest gain at 340.
                const std::size_t peak = t0 + nlk;
                const float gmin = *std::min_element (g.begin(), g.end());
                ASSERT_EQ (g[peak], gmin);
                // A spike of 4 under a threshold of 1 needs a gain of at most 0.25. The next check
                // sets the other bound, about 0.2499975, so the gain may undershoot by rounding
                // but not by a visible margin.
                EXPECT_LE (4.0f * g[peak], 1.0f);
                EXPECT_GT (g[peak], 0.25f * (1.0f - 1e-5f));
                // Modes 0, 4 and 8 must touch the minimum at a single sample. The other modes may
                // stay at it for longer, since for them only the value at the peak is fixed.
                if (mode % 4 == 0)
                {
                    for (std::size_t t = 0; t < g.size(); ++t)
                        if (t != peak)
                        {
                            ASSERT_GT (g[t], gmin) << "at " << t;
                        }
                }

                // Written as a sum because peak - a is unsigned arithmetic. The gain must be
                // exactly 1 here, not merely close, so smoothing residue before the attack counts
                // as a failure.
                for (std::size_t t = 0; t + a < peak; ++t)
                    ASSERT_EQ (g[t], 1.0f) << "reduction starts too early at " << t;
                for (std::size_t t = peak + r + 1; t < g.size(); ++t)
                    ASSERT_EQ (g[t], 1.0f) << "not recovered at " << t;

                const float depth = 1.0f - gmin;
                // Bounds falling steps only; a rise gives a negative difference and passes. With a
                // depth of 0.75 and an attack of 240 samples a straight line falls 0.003125 per
                // sample, and the limit is eight times that, 0.025, which leaves room for curves
                // with a steep middle.
                for (std::size_t t = 1; t < g.size(); ++t)
                    ASSERT_LE (g[t - 1] - g[t], 8.0f * depth / (float) a + 1e-6f) << "gain step at " << t;
            }
}

// The release time sets the recovery in every mode, and the five modes the plug-in offers shape the same
// input differently.
TEST (DspLimiter, ReleaseSetsRecoveryAndUsedModesDiffer)
{
    const double rate = 48000.0;
    for (int mode = 0; mode < 12; ++mode)
    {
        std::size_t recovery[2] = {};
        int idx = 0;
        for (float releaseMs : { 2.0f, 9.0f })
        {
            Settings s { rate, 5.0f, mode, 1.0f, 5.0f, releaseMs };
            zdsp::Limiter lim;
            configure (lim, s);
            std::vector<float> sc (4000, 0.1f);
            // Four spikes at 500, 550, 600 and 650 over a floor of 0.1 that needs no reduction by
            // itself, so what follows the last spike is pure recovery.
            for (std::size_t t = 500; t < 700; t += 50)
                sc[t] = 3.0f;
            const auto g = runBlocks (lim, sc, 100);
            std::size_t last = 0;
            for (std::size_t t = 0; t < g.size(); ++t)
                if (g[t] < 1.0f)
                    last = t;
            // If no gain fell below 1, `last` would still be 0 and the unsigned difference would
            // wrap to a huge number, which the EXPECT_NEAR below rejects.
            const std::size_t lastPeak = 650 + lim.get_latency();
            recovery[idx++] = last - lastPeak;
            EXPECT_NEAR ((double) (last - lastPeak), (double) lim.get_release_samples(), 2.0) << "mode " << mode;
        }
        // Releases of 2 ms and 9 ms are 96 and 432 samples at 48 kHz, nominally 336 apart, so a
        // margin of 200 proves that the setting acts without demanding an exact length.
        EXPECT_GT (recovery[1], recovery[0] + 200) << "mode " << mode;
    }

    const auto& sc = hostileSignal (rate, "mix");
    const int used[] = { 1, 0, 5, 4, 8 };
    std::vector<std::vector<float>> curves;
    for (int m : used)
        curves.push_back (runWith (Settings { rate, 5.0f, m, 1.0f }, sc));
    // Compares each pair of curves once. The maximum shows that two modes part clearly somewhere,
    // and the mean shows that the difference is spread over the signal rather than confined to a
    // few samples.
    for (std::size_t i = 0; i < curves.size(); ++i)
        for (std::size_t j = i + 1; j < curves.size(); ++j)
        {
            double maxDiff = 0.0, sumDiff = 0.0;
            for (std::size_t t = 0; t < sc.size(); ++t)
            {
                const double d = std::fabs ((double) curves[i][t] - curves[j][t]);
                maxDiff = std::max (maxDiff, d);
                sumDiff += d;
            }
            EXPECT_GT (maxDiff, 0.02) << "modes " << used[i] << " and " << used[j];
            EXPECT_GT (sumDiff / (double) sc.size(), 0.002) << "modes " << used[i] << " and " << used[j];
        }
}

// Floors on the ramps and the hold: short attacks and releases become ramps of at least the floor, the
// full reduction is held on both sides of a peak, all within the lookahead; the ceiling still holds, and
// settings already past the floors give the same curve as without them.
TEST (DspLimiter, FloorsLengthenShortRampsAndHoldAroundThePeak)
{
    const double rate = 192000.0;
    const std::size_t rampFloor = 256, holdFloor = 8;
    for (float la : { 2.0f, 20.0f })
        for (int mode = 0; mode < 12; ++mode)
        {
            SCOPED_TRACE (testing::Message() << "lookahead " << la << " mode " << mode);
            Settings s { rate, la, mode, 1.0f, 0.01f, 0.01f };
            zdsp::Limiter lim;
            configure (lim, s);
            lim.set_floors (rampFloor, holdFloor);
            // Applied again because configure has already run an update without the floors, and
            // the sample counts are read next.
            lim.update_settings();
            const std::size_t nlk = lim.get_latency(), a = lim.get_attack_samples(), r = lim.get_release_samples();
            // The ramp floor gives way when the lookahead is short: 2 ms is 384 samples, so the
            // bound is min(256, 192) + 8 = 200, while 20 ms gives min(256, 1920) + 8 = 264. The
            // release has no such cap.
            EXPECT_GE (a, std::min (rampFloor, nlk / 2) + holdFloor);
            EXPECT_LE (a, nlk);
            EXPECT_GE (r, rampFloor + holdFloor);

            const std::size_t t0 = 100, peak = t0 + nlk;
            std::vector<float> sc (t0 + nlk + 2 * r + 200, 0.0f);
            sc[t0] = 4.0f;
            const auto g = runBlocks (lim, sc, 256);
            const float gmin = g[peak];
            EXPECT_LE (4.0f * gmin, 1.0f);
            // Checks 17 samples, eight on each side of the peak, for exactly the same gain.
            for (std::size_t t = peak - holdFloor; t <= peak + holdFloor; ++t)
                ASSERT_EQ (g[t], gmin) << "not held at " << t;
            for (std::size_t t = 0; t + a < peak; ++t)
                ASSERT_EQ (g[t], 1.0f) << "reduction starts too early at " << t;
            for (std::size_t t = peak + r + 1; t < g.size(); ++t)
                ASSERT_EQ (g[t], 1.0f) << "not recovered at " << t;

            for (const char* name : kSignals)
            {
                const auto& hostile = hostileSignal (rate, name);
                zdsp::Limiter other;
                configure (other, { rate, la, mode, 0.5f, 0.01f, 0.01f });
                other.set_floors (rampFloor, holdFloor);
                const auto curve = runBlocks (other, hostile, 333);
                ASSERT_EQ (firstOverCeiling (hostile, curve, other.get_latency(), 0.5f), -1) << name;
                ASSERT_EQ (firstBadGain (curve), -1) << name;
            }
        }

    // The default settings of a wide mode are past the floors: nothing changes.
    const auto& mix = hostileSignal (rate, "mix");
    // 5 ms at 192 kHz is a 960-sample attack and a 1920-sample release, both well above the 256 +
    // 8 samples of the floors, so the two curves must match bit for bit.
    const Settings defaults { rate, 5.0f, 1, 0.5f };
    zdsp::Limiter floored;
    configure (floored, defaults);
    floored.set_floors (rampFloor, holdFloor);
    const auto withFloors = runBlocks (floored, mix, 512);
    const auto without = runWith (defaults, mix);
    EXPECT_EQ (std::memcmp (withFloors.data(), without.data(), mix.size() * sizeof (float)), 0);
}

// NaN and infinite side-chain samples cost at most a deep dip while they are in the window; afterwards
// the gains are those of the same signal without them.
TEST (DspLimiter, RecoversFromNonFiniteSideChain)
{
    const double rate = 48000.0;
    for (int mode : { 0, 1, 4, 5, 8, 11 })
    {
        SCOPED_TRACE (testing::Message() << "mode " << mode);
        Settings s { rate, 5.0f, mode, 0.9f };
        auto clean = zsig::hotMix (rate, 12000, 3.0f, 11);
        auto dirty = clean;
        dirty[2000] = std::numeric_limits<float>::quiet_NaN();
        dirty[2001] = std::numeric_limits<float>::infinity();
        dirty[2500] = -std::numeric_limits<float>::infinity();
        // The reference has zeros where the other signal has NaN or infinity, so the later
        // comparison expects a bad sample to leave no more trace than silence.
        clean[2000] = clean[2001] = clean[2500] = 0.0f;

        zdsp::Limiter lim;
        configure (lim, s);
        const auto gd = runBlocks (lim, dirty, 128);
        const auto gc = runWith (s, clean, 128);
        EXPECT_EQ (firstBadGain (gd), -1);
        // The last bad sample leaves the lookahead after the latency, and its reduction needs one
        // release more to fade: 2500 + 240 + 480 + 1 = 3221. Before that point only the gain range
        // is checked.
        const std::size_t settled = 2500 + lim.get_latency() + lim.get_release_samples() + 1;
        for (std::size_t t = settled; t < gd.size(); ++t)
            ASSERT_NEAR (gd[t], gc[t], 1e-6f) << "at " << t;
    }
}

// A lower threshold taken at a settings update also applies to samples already in the look-ahead
// pipeline; an immediate one applies from the next sample.
TEST (DspLimiter, LoweredThresholdReachesPipelinedSamples)
{
    const double rate = 192000.0;
    const auto& sc = hostileSignal (rate, "mix");
    for (int mode : { 0, 1, 4, 5, 8 })
        for (bool immediate : { false, true })
        {
            SCOPED_TRACE (testing::Message() << "mode " << mode << " immediate " << immediate);
            zdsp::Limiter lim;
            configure (lim, Settings { rate, 20.0f, mode, 1.0f });
            // 20 ms at 192 kHz is 3840 samples, so at the change the inputs 2160 to 5999 have been
            // taken in but their gains have not been written. They are the ones the lower ceiling
            // must still reach.
            const std::size_t change = 6000, nlk = lim.get_latency();
            std::vector<float> g (sc.size());
            lim.process (g.data(), sc.data(), change);
            lim.set_threshold (0.25f, immediate);
            lim.update_settings();
            lim.process (g.data() + change, sc.data() + change, sc.size() - change);
            // The old ceiling must hold over the whole run, and the next check demands the new one
            // from the first gain written after the change.
            EXPECT_EQ (firstOverCeiling (sc, g, nlk, 1.0f), -1);
            EXPECT_EQ (firstOverCeiling (sc, g, nlk, 0.25f, change), -1);
            EXPECT_EQ (firstBadGain (g), -1);
        }
}

TEST (DspLimiter, SettingsClampAndOddInputsStaySafe)
{
    zdsp::Limiter lim;
    lim.init (176400.0f, 20.0f);
    EXPECT_EQ (lim.get_max_lookahead(), 3528u);
    lim.set_sample_rate (176400);
    lim.set_lookahead (5.0f);
    EXPECT_EQ (lim.get_latency(), 882u);
    // NaN falls back to the maximum lookahead, as does a request of 50 ms, giving 176400 * 0.02 =
    // 3528 samples.
    lim.set_lookahead (std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (lim.get_latency(), 3528u);
    lim.set_lookahead (50.0f);
    EXPECT_EQ (lim.get_latency(), 3528u);
    // The lookahead is kept as a time and converted again at the new rate. 882 samples at 44.1 kHz
    // are 20 ms, so the earlier request of 50 ms stays limited.
    lim.set_sample_rate (44100);
    EXPECT_EQ (lim.get_latency(), 882u);

    lim.set_attack (0.0f);
    lim.set_release (1000.0f);
    lim.set_mode (42);
    lim.update_settings();
    // An attack of 0 ms becomes 8 samples, a release of 1000 ms is cut to twice the lookahead, and
    // a mode outside the 0 to 11 range used here becomes 1.
    EXPECT_EQ (lim.get_attack_samples(), 8u);
    EXPECT_EQ (lim.get_release_samples(), 2u * 882u);
    EXPECT_EQ (lim.get_mode(), 1);

    // Unusable thresholds neither hang nor produce NaN.
    const auto sc = zsig::hotMix (44100.0, 5000, 2.0f);
    // One limiter takes these values in turn, so each starts from the state the previous one left.
    // Only the gain range is asserted, as such thresholds define no usable ceiling.
    for (float thr : { 0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        lim.set_threshold (thr, false);
        const auto g = runBlocks (lim, sc, 1000);
        EXPECT_EQ (firstBadGain (g), -1) << thr;
    }

    // Reapplying unchanged settings keeps the state: the curve continues as if nothing happened.
    Settings s { 48000.0, 5.0f, 1, 0.8f };
    zdsp::Limiter a, b;
    configure (a, s);
    configure (b, s);
    std::vector<float> ga (sc.size()), gb (sc.size());
    a.process (ga.data(), sc.data(), sc.size());
    b.process (gb.data(), sc.data(), 2500);
    // Repeats exactly what configure derived from s, including the 10 ms release that comes from
    // doubling the lookahead. The comparison also relies on block invariance, since `a` ran in one
    // call and `b` in two.
    b.set_threshold (0.8f, false);
    b.set_lookahead (5.0f);
    b.set_attack (5.0f);
    b.set_release (10.0f);
    b.set_mode (1);
    b.update_settings();
    b.process (gb.data() + 2500, sc.data() + 2500, sc.size() - 2500);
    EXPECT_EQ (std::memcmp (ga.data(), gb.data(), ga.size() * sizeof (float)), 0);
}

TEST (DspLimiter, PeakBetweenSideChainSamplesIsHeldToo)
{
    // Samples 0.6, 1.0, 0.95 under a threshold of 1.0: the parabola through them peaks near 1.034,
    // between the samples, and that peak must meet the ceiling as well.
    const float before = 0.6f, centre = 1.0f, after = 0.95f;
    // Vertex of the parabola through three equally spaced points: 1 - 0.35² / (8 * -0.45) = 1.034.
    // No sample exceeds 1.0, so a detector looking at samples alone would leave the gain at 1,
    // whereas this peak needs about 0.967.
    const float between = centre - (before - after) * (before - after) / (8.0f * (before - 2.0f * centre + after));
    ASSERT_GT (between, 1.03f);

    // Blocks of 1 and 2 put the three neighbours into different calls, so the curve fit must work
    // from samples remembered across calls.
    for (int mode : { 0, 1, 4, 5, 8 })
        for (std::size_t block : { 1u, 2u, 512u })
        {
            Settings s;
            s.mode = mode;
            std::vector<float> sc (4000, 0.0f);
            sc[1000] = before;
            sc[1001] = centre;
            sc[1002] = after;
            zdsp::Limiter lim;
            configure (lim, s);
            const auto g = runBlocks (lim, sc, block);
            const std::size_t nlk = lim.get_latency();
            EXPECT_LE (between * g[1001 + nlk], 1.0f) << "mode " << mode << ", block " << block;

            // A falling edge or a plain local minimum asks for nothing more than its samples.
            std::vector<float> edge (4000, 0.0f);
            // Even at the top of the edge, the parabola through 0, 0.9 and 0.8 reaches only 0.98,
            // so the gain must stay at exactly 1 throughout.
            edge[1000] = 0.9f;
            edge[1001] = 0.8f;
            edge[1002] = 0.7f;
            const auto flat = runWith (s, edge, block);
            EXPECT_EQ (*std::min_element (flat.begin(), flat.end()), 1.0f);
        }
}

// Every set of vector inner loops this CPU runs gives the portable loops' curve, bit for bit, for every
// mode and for block sizes that leave every kind of remainder, through a settings change mid-stream.
TEST (DspLimiter, VectorAndPortableLoopsAgree)
{
    for (double rate : { 48000.0, 192000.0 })
        for (int mode = 0; mode < 12; ++mode)
            for (const char* name : kSignals)
            {
                SCOPED_TRACE (testing::Message() << "rate " << rate << " mode " << mode << " " << name);
                const auto& sc = hostileSignal (rate, name);
                std::vector<float> curves[2];
                for (int level = 0; level < 2; ++level)
                {
                    Settings s;
                    s.rate = rate;
                    s.mode = mode;
                    s.threshold = 0.5f;
                    zdsp::Limiter lim;
                    // Chosen before configure, so the whole run, setup included, uses one set of
                    // loops. Level 0 runs first and its curve is the reference for level 1.
                    lim.set_kernel_level (level);
                    configure (lim, s);
                    auto& g = curves[level];
                    g.assign (sc.size(), -1.0f);
                    const std::size_t half = sc.size() / 2;
                    // 37 is odd and leaves a remainder for any even vector width, and the last
                    // call before the midpoint is shorter still. The second half uses 300 for a
                    // different split.
                    for (std::size_t i = 0; i < half; i += 37)
                        lim.process (g.data() + i, sc.data() + i, std::min<std::size_t> (37, half - i));
                    // Changes threshold and release while earlier samples are still in the
                    // lookahead, so the loops must also agree during the transition.
                    lim.set_threshold (0.3f, false);
                    lim.set_release (3.0f);
                    for (std::size_t i = half; i < sc.size(); i += 300)
                        lim.process (g.data() + i, sc.data() + i, std::min<std::size_t> (300, sc.size() - i));
                    if (level > 0)
                    {
                        ASSERT_EQ (std::memcmp (curves[0].data(), g.data(), g.size() * sizeof (float)), 0) << "level " << level;
                    }
                }
            }
}
