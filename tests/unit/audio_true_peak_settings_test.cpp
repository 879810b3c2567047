// With True Peak on, the ceiling holds at every setting, on bright band-limited material, as a 16x
// interpolation of our own and ffmpeg's EBU R128 meter read the output. Fast attacks and releases are
// where a gain computed at 4x but applied at the host rate can make new inter-sample peaks.
#include "engine/Parameters.h"
#include "support/AudioHelpers.h"
#include "support/ProcessorHelpers.h"
#include "support/Signals.h"
#include "support/TruePeak.h"

#include <gtest/gtest.h>

#include <functional>

using namespace testing_support;

namespace
{
constexpr float ceilingDbValue = -0.1f;
constexpr double allowedOverDb = 0.1;

struct Setting
{
    int mode;
    float gain, attack, release, lookahead;
};

using Material = std::function<juce::AudioBuffer<float> (double rate, int n)>;

juce::AudioBuffer<float> stereo (const std::vector<float>& left, const std::vector<float>& right)
{
    juce::AudioBuffer<float> buffer (2, (int) left.size());
    buffer.copyFrom (0, 0, left.data(), (int) left.size());
    buffer.copyFrom (1, 0, right.data(), (int) right.size());
    return buffer;
}

const std::pair<const char*, Material> materials[] = {
    { "hot mix", [] (double rate, int n)
      { return stereo (zsig::hotMix (rate, (size_t) n, 1.0f, 1), zsig::hotMix (rate, (size_t) n, 1.0f, 2)); } },
    { "hats", [] (double rate, int n)
      { return stereo (zsig::hats (rate, (size_t) n, 1), zsig::hats (rate, (size_t) n, 2)); } },
    { "sweep", [] (double rate, int n)
      { auto s = zsig::sweep (rate, (size_t) n); return stereo (s, s); } },
    { "square lead", [] (double rate, int n)
      {
          auto left = zsig::squareLead (rate, (size_t) n), right = left;
          for (auto& v : right)
              v *= 0.8f;
          return stereo (left, right);
      } },
};

// Every corner of attack, release, lookahead and gain in every mode, then the worst settings found
// while the fault was open (Punch and Warm with the shortest ramps, and the setting it was found at).
std::vector<Setting> settings()
{
    std::vector<Setting> rows;
    for (int mode = 0; mode < 5; ++mode)
        for (float attack : { 1.0f, 100.0f })
            for (float release : { 1.0f, 100.0f })
                for (float lookahead : { 2.0f, 20.0f })
                    for (float gain : { 6.0f, 24.0f })
                        rows.push_back ({ mode, gain, attack, release, lookahead });
    rows.push_back ({ 3, 6.0f, 1.0f, 1.0f, 2.0f });
    rows.push_back ({ 3, 12.0f, 5.0f, 5.0f, 2.0f });
    rows.push_back ({ 2, 24.0f, 5.0f, 5.0f, 20.0f });
    rows.push_back ({ 2, 24.0f, 1.0f, 100.0f, 2.0f });
    rows.push_back ({ 3, 24.0f, 100.0f, 1.0f, 20.0f });
    rows.push_back ({ 4, 24.0f, 5.0f, 5.0f, 5.0f });
    return rows;
}

void apply (NVZarvelAudioProcessor& processor, const Setting& s)
{
    setParameter (processor, modeID, (float) s.mode);
    setParameter (processor, gainID, s.gain);
    setParameter (processor, attackID, s.attack);
    setParameter (processor, releaseID, s.release);
    setParameter (processor, lookaheadID, s.lookahead);
}

// Fades of 5 ms keep the material band-limited where it starts and stops.
void fade (juce::AudioBuffer<float>& audio, double rate)
{
    const int n = audio.getNumSamples(), f = (int) (0.005 * rate);
    for (int i = 0; i < f; ++i)
    {
        const float w = 0.5f - 0.5f * std::cos (juce::MathConstants<float>::pi * (float) i / (float) f);
        for (int c = 0; c < 2; ++c)
        {
            audio.setSample (c, i, audio.getSample (c, i) * w);
            audio.setSample (c, n - 1 - i, audio.getSample (c, n - 1 - i) * w);
        }
    }
}

// One processor plays every setting in turn, each on the material followed by silence long enough for
// the latency and the release; the settings change at the start of a segment, after that silence.
void checkEverySetting (double rate)
{
    const TruePeak16x meter;
    const int n = (int) (0.6 * rate), block = 512;
    const int segment = (n + (int) (0.15 * rate) + block - 1) / block * block;
    const auto rows = settings();

    for (const auto& [name, make] : materials)
    {
        SCOPED_TRACE (juce::String (rate) + " Hz, " + name);
        auto material = make (rate, n);
        fade (material, rate);

        juce::AudioBuffer<float> program (2, (int) rows.size() * segment);
        program.clear();
        for (size_t r = 0; r < rows.size(); ++r)
            for (int c = 0; c < 2; ++c)
                program.copyFrom (c, (int) r * segment, material, c, 0, n);

        NVZarvelAudioProcessor processor;
        setParameter (processor, ceilingID, ceilingDbValue);
        apply (processor, rows[0]);
        prepareStereo (processor, rate, block);
        const auto output = render (processor, program, block, false, [&] (int start)
                                    {
                                            if (start % segment == 0 && start > 0)
                                                apply (processor, rows[(size_t) (start / segment)]); });

        double worst = -100.0;
        for (size_t r = 0; r < rows.size(); ++r)
        {
            const auto& s = rows[r];
            juce::AudioBuffer<float> part (2, segment);
            for (int c = 0; c < 2; ++c)
                part.copyFrom (c, 0, output, c, (int) r * segment, segment);
            const double over = meter.peakDb (part) - ceilingDbValue;
            EXPECT_LE (over, allowedOverDb) << kModeNames[s.mode] << ", gain " << s.gain << ", attack " << s.attack
                                            << " %, release " << s.release << " %, lookahead " << s.lookahead << " ms";
            EXPECT_GT (over, -3.0) << "the output should sit near the ceiling";
            worst = std::max (worst, over);
        }

        const double byFfmpeg = ffmpegTruePeakDb (output, rate) - ceilingDbValue;
        EXPECT_LE (byFfmpeg, allowedOverDb);
        std::cout << rate << " Hz, " << name << ": worst over the ceiling " << juce::String (worst, 3) << " dB (16x), "
                  << juce::String (byFfmpeg, 3) << " dB (ffmpeg)\n";
    }
}
} // namespace

TEST (TruePeakSettings, CeilingHeldAtEverySettingAt44100) { checkEverySetting (44100.0); }
TEST (TruePeakSettings, CeilingHeldAtEverySettingAt48000) { checkEverySetting (48000.0); }
TEST (TruePeakSettings, CeilingHeldAtEverySettingAt96000) { checkEverySetting (96000.0); }

// What the floors and the smoother must leave to the user: the release still sets how long the gain takes
// to come back, and the five modes still shape the same music differently.
TEST (TruePeakSettings, ReleaseStillSetsTheRecoveryAndTheModesStillDiffer)
{
    const double rate = 48000.0;
    const int burst = 4800, n = 4 * burst;
    // A loud burst, then a steady quiet level: with Air off the gain is the output over the input.
    juce::AudioBuffer<float> input (2, n);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < n; ++i)
            input.setSample (c, i, (i / 24) % 2 ? 1.0f : -1.0f);
    input.applyGain (burst, n - burst, 0.1f);
    input.applyGain (0, burst, 4.0f);

    auto recovery = [&] (int mode, float release)
    {
        NVZarvelAudioProcessor processor;
        setParameter (processor, airID, 0.0f);
        setParameter (processor, modeID, (float) mode);
        setParameter (processor, releaseID, release);
        prepareStereo (processor, rate, 512);
        const int latency = processor.getLatencySamples();
        const auto output = render (processor, input, 512);
        int last = 0;
        for (int i = burst + latency; i < n; ++i)
            if (std::abs (output.getSample (0, i)) < 0.1f * 0.999f)
                last = i - (burst + latency);
        return last;
    };

    for (int mode = 0; mode < 5; ++mode)
    {
        SCOPED_TRACE (kModeNames[mode]);
        const int fast = recovery (mode, 10.0f), slow = recovery (mode, 100.0f);
        EXPECT_GT (slow, 3 * fast);
        EXPECT_NEAR (slow, 0.010 * rate, 0.2 * 0.010 * rate) << "release 100 % of 5 ms is 10 ms";
    }

    const auto music = [&]
    {
        juce::AudioBuffer<float> b (2, (int) rate);
        for (int c = 0; c < 2; ++c)
        {
            const auto mix = zsig::hotMix (rate, (size_t) rate, 4.0f, (std::uint64_t) (c + 1));
            b.copyFrom (c, 0, mix.data(), (int) rate);
        }
        return b;
    }();
    std::vector<juce::AudioBuffer<float>> outputs;
    for (int mode = 0; mode < 5; ++mode)
    {
        NVZarvelAudioProcessor processor;
        setParameter (processor, modeID, (float) mode);
        prepareStereo (processor, rate, 512);
        outputs.push_back (render (processor, music, 512));
    }
    for (int i = 0; i < 5; ++i)
        for (int j = i + 1; j < 5; ++j)
        {
            double largest = 0.0;
            for (int k = 0; k < music.getNumSamples(); ++k)
                largest = std::max (largest, (double) std::abs (outputs[(size_t) i].getSample (0, k) - outputs[(size_t) j].getSample (0, k)));
            EXPECT_GT (largest, 0.02) << kModeNames[i] << " and " << kModeNames[j];
        }
}
