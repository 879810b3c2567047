// Costs of our DSP layers, per stereo frame at the host rate (items = frames).
//   zarvel_bench --benchmark_filter=Dsp
#include "dsp/GainSmoother.h"
#include "dsp/LinearPhaseEQ.h"
#include "dsp/Limiter.h"
#include "dsp/Oversampler.h"
#include "dsp/ShortTermLoudness.h"
#include "dsp/TruePeakMeter.h"
#include "support/Signals.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr double kRate = 48000.0;

// Both channels are generated once, on the first call, and live for the rest of the process: 96000
// samples each, two seconds at kRate. They differ only in the last argument, 21 or 22. Any c other
// than 0 gives the right channel.
const std::vector<float>& hotChannel (int c)
{
    static const std::vector<float> left = zsig::hotMix (kRate, 96000, 4.0f, 21);
    static const std::vector<float> right = zsig::hotMix (kRate, 96000, 4.0f, 22);
    return c == 0 ? left : right;
}

// Default settings: -0.1 dBTP, lookahead 5 ms, attack 5 ms, release 10 ms, limiting at 4x.
void configure (zdsp::Limiter& lim, int mode)
{
    lim.init ((float) (4.0 * kRate), 20.0f);
    lim.set_sample_rate ((std::size_t) (4.0 * kRate));
    // The threshold goes in as a linear gain, not in dB: 10^(-0.1 / 20) is about 0.9886.
    lim.set_threshold (std::pow (10.0f, -0.1f / 20.0f), true);
    lim.set_lookahead (5.0f);
    lim.set_attack (5.0f);
    lim.set_release (10.0f);
    lim.set_knee (1.0f);
    lim.set_alr (false);
    lim.set_mode (mode);
    lim.update_settings();
}

// Takes the host rate, unlike the limiter's configure, which takes four times that. The 4x mode is
// why the callers give the output room for 4 * block floats.
void configure (zdsp::Oversampler& os)
{
    os.init();
    os.set_sample_rate ((std::size_t) kRate);
    os.set_mode (zdsp::Oversampler::kUpsample4x);
    os.update_settings();
}

// Walks through the hot mix block by block, wrapping around.
struct Cursor
{
    std::size_t pos = 0;
    const float* next (int c, std::size_t block)
    {
        // Blocks are never split at the end: with 512 frames, 187 blocks reach 95744, the next
        // would end at 96256, so reading restarts at 0 and the last 256 samples go unused. Only
        // advance moves on, so both channels read the same stretch. A block longer than the
        // channel would read past its end.
        if (pos + block > hotChannel (c).size())
            pos = 0;
        return hotChannel (c).data() + pos;
    }
    void advance (std::size_t block) { pos += block; }
};

void BM_DspUpsampler (benchmark::State& state)
{
    const std::size_t block = (std::size_t) state.range (0);
    zdsp::Oversampler os[2];
    configure (os[0]);
    configure (os[1]);
    std::vector<float> up (4 * block);
    Cursor cur;
    for (auto _ : state)
    {
        // Both channels write into the same buffer, since nothing reads the result.
        for (int c = 0; c < 2; ++c)
            os[c].upsample (up.data(), cur.next (c, block), block);
        cur.advance (block);
        // Makes the compiler treat memory as read here, so the writes of this round cannot be
        // dropped as dead.
        benchmark::ClobberMemory();
    }
    // An item is a stereo frame, so the two channels together count block once, not twice.
    state.SetItemsProcessed (state.iterations() * (int64_t) block);
}

// Both limiters on an already upsampled side chain.
void BM_DspLimiter4x (benchmark::State& state)
{
    const int mode = (int) state.range (0);
    const std::size_t block = 512;
    zdsp::Oversampler os[2];
    zdsp::Limiter lim[2];
    std::vector<std::vector<float>> up (2);
    for (int c = 0; c < 2; ++c)
    {
        configure (os[c]);
        configure (lim[c], mode);
        // Each channel is upsampled whole, before the timed loop, so that the loop holds limiter
        // work alone. Every host frame gives four floats.
        up[(size_t) c].resize (4 * hotChannel (c).size());
        os[c].upsample (up[(size_t) c].data(), hotChannel (c).data(), hotChannel (c).size());
    }
    std::vector<float> gain (4 * block);
    std::size_t pos = 0;
    for (auto _ : state)
    {
        // The position counts host frames and is multiplied by 4 to index the upsampled data: pos
        // 512 starts at float 2048.
        if (pos + block > hotChannel (0).size())
            pos = 0;
        for (int c = 0; c < 2; ++c)
            lim[c].process (gain.data(), up[(size_t) c].data() + 4 * pos, 4 * block);
        pos += block;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (state.iterations() * (int64_t) block);
}

// What the processor does per block with True Peak on: upsample each channel, limit it at 4x.
void BM_DspLimiterPlusUpsampler (benchmark::State& state)
{
    const std::size_t block = (std::size_t) state.range (0);
    const int mode = (int) state.range (1);
    zdsp::Oversampler os[2];
    zdsp::Limiter lim[2];
    for (int c = 0; c < 2; ++c)
    {
        configure (os[c]);
        configure (lim[c], mode);
    }
    // One pair of buffers serves both channels: a channel's upsampled block is used up by its
    // limiter before the other channel overwrites it.
    std::vector<float> up (4 * block), gain (4 * block);
    Cursor cur;
    for (auto _ : state)
    {
        for (int c = 0; c < 2; ++c)
        {
            os[c].upsample (up.data(), cur.next (c, block), block);
            lim[c].process (gain.data(), up.data(), 4 * block);
        }
        cur.advance (block);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (state.iterations() * (int64_t) block);
}

// Argument 1 runs the band switched on, argument 0 the same band with 0 in place of 1.2 and its
// flag off, which shows what the stage costs when it has nothing to do.
void BM_DspAirEQ (benchmark::State& state)
{
    const bool on = state.range (0) != 0;
    const int block = 512;
    zdsp::LinearPhaseEQ eq;
    const zdsp::EQBand band { 12000.0f, 0.707f, on ? 1.2f : 0.0f, 0, on };
    eq.prepare ({ kRate, block, 2 }, band);
    std::vector<float> l (block), r (block);
    float* chans[2] = { l.data(), r.data() };
    Cursor cur;
    for (auto _ : state)
    {
        // The equaliser is handed l and r themselves, so each round refills them from the mix;
        // otherwise it would be fed what the last round left there. Calling next twice per copy is
        // harmless: if the first call wraps, the second finds the position already at 0. The
        // copies are part of the time.
        std::copy (cur.next (0, block), cur.next (0, block) + block, l.begin());
        std::copy (cur.next (1, block), cur.next (1, block) + block, r.begin());
        eq.processBlock (chans, 2, block);
        cur.advance (block);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (state.iterations() * (int64_t) block);
}

// The linked gain's last step with True Peak on, on the hot mix's gain curve at the default settings
// (arg 0) and on one that rises as fast as the shortest settings allow everywhere (arg 1).
void BM_DspGainSmoother (benchmark::State& state)
{
    const std::size_t block = 512;
    std::vector<float> curve (hotChannel (0).size());
    // For argument 1 the curve is the gain that would bring each sample on its own down to 0.9: a
    // sample of 1.8 gives 0.5, one of 0.45 is capped at 1. The floor of 0.001 keeps a zero sample
    // from dividing by zero.
    if (state.range (0) == 0)
    {
        zdsp::Limiter lim;
        configure (lim, 1);
        // configure has set four times the host rate, but this curve is made straight from
        // host-rate samples.
        lim.set_sample_rate ((std::size_t) kRate);
        lim.process (curve.data(), hotChannel (0).data(), curve.size());
    }
    else
        for (std::size_t i = 0; i < curve.size(); ++i)
            curve[i] = std::min (1.0f, 0.9f / std::max (1.0e-3f, std::abs (hotChannel (0)[i])));
    zdsp::GainSmoother smoother;
    smoother.set_max_rise_db (0.3f);
    std::vector<float> gain (block);
    Cursor cur;
    for (auto _ : state)
    {
        if (cur.pos + block > curve.size())
            cur.pos = 0;
        // The smoother works on the buffer it is given, so it gets a copy and the curve stays the
        // same for the next lap.
        std::copy (curve.begin() + (std::ptrdiff_t) cur.pos, curve.begin() + (std::ptrdiff_t) (cur.pos + block), gain.begin());
        smoother.process (gain.data(), block);
        cur.advance (block);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (state.iterations() * (int64_t) block);
}

// The two meters the processor runs on its stereo output.
void BM_DspTruePeakMeter (benchmark::State& state)
{
    const std::size_t block = (std::size_t) state.range (0);
    zdsp::TruePeakMeter meters[2];
    Cursor cur;
    for (auto _ : state)
    {
        // The reading is handed to DoNotOptimize so that the call's result counts as used.
        for (int c = 0; c < 2; ++c)
            benchmark::DoNotOptimize (meters[c].process (cur.next (c, block), block));
        cur.advance (block);
    }
    state.SetItemsProcessed (state.iterations() * (int64_t) block);
}

void BM_DspShortTermLoudness (benchmark::State& state)
{
    const std::size_t block = (std::size_t) state.range (0);
    zdsp::ShortTermLoudness meter;
    meter.prepare (kRate);
    Cursor cur;
    for (auto _ : state)
    {
        meter.process (cur.next (0, block), cur.next (1, block), block);
        // The loudness is asked for once per block, so small blocks pay for it more often: 4096
        // frames take 64 readouts at block 64 and one at block 4096.
        benchmark::DoNotOptimize (meter.loudness());
        cur.advance (block);
    }
    state.SetItemsProcessed (state.iterations() * (int64_t) block);
}
} // namespace

BENCHMARK (BM_DspTruePeakMeter)->Arg (64)->Arg (512)->Arg (4096);
BENCHMARK (BM_DspShortTermLoudness)->Arg (64)->Arg (512)->Arg (4096);
BENCHMARK (BM_DspUpsampler)->Arg (32)->Arg (512)->Arg (4096);
BENCHMARK (BM_DspLimiter4x)->ArgName ("mode")->Arg (1)->Arg (0)->Arg (5)->Arg (4)->Arg (8);
// Mode 1 is run at three block sizes, the other modes at 512 only, so modes compare with each
// other at that size.
BENCHMARK (BM_DspLimiterPlusUpsampler)->ArgNames ({ "block", "mode" })->Args ({ 32, 1 })->Args ({ 512, 1 })->Args ({ 4096, 1 })->Args ({ 512, 0 })->Args ({ 512, 5 })->Args ({ 512, 4 })->Args ({ 512, 8 });
BENCHMARK (BM_DspAirEQ)->ArgName ("on")->Arg (1)->Arg (0);
BENCHMARK (BM_DspGainSmoother)->ArgName ("fast")->Arg (0)->Arg (1);
