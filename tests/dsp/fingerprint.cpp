// zarvel_dsp_fingerprint [--expect FILE]: one line per DSP layer and setting, with a hash of the output's
// bits on fixed input, computed with the portable inner loops and again with the AVX2 ones. It fails when
// the two sets disagree, and with --expect when a line differs from FILE: a build for another system
// (the Windows cross build under wine) is checked against the lines the Linux build printed.
#include "dsp/Fft.h"
#include "dsp/GainSmoother.h"
#include "dsp/LinearPhaseEQ.h"
#include "dsp/Limiter.h"
#include "dsp/Oversampler.h"
#include "dsp/ShortTermLoudness.h"
#include "dsp/Simd.h"
#include "dsp/TruePeakMeter.h"
#include "support/Signals.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Noise, a dull part and a bright one, quiet stretches and hard spikes, from integer and plain float
// arithmetic only: no library function whose last bit may differ between systems.
std::vector<float> material (std::size_t n, std::uint64_t seed)
{
    zsig::Rng rng (seed);
    std::vector<float> x (n);
    double dull = 0.0;
    for (std::size_t i = 0; i < n; ++i)
    {
        const double w = rng.bipolar();
        // A one-pole low-pass that moves 5% of the way to the noise at each sample. The dull part
        // below is this state and the bright part is the raw noise.
        dull += 0.05 * (w - dull);
        double v = 3.0 * dull + 0.4 * w;
        // Samples 9000 to 11999 of each 12000 drop to a thousandth, so level-dependent code also
        // sees near silence.
        if ((i / 3000) % 4 == 3)
            v *= 0.001;
        // Comes after the scaling, so a spike inside a quiet stretch keeps its full height, as at
        // 23757. Since 7919 is odd, its multiples alternate in parity and the spikes in sign: +6
        // at 0, -6 at 7919, +6 at 15838.
        if (i % 7919 == 0)
            v = i % 2 == 0 ? 6.0 : -6.0;
        x[i] = (float) v;
    }
    return x;
}

// FNV-1a over the raw bytes, so the smallest bit change shows, even 0.0 against -0.0. The state
// runs on from one add to the next: order counts, but where one vector ends and the next begins
// leaves no trace.
struct Hash
{
    std::uint64_t h = 14695981039346656037ull;
    template <typename T>
    void add (const std::vector<T>& v)
    {
        const auto* p = reinterpret_cast<const unsigned char*> (v.data());
        for (std::size_t i = 0; i < v.size() * sizeof (T); ++i)
            h = (h ^ p[i]) * 1099511628211ull;
    }
    std::string hex() const
    {
        // Sixteen hex digits and the terminator. The zero padding keeps every hash the same width.
        char s[17];
        std::snprintf (s, sizeof s, "%016llx", (unsigned long long) h);
        return s;
    }
};

// Hashes the gain curve, not limited audio. One limiter takes the first half in blocks of 37 and
// the rest in blocks of 300.
std::string limiterCurve (int level, double rate, int mode)
{
    const auto sc = material ((std::size_t) (0.25 * rate), 11);
    zdsp::Limiter lim;
    lim.set_kernel_level (level);
    lim.init ((float) rate, 20.0f);
    lim.set_sample_rate ((std::size_t) rate);
    lim.set_threshold (0.5f, true);
    lim.set_lookahead (5.0f);
    lim.set_attack (4.0f);
    lim.set_release (10.0f);
    lim.set_mode (mode);
    lim.update_settings();
    std::vector<float> g (sc.size());
    const std::size_t half = sc.size() / 2;
    for (std::size_t i = 0; i < half; i += 37)
        lim.process (g.data() + i, sc.data() + i, std::min<std::size_t> (37, half - i));
    // Threshold and release change with no init in between, so the hash also covers how the
    // running limiter takes new settings.
    lim.set_threshold (0.3f, false);
    lim.set_release (3.0f);
    for (std::size_t i = half; i < sc.size(); i += 300)
        lim.process (g.data() + i, sc.data() + i, std::min<std::size_t> (300, sc.size() - i));
    Hash h;
    h.add (g);
    return h.hex();
}

std::string upsampled (int level)
{
    const auto x = material (24000, 3);
    zdsp::Oversampler os;
    os.set_kernel_level (level);
    os.init();
    os.set_sample_rate (48000);
    os.update_settings();
    std::vector<float> y (4 * x.size());
    for (std::size_t i = 0; i < x.size(); i += 100)
        os.upsample (y.data() + 4 * i, x.data() + i, std::min<std::size_t> (100, x.size() - i));
    Hash h;
    h.add (y);
    return h.hex();
}

// All three block sizes feed one hash, so a mismatch does not tell which of them caused it. Each
// size gets a fresh meter and adds one reading per block: 6858, 480 and 94 for the 48000 samples.
std::string truePeaks (int level)
{
    const auto x = material (48000, 5);
    Hash h;
    for (const std::size_t block : { 7u, 100u, 512u })
    {
        zdsp::TruePeakMeter meter;
        meter.set_kernel_level (level);
        std::vector<float> readings;
        for (std::size_t i = 0; i < x.size(); i += block)
            readings.push_back (meter.process (x.data() + i, std::min (block, x.size() - i)));
        h.add (readings);
    }
    return h.hex();
}

std::string loudness (int level, double rate)
{
    const auto n = (std::size_t) (4.0 * rate);
    const auto left = material (n, 7), right = material (n, 8);
    zdsp::ShortTermLoudness meter;
    meter.set_kernel_level (level);
    meter.prepare (rate);
    // The meter is read after every block, so the hash follows the whole course of the reading
    // over four seconds, not just its final value.
    std::vector<double> readings;
    for (std::size_t i = 0; i < n; i += 512)
    {
        meter.process (left.data() + i, right.data() + i, std::min<std::size_t> (512, n - i));
        readings.push_back (meter.loudness());
    }
    Hash h;
    h.add (readings);
    return h.hex();
}

std::string equalised (int level, double rate, int channels)
{
    const auto n = (std::size_t) (0.5 * rate);
    std::vector<std::vector<float>> x;
    // A seed per channel gives each its own signal, so channels that were swapped or mixed up
    // would change the hash.
    for (int c = 0; c < channels; ++c)
        x.push_back (material (n, 20 + (std::uint64_t) c));
    zdsp::LinearPhaseEQ eq;
    eq.set_kernel_level (level);
    eq.prepare ({ rate, 512, channels }, { 12000.0f, 0.707f, 1.2f, 0, true });
    std::vector<float*> io ((std::size_t) channels);
    for (std::size_t i = 0; i < n; i += 300)
    {
        // The equaliser works in place: these pointers lead into x, which holds the output once
        // the loop ends. Blocks are 300 samples although 512 were announced, and the last may be
        // shorter.
        for (int c = 0; c < channels; ++c)
            io[(std::size_t) c] = x[(std::size_t) c].data() + i;
        eq.processBlock (io.data(), channels, (int) std::min<std::size_t> (300, n - i));
    }
    // The impulse response goes in ahead of the audio, so the hash covers the filter's design as
    // well as the filtering.
    Hash h;
    h.add (eq.getImpulseResponse());
    for (const auto& c : x)
        h.add (c);
    return h.hex();
}

std::string transformed (int level, std::size_t size)
{
    zdsp::Fft fft;
    fft.set_kernel_level (level);
    fft.prepare (size);
    auto re = material (size, 30), im = material (size, 31);
    fft.forward (re.data(), im.data());
    Hash h;
    h.add (re);
    h.add (im);
    // Runs on the spectrum just hashed, so an error in the forward transform carries over into the
    // second pair too.
    fft.inverse (re.data(), im.data());
    h.add (re);
    h.add (im);
    return h.hex();
}

std::string smoothed()
{
    auto g = material (48000, 40);
    // Turns the material into gains that would hold it to 0.5: a spike of 6 gives about 0.083,
    // anything up to 0.5 gives 1. The floor of 0.01 keeps a zero sample from dividing by zero.
    for (float& v : g)
        v = std::min (1.0f, 0.5f / std::max (0.01f, std::fabs (v)));
    zdsp::GainSmoother smoother;
    smoother.set_max_rise_db (0.3f);
    for (std::size_t i = 0; i < g.size(); i += 512)
        smoother.process (g.data() + i, std::min<std::size_t> (512, g.size() - i));
    Hash h;
    h.add (g);
    return h.hex();
}
} // namespace

int main (int argc, char** argv)
{
    const bool avx2 = zdsp::cpuHasAvx2();
    std::ostringstream out;
    bool setsAgree = true;
    // Level 0 selects the portable loops and level 1 the AVX2 ones, which run only if the CPU has
    // them. Only the portable hash enters the text; a disagreement is printed at once, ahead of
    // the collected lines, and remembered for the exit code.
    auto line = [&] (const std::string& name, const std::function<std::string (int)>& run)
    {
        const std::string portable = run (0);
        out << name << " " << portable << "\n";
        if (avx2 && run (1) != portable)
        {
            std::printf ("%s: the AVX2 set gives %s, the portable set %s\n", name.c_str(), run (1).c_str(), portable.c_str());
            setsAgree = false;
        }
    };

    for (const double rate : { 48000.0, 192000.0 })
        for (int mode = 0; mode < 12; ++mode)
            line ("limiter " + std::to_string ((int) rate) + " Hz mode " + std::to_string (mode), [&] (int level)
                  { return limiterCurve (level, rate, mode); });
    line ("upsampler 48000 Hz", upsampled);
    line ("true-peak meter, blocks of 7, 100, 512", truePeaks);
    for (const double rate : { 44100.0, 48000.0 })
        line ("short-term loudness " + std::to_string ((int) rate) + " Hz", [&] (int level)
              { return loudness (level, rate); });
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
        for (const int channels : { 1, 2, 3 })
            line ("air equaliser " + std::to_string ((int) rate) + " Hz, " + std::to_string (channels) + " channels", [&] (int level)
                  { return equalised (level, rate, channels); });
    for (const std::size_t size : { 256u, 512u, 8192u })
        line ("fft " + std::to_string (size), [&] (int level)
              { return transformed (level, size); });
    // The smoother is given no kernel level, so both runs here take the same path and can only
    // show that it repeats itself.
    line ("gain smoother", [] (int)
          { return smoothed(); });
    // Part of the compared text: expected lines from a CPU with AVX2 differ here from a run on one
    // without.
    out << (avx2 ? "kernel sets: portable and AVX2 both run\n" : "kernel sets: this CPU has no AVX2, the portable set alone ran\n");

    const std::string text = out.str();
    std::fputs (text.c_str(), stdout);
    // Disagreeing sets fail the run before any comparison with the expected file.
    if (! setsAgree)
        return 1;

    if (argc == 3 && std::strcmp (argv[1], "--expect") == 0)
    {
        std::ifstream file (argv[2]);
        std::stringstream expected;
        expected << file.rdbuf();
        std::istringstream a (expected.str()), b (text);
        std::string ea, eb;
        int differences = 0;
        while (true)
        {
            // Both streams are read on every pass, so they stay in step and the longer one's extra
            // lines each count as a difference.
            const bool moreA = (bool) std::getline (a, ea), moreB = (bool) std::getline (b, eb);
            if (! moreA && ! moreB)
                break;
            if (ea != eb || moreA != moreB)
            {
                std::printf ("differs:\n  expected  %s\n  this run  %s\n", moreA ? ea.c_str() : "(nothing)", moreB ? eb.c_str() : "(nothing)");
                ++differences;
            }
            ea.clear();
            eb.clear();
        }
        // Checked after the loop, so with an unreadable or empty file each line of this run has
        // already been printed as differing.
        if (! file || expected.str().empty())
        {
            std::printf ("no expected lines in %s\n", argv[2]);
            return 1;
        }
        std::printf ("%s\n", differences == 0 ? "every line as expected" : "the output differs from the expected lines");
        return differences == 0 ? 0 : 1;
    }
    return 0;
}
