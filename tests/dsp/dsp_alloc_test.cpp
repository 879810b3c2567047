// Replaces the global allocator to prove that the audio-thread calls of our DSP layers never allocate and
// that re-initialising them at every preparation keeps memory flat.
#include "dsp/LinearPhaseEQ.h"
#include "dsp/Limiter.h"
#include "dsp/Oversampler.h"
#include "dsp/ShortTermLoudness.h"
#include "dsp/TruePeakMeter.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <thread>

namespace
{
std::atomic<long> liveBytes { 0 };
thread_local bool counting = false; // only the calling thread: the equaliser's own thread may allocate
thread_local long countedAllocations = 0;

// Each block carries its size and where malloc put it, just below the address handed out: the same on
// every system, whatever the alignment asked for.
struct Header
{
    void* raw;
    std::size_t size;
};

void* allocate (std::size_t n, std::size_t align = 0)
{
    align = std::max (align, alignof (std::max_align_t));
    auto* raw = static_cast<char*> (std::malloc (n + sizeof (Header) + align));
    if (raw == nullptr)
        throw std::bad_alloc();
    const auto at = (reinterpret_cast<std::uintptr_t> (raw) + sizeof (Header) + align - 1) & ~(std::uintptr_t) (align - 1);
    auto* header = reinterpret_cast<Header*> (at) - 1;
    header->raw = raw;
    header->size = n;
    liveBytes += (long) n;
    if (counting)
        ++countedAllocations;
    return reinterpret_cast<void*> (at);
}

void release (void* p) noexcept
{
    if (p == nullptr)
        return;
    const auto* header = static_cast<Header*> (p) - 1;
    liveBytes -= (long) header->size;
    std::free (header->raw);
}
} // namespace

void* operator new (std::size_t n) { return allocate (n); }
void* operator new[] (std::size_t n) { return allocate (n); }
void* operator new (std::size_t n, std::align_val_t a) { return allocate (n, (std::size_t) a); }
void* operator new[] (std::size_t n, std::align_val_t a) { return allocate (n, (std::size_t) a); }
void* operator new (std::size_t n, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate (n);
    }
    catch (...)
    {
        return nullptr;
    }
}
void operator delete (void* p) noexcept { release (p); }
void operator delete[] (void* p) noexcept { release (p); }
void operator delete (void* p, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { release (p); }
// Sized deletes exist only where the compiler turns sized deallocation on (clang leaves it off).
#if defined(__cpp_sized_deallocation)
void operator delete (void* p, std::size_t) noexcept
{
    release (p);
}
void operator delete[] (void* p, std::size_t) noexcept { release (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
#endif

namespace
{
struct Counting
{
    Counting()
    {
        countedAllocations = 0;
        counting = true;
    }
    ~Counting() { counting = false; }
};

void setUp (zdsp::Limiter& lim, double rate, int mode)
{
    lim.init ((float) (4.0 * rate), 20.0f);
    lim.set_sample_rate ((std::size_t) (4.0 * rate));
    lim.set_threshold (0.98855f, true);
    lim.set_lookahead (5.0f);
    lim.set_attack (5.0f);
    lim.set_release (10.0f);
    lim.set_mode (mode);
    lim.update_settings();
}
} // namespace

// Three seconds of stereo audio through upsampler, limiter, equaliser and meters, with settings changes, a
// mode change and two Air band switches on the way (one response from the equaliser's thread, one designed
// on the calling thread while the thread's is held up): no allocation on the calling thread.
TEST (DspAlloc, AudioThreadCallsNeverAllocate)
{
    const double rate = 48000.0;
    const std::size_t block = 512;
    const auto mix = zsig::hotMix (rate, 3 * 48000, 4.0f, 2);

    zdsp::Oversampler os[2];
    zdsp::Limiter lim[2];
    for (int c = 0; c < 2; ++c)
    {
        os[c].init();
        os[c].set_sample_rate ((std::size_t) rate);
        os[c].set_mode (zdsp::Oversampler::kUpsample4x);
        os[c].update_settings();
        setUp (lim[c], rate, 1);
    }
    zdsp::LinearPhaseEQ eq;
    eq.prepare ({ rate, (int) block, 2 }, { 12000.0f, 0.707f, 1.2f, 0, true });
    zdsp::TruePeakMeter peaks[2];
    zdsp::ShortTermLoudness loudness;
    ASSERT_TRUE (loudness.prepare (rate));
    std::unique_lock<std::mutex> heldUp (eq.transferLockForTesting(), std::defer_lock);

    std::vector<float> up (4 * block), gain (4 * block), left (block), right (block);
    float* chans[2] = { left.data(), right.data() };
    long allocations = 0;
    {
        Counting scope;
        for (std::size_t pos = 0, k = 0; pos + block <= mix.size(); pos += block, ++k)
        {
            std::copy (mix.begin() + (long) pos, mix.begin() + (long) (pos + block), left.begin());
            std::copy (left.begin(), left.end(), right.begin());
            if (k == 40)
                eq.setBand ({ 12000.0f, 0.707f, 0.0f, 0, false }); // taken over a few blocks later
            if (k == 100)
            {
                heldUp.lock();
                eq.setBand ({ 12000.0f, 0.707f, 1.2f, 0, true });
            }
            if (k == 120)
                heldUp.unlock();
            if (k % 50 == 25)
                for (auto& l : lim)
                {
                    l.set_threshold (k % 100 == 25 ? 0.7f : 0.98855f, false);
                    l.set_mode (k % 100 == 25 ? 8 : 1);
                    l.set_release (k % 100 == 25 ? 3.0f : 10.0f);
                    l.update_settings();
                }
            eq.processBlock (chans, 2, (int) block);
            for (int c = 0; c < 2; ++c)
            {
                os[c].upsample (up.data(), chans[c], block);
                lim[c].process (gain.data(), up.data(), 4 * block);
                peaks[c].process (chans[c], block);
            }
            loudness.process (left.data(), right.data(), block);
            // The first switch takes the thread's response: wait (bounded) until it is there.
            for (int wait = 0; k == 41 && wait < 400 && eq.getRebuildState() != zdsp::LinearPhaseEQ::RebuildState::ready; ++wait)
                std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
        allocations = countedAllocations;
    }
    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (eq.getRebuildState(), zdsp::LinearPhaseEQ::RebuildState::idle);
}

TEST (DspAlloc, ReinitialisingKeepsMemoryFlat)
{
    zdsp::Limiter lim;
    zdsp::Oversampler os;
    lim.init (176400.0f, 20.0f);
    os.init();
    const long before = liveBytes.load();
    for (int i = 0; i < 10000; ++i)
    {
        lim.init (176400.0f, 20.0f);
        lim.set_sample_rate (176400);
        lim.update_settings();
        os.init();
    }
    EXPECT_EQ (liveBytes.load(), before);

    zdsp::LinearPhaseEQ eq;
    eq.prepare ({ 48000.0, 512, 2 }, { 12000.0f, 0.707f, 1.2f, 0, true });
    const long eqBefore = liveBytes.load();
    for (int i = 0; i < 200; ++i)
        eq.prepare ({ 48000.0, 512, 2 }, { 12000.0f, 0.707f, 1.2f, 0, true });
    EXPECT_EQ (liveBytes.load(), eqBefore);

    zdsp::ShortTermLoudness loudness;
    loudness.prepare (48000.0);
    const long meterBefore = liveBytes.load();
    for (int i = 0; i < 200; ++i)
        loudness.prepare (48000.0);
    EXPECT_EQ (liveBytes.load(), meterBefore);
}

// The layers' aligned buffers come from the aligned operator new, so the counters above see them: a
// limiter's init adds at least its rings to the live bytes, and its destruction takes them off again.
TEST (DspAlloc, AlignedBuffersAreCounted)
{
    const long before = liveBytes.load();
    {
        zdsp::Limiter lim;
        lim.init (176400.0f, 20.0f);
        EXPECT_GE (liveBytes.load() - before, (long) (2 * sizeof (float) * lim.get_max_lookahead()));
    }
    EXPECT_EQ (liveBytes.load(), before);
}
