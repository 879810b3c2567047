// Counts heap allocations made on the audio thread while parameters change from another thread.
#include "engine/Parameters.h"
#include "unit/editor_window.h"
#include "support/AudioHelpers.h"
#include "support/ProcessorHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>
#include <thread>

namespace
{
// The flag is per thread and the counter is shared: only allocations made between a thread's own
// setting and clearing of the flag are counted, so other threads may allocate freely meanwhile.
// The counter is never reset, so a reading covers every flagged stretch run so far in the process.
thread_local bool countThisThread = false;
std::atomic<long> audioThreadAllocations { 0 };

void* allocate (std::size_t size)
{
    if (countThisThread)
        audioThreadAllocations.fetch_add (1);
    // malloc may return null for a size of 0, which would look like exhausted memory here, so at
    // least one byte is requested.
    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

// The DSP layers' buffers are over-aligned: they come through these.
void* allocateAligned (std::size_t size, std::align_val_t align)
{
    if (countThisThread)
        audioThreadAllocations.fetch_add (1);
    const auto a = (std::size_t) align;
    // aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded up:
    // 100 bytes at alignment 64 become (100 + 63) / 64 * 64 = 128, and 0 bytes become 64.
    if (auto* p = std::aligned_alloc (a, (std::max<std::size_t> (size, 1) + a - 1) / a * a))
        return p;
    throw std::bad_alloc();
}
} // namespace

// These replacements apply to the whole program. Every form gets its memory from malloc or
// aligned_alloc, which is why each delete below can simply call free.
void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
// This form reports failure as null. Going through allocate() would throw out of a noexcept
// function and end the program.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return std::malloc (size == 0 ? 1 : size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return std::malloc (size == 0 ? 1 : size); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void* operator new (std::size_t size, std::align_val_t align)
{
    return allocateAligned (size, align);
}
void* operator new[] (std::size_t size, std::align_val_t align) { return allocateAligned (size, align); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
// Sized deletes exist only where the compiler turns sized deallocation on (clang leaves it off).
#if defined(__cpp_sized_deallocation)
void operator delete (void* p, std::size_t) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
#endif

using namespace testing_support;

TEST (RealTime, NoAllocationWhileProcessingOrBypassedWithChangesFromAnotherThread)
{
    NVZarvelAudioProcessor processor;
    // Preparing happens on the unflagged test thread, so whatever it allocates is not counted.
    prepareStereo (processor, 48000.0, 512);

    std::atomic<bool> running { true };
    std::thread automation ([&]
                            {
                                int step = 0;
                                while (running)
                                {
                                    // The cycle lengths 13, 7 and 5 share no factor, so the
                                    // combinations repeat only after 455 steps. Step 29 gives gain
                                    // 3, ceiling -1 and mode 4.
                                    setParameter (processor, gainID, (float) (step % 13));
                                    setParameter (processor, ceilingID, -(float) (step % 7));
                                    setParameter (processor, modeID, (float) (step % 5));
                                    // Lookahead changes on every tenth step and stays within 2 to
                                    // 20: step 10 gives 12, step 20 gives 3.
                                    if (step % 10 == 0)
                                        setParameter (processor, lookaheadID, 2.0f + (float) (step % 19));
                                    // Dividing by 15 first makes the value alternate at each
                                    // change: step 15 gives 1, step 30 gives 0.
                                    if (step % 15 == 0)
                                        setParameter (processor, truePeakID, (float) ((step / 15) % 2));
                                    if (step % 25 == 0)
                                        setParameter (processor, airID, (float) ((step / 25) % 2));
                                    ++step;
                                    std::this_thread::sleep_for (std::chrono::microseconds (200));
                                } });

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    // 5,760,000 samples / 512 = 11,250 blocks exactly.
    const int blocks = 2 * 60 * 48000 / 512; // two minutes of audio
    long allocations = 0;

    std::thread audio ([&]
                       {
                           // Set inside the thread because the flag is thread-local; setting it on
                           // the test thread would count nothing here.
                           countThisThread = true;
                           for (int b = 0; b < blocks; ++b)
                           {
                               // The signal is written anew for each block because processing
                               // overwrites the buffer. It peaks at 3.0, well over full scale.
                               for (int c = 0; c < 2; ++c)
                                   for (int i = 0; i < 512; ++i)
                                       buffer.setSample (c, i, 3.0f * std::sin (0.05f * (float) (b * 512 + i + c)));
                               if (b % 37 == 0) // what a faulty host or plug-in upstream may send
                               {
                                   buffer.setSample (0, 100, std::numeric_limits<float>::quiet_NaN());
                                   buffer.setSample (1, 200, std::numeric_limits<float>::infinity());
                                   buffer.setSample (0, 300, std::numeric_limits<float>::max());
                               }

                               // The first ten blocks of every hundred are bypassed, so both paths
                               // and the switches between them are covered. The bad samples reach
                               // both too: block 37 is processed, block 407 bypassed.
                               if (b % 100 < 10)
                                   processor.processBlockBypassed (buffer, midi);
                               else
                                   processor.processBlock (buffer, midi);
                           }
                           countThisThread = false;
                           allocations = audioThreadAllocations.load(); });
    audio.join();
    // Cleared only after the audio thread has ended, so the parameters keep changing for the whole
    // run. The join above also makes the plain variable allocations readable here.
    running = false;
    automation.join();

    EXPECT_EQ (allocations, 0);
}

TEST (RealTime, AnOpenWindowAllocatesNothingWhenTheHostAutomatesTheModeFromTheAudioThread)
{
    editor_window::SyntheticPictures pictures;
    editor_window::Window window;
    // Starts at -1 so that the check for 0 passes only if the thread has stored a reading.
    long allocations = -1;

    // What the parameter tree calls on the thread of a change, for every parameter the window listens to.
    const juce::String* ids[] = { &gainID, &ceilingID, &releaseID, &attackID, &lookaheadID, &airID, &truePeakID, &modeID };
    std::thread audio ([&]
                       {
                           countThisThread = true;
                           // With eight parameters in turn, the last call (i = 9999, 9999 % 8 = 7)
                           // is a mode change, with value 9999 % 5 = 4.
                           for (int i = 0; i < 10000; ++i)
                               EditorTestAccess::parameterChanged (*window.editor, *ids[i % 8], (float) (i % 5));
                           countThisThread = false;
                           allocations = audioThreadAllocations.load(); });
    audio.join();

    EXPECT_EQ (allocations, 0);
    // Runs on the test thread after the count was taken, so updating the label's text may
    // allocate.
    EditorTestAccess::tick (*window.editor);
    EXPECT_EQ (EditorTestAccess::modeLabel (*window.editor).getText(), kModeNames[9999 % 5]) << "the last one shows at the next tick";
}
