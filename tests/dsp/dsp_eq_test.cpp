#include "dsp/LinearPhaseEQ.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <complex>
#include <cstring>
#include <future>
#include <thread>

namespace
{
using zdsp::EQBand;
using zdsp::LinearPhaseEQ;

const EQBand kAirOff { 12000.0f, 0.707f, 0.0f, 0, false };
const EQBand kAirOn { 12000.0f, 0.707f, 1.2f, 0, true };

void processAll (LinearPhaseEQ& eq, std::vector<float>& left, std::vector<float>& right, std::size_t block)
{
    for (std::size_t i = 0; i < left.size(); i += block)
    {
        float* ch[2] = { left.data() + i, right.data() + i };
        eq.processBlock (ch, 2, (int) std::min (block, left.size() - i));
    }
}

// Rebuilds happen on the equaliser's own thread; wait (bounded) until it reports one ready.
bool waitForReady (const LinearPhaseEQ& eq)
{
    for (int i = 0; i < 500; ++i)
    {
        if (eq.getRebuildState() == LinearPhaseEQ::RebuildState::ready)
            return true;
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    return false;
}

// Feeds silence until the audio thread has taken the rebuilt response over and switched to it.
void takeOver (LinearPhaseEQ& eq)
{
    ASSERT_TRUE (waitForReady (eq));
    std::vector<float> l ((std::size_t) eq.getHandOverSamples(), 0.0f), r = l;
    processAll (eq, l, r, l.size());
    ASSERT_EQ (eq.getRebuildState(), LinearPhaseEQ::RebuildState::idle);
}

double responseDb (const std::vector<float>& h, double f, double fs)
{
    std::complex<double> s = 0.0;
    for (std::size_t n = 0; n < h.size(); ++n)
        s += (double) h[n] * std::polar (1.0, -2.0 * zsig::kPi * f * (double) n / fs);
    return 20.0 * std::log10 (std::abs (s));
}

} // namespace

TEST (DspAirEQ, LatencyIsHalfTheImpulseAtEveryRateOnOrOff)
{
    const std::pair<double, int> table[] = { { 44100.0, 512 }, { 48000.0, 512 }, { 48100.0, 512 }, { 48101.0, 1024 }, { 96000.0, 1024 }, { 96200.0, 1024 }, { 96201.0, 2048 }, { 192000.0, 2048 } };
    for (auto [rate, taps] : table)
        for (const EQBand& band : { kAirOff, kAirOn })
        {
            SCOPED_TRACE (testing::Message() << "rate " << rate << " on " << band.on);
            LinearPhaseEQ eq;
            eq.prepare ({ rate, 512, 2 }, band);
            EXPECT_EQ (eq.getImpulseLength(), taps);
            EXPECT_EQ (eq.getLatencySamples(), taps / 2);

            // An impulse comes out as the response, symmetric about N / 2.
            std::vector<float> l ((std::size_t) (2 * taps), 0.0f), r = l;
            l[0] = 1.0f;
            processAll (eq, l, r, 333);
            const std::size_t c = (std::size_t) taps / 2;
            std::size_t peak = 0;
            for (std::size_t i = 0; i < l.size(); ++i)
                if (std::fabs (l[i]) > std::fabs (l[peak]))
                    peak = i;
            EXPECT_EQ (peak, c);
            for (std::size_t k = 1; k < c; ++k)
                ASSERT_NEAR (l[c + k], l[c - k], 1e-6f) << "tap " << k;
        }
}

TEST (DspAirEQ, BandOffIsAnExactDelay)
{
    for (double rate : { 44100.0, 96000.0, 192000.0 })
    {
        LinearPhaseEQ eq;
        eq.prepare ({ rate, 512, 2 }, kAirOff);
        const auto in = zsig::noise (10000, 3);
        auto l = in, r = in;
        processAll (eq, l, r, 77);
        const std::size_t d = (std::size_t) eq.getLatencySamples();
        for (std::size_t i = 0; i < in.size(); ++i)
            ASSERT_EQ (l[i], i < d ? 0.0f : in[i - d]) << "rate " << rate << " sample " << i;
    }
}

// The Air band measured from the rebuilt impulse response: +1.2 dB at 12 kHz, flat below 2 kHz; and the
// convolution applies exactly that response.
TEST (DspAirEQ, RebuiltAirResponseAndItsConvolution)
{
    for (double rate : { 44100.0, 48000.0 })
    {
        SCOPED_TRACE (testing::Message() << "rate " << rate);
        LinearPhaseEQ eq;
        eq.prepare ({ rate, 256, 2 }, kAirOff);
        ASSERT_TRUE (eq.setBand (kAirOn));
        takeOver (eq);

        const auto h = eq.getImpulseResponse();
        EXPECT_NEAR (responseDb (h, 12000.0, rate), 1.2, 0.05);
        for (double f = 0.0; f <= 2000.0; f += 25.0)
            ASSERT_NEAR (responseDb (h, f, rate), 0.0, 0.05) << f << " Hz";

        std::vector<float> l (2048, 0.0f), r = l;
        l[0] = 1.0f;
        processAll (eq, l, r, 100);
        for (std::size_t i = 0; i < h.size(); ++i)
            ASSERT_NEAR (l[i], h[i], 1e-6f) << "tap " << i;
        for (std::size_t i = h.size(); i < l.size(); ++i)
            ASSERT_NEAR (l[i], 0.0f, 1e-6f);
    }
}

TEST (DspAirEQ, OutputDoesNotDependOnBlockSize)
{
    const auto in = zsig::noise (9000, 8);
    std::vector<float> reference;
    for (std::size_t block : { 4096u, 1u, 7u, 64u, 512u, 1000u })
    {
        LinearPhaseEQ eq;
        eq.prepare ({ 48000.0, 4096, 2 }, kAirOn);
        auto l = in, r = in;
        processAll (eq, l, r, block);
        if (reference.empty())
            reference = l;
        for (std::size_t i = 0; i < l.size(); ++i)
            ASSERT_NEAR (l[i], reference[i], 1e-6f) << "block " << block << " sample " << i;
    }
}

// Channels share transforms in pairs: each must still get its own signal convolved with the response,
// nothing of its neighbour's, whatever the channel count.
TEST (DspAirEQ, EveryChannelIsConvolvedOnItsOwn)
{
    for (int numChannels : { 1, 2, 3, 5 })
    {
        SCOPED_TRACE (testing::Message() << numChannels << " channels");
        LinearPhaseEQ eq;
        eq.prepare ({ 48000.0, 512, numChannels }, kAirOn);
        const auto& h = eq.getImpulseResponse();

        std::vector<std::vector<float>> in;
        for (int c = 0; c < numChannels; ++c)
            in.push_back (c == 1 ? std::vector<float> (3000, 0.0f) : zsig::noise (3000, 20 + (std::uint64_t) c));
        auto out = in;
        std::vector<float*> ptrs;
        for (auto& v : out)
            ptrs.push_back (v.data());
        for (std::size_t i = 0; i < 3000; i += 300)
        {
            std::vector<float*> at;
            for (auto* p : ptrs)
                at.push_back (p + i);
            eq.processBlock (at.data(), numChannels, 300);
        }

        for (int c = 0; c < numChannels; ++c)
            for (std::size_t t = 0; t < 3000; t += 7)
            {
                double expected = 0.0;
                for (std::size_t k = 0; k < h.size() && k <= t; ++k)
                    expected += (double) h[k] * in[(std::size_t) c][t - k];
                ASSERT_NEAR (out[(std::size_t) c][t], expected, 2e-5) << "channel " << c << " sample " << t;
            }
    }
}

TEST (DspAirEQ, BandOfferedDuringRebuildIsRefusedThenAccepted)
{
    LinearPhaseEQ eq;
    eq.prepare ({ 48000.0, 512, 2 }, kAirOff);
    EXPECT_TRUE (eq.setBand (kAirOff)); // held already: no rebuild
    EXPECT_EQ (eq.getRebuildState(), LinearPhaseEQ::RebuildState::idle);

    EXPECT_TRUE (eq.setBand (kAirOn));
    EXPECT_NE (eq.getRebuildState(), LinearPhaseEQ::RebuildState::idle);
    EXPECT_FALSE (eq.setBand (kAirOff)); // refused while the rebuild is under way
    EXPECT_TRUE (eq.setBand (kAirOn)); // the band it holds is still fine
    EXPECT_TRUE (eq.getBand() == kAirOn);

    takeOver (eq);
    EXPECT_TRUE (eq.setBand (kAirOff));
    takeOver (eq);
    const auto h = eq.getImpulseResponse();
    for (std::size_t i = 0; i < h.size(); ++i)
        ASSERT_EQ (h[i], i == h.size() / 2 ? 1.0f : 0.0f);
}

// With the thread's response held up behind the transfer lock, the audio thread neither waits nor misses the
// switch: it designs the response itself.
TEST (DspAirEQ, AudioThreadNeverWaitsForTheTransferLock)
{
    LinearPhaseEQ eq;
    eq.prepare ({ 48000.0, 512, 2 }, kAirOff);
    ASSERT_TRUE (eq.setBand (kAirOn));
    ASSERT_TRUE (waitForReady (eq));

    std::promise<void> locked, release;
    std::thread holder ([&]
                        {
        std::lock_guard<std::mutex> lock (eq.transferLockForTesting());
        locked.set_value();
        release.get_future().wait(); });
    locked.get_future().wait();

    auto blocked = std::async (std::launch::async, [&]
                               {
        std::vector<float> l ((std::size_t) eq.getHandOverSamples(), 0.0f), r = l;
        processAll (eq, l, r, 256); });
    const bool returned = blocked.wait_for (std::chrono::seconds (5)) == std::future_status::ready;
    EXPECT_TRUE (returned) << "processBlock waited for the transfer lock";
    release.set_value();
    holder.join();
    blocked.wait();

    EXPECT_EQ (eq.getRebuildState(), LinearPhaseEQ::RebuildState::idle);
    EXPECT_NEAR (responseDb (eq.getImpulseResponse(), 12000.0, 48000.0), 1.2, 0.05);
}

// A band change offered at the same sample is heard from the same sample with the same response, whether
// the thread's rebuild arrives in time, is held up, or an earlier rebuild is still running when the next
// change comes.
TEST (DspAirEQ, BandChangesGiveTheSameBitsWhateverTheThreadTiming)
{
    const auto in = zsig::noise (24000, 11);
    const std::size_t block = 200;
    const std::pair<std::size_t, EQBand> changes[] = { { 3, kAirOn }, { 25, kAirOff }, { 40, kAirOn }, { 41, kAirOff } };

    enum class Timing
    {
        threadInTime,
        threadHeldUp,
        asItComes
    };
    std::vector<float> outputs[3];
    for (const auto timing : { Timing::threadInTime, Timing::threadHeldUp, Timing::asItComes })
    {
        LinearPhaseEQ eq;
        eq.prepare ({ 48000.0, (int) block, 2 }, kAirOff);
        std::unique_lock<std::mutex> heldUp (eq.transferLockForTesting(), std::defer_lock);
        if (timing == Timing::threadHeldUp)
            heldUp.lock();

        auto l = in, r = in;
        std::vector<EQBand> waiting;
        for (std::size_t k = 0; k * block < in.size(); ++k)
        {
            for (const auto& [at, band] : changes)
                if (at == k)
                    waiting.push_back (band);
            // Offered every block until taken, as the processor does.
            if (! waiting.empty() && eq.setBand (waiting.front()))
            {
                waiting.erase (waiting.begin());
                if (timing == Timing::threadInTime)
                {
                    ASSERT_TRUE (waitForReady (eq));
                }
            }
            float* ch[2] = { l.data() + k * block, r.data() + k * block };
            eq.processBlock (ch, 2, (int) std::min (block, in.size() - k * block));
        }
        EXPECT_TRUE (waiting.empty());
        outputs[(int) timing] = l;
    }
    EXPECT_EQ (outputs[0], outputs[1]);
    EXPECT_EQ (outputs[0], outputs[2]);
    EXPECT_NE (outputs[0], in); // the changes were heard
}

// Destruction with a rebuild pending, and re-preparation at other rates, stop and restart the background
// thread cleanly; a custom prototype setter is honoured.
TEST (DspAirEQ, ReprepareAndDestructionStopTheThreadCleanly)
{
    for (int i = 0; i < 20; ++i)
    {
        LinearPhaseEQ eq;
        eq.prepare ({ 44100.0, 512, 2 }, kAirOff);
        eq.setBand (kAirOn);
        if (i % 2)
            std::this_thread::sleep_for (std::chrono::milliseconds (12));
    }

    LinearPhaseEQ eq;
    int calls = 0;
    eq.setPrototypeSetter ([&calls] (zdsp::PrototypeEQ& proto, const EQBand& b)
                           {
        ++calls;
        auto& band = proto.getBand (0);
        band.setCutoffFrequency (b.frequency);
        band.setQValue (b.q);
        band.setGain (std::pow (10.0f, b.gainDb * 0.05f));
        band.setFilterType (b.filterType);
        band.setOnOff (b.on); });
    for (double rate : { 48000.0, 96000.0, 192000.0, 44100.0 })
    {
        eq.prepare ({ rate, 512, 1 }, kAirOn);
        EXPECT_EQ (eq.getRebuildState(), LinearPhaseEQ::RebuildState::idle);
        EXPECT_EQ (eq.getImpulseLength(), (int) LinearPhaseEQ::impulseLengthFor (rate));
        EXPECT_NEAR (responseDb (eq.getImpulseResponse(), 12000.0, rate), 1.2, 0.05) << rate;
        eq.setBand (kAirOff); // left pending on purpose
    }
    EXPECT_GE (calls, 4);

    // A block with more channels than prepared leaves the extra ones alone.
    std::vector<float> a (300, 0.5f), b (300, 0.5f);
    float* ch[2] = { a.data(), b.data() };
    eq.processBlock (ch, 2, 300);
    EXPECT_EQ (b[299], 0.5f);
}
