#pragma once

#include "dsp/Fft.h"
#include "dsp/LineAligned.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace zdsp
{
struct EQBand
{
    float frequency;
    float q;
    float gainDb;
    int filterType;
    bool on;
};

bool operator== (const EQBand& a, const EQBand& b);
inline bool operator!= (const EQBand& a, const EQBand& b) { return ! (a == b); }

/** The one-band prototype whose magnitude response the linear-phase equaliser reproduces. Band 0 is a
    state-variable bell (the bilinear-transformed peaking filter, peak gain = linear gain at the cut-off). */
class PrototypeEQ
{
public:
    class Band
    {
    public:
        void setCutoffFrequency (float hz) { cutoff = hz; }
        void setQValue (float newQ) { q = newQ; }
        void setGain (float linearGain) { gain = linearGain; }
        void setFilterType (int type) { filterType = type; } // 0: bell, the only type
        void setOnOff (bool isOn) { on = isOn; }

        float getCutoffFrequency() const { return cutoff; }
        float getQValue() const { return q; }
        float getGain() const { return gain; }
        int getFilterType() const { return filterType; }
        bool isOn() const { return on; }

        /** |H| at frequencyHz for a filter running at sampleRate; 1 while the band is off. */
        double magnitude (double frequencyHz, double sampleRate) const;

    private:
        float cutoff = 1000.0f, q = 0.707f, gain = 1.0f;
        int filterType = 0;
        bool on = false;
    };

    Band& getBand (int index);
    const Band& getBand (int index) const;

private:
    Band band;
};

/** One Air band as a linear-phase FIR: latency N / 2 at every rate, whether the band is on or off.

    N = 512, doubled while the rate (halved each time) is above 48100 Hz. The response is the
    prototype's magnitude turned into a symmetric impulse centred on N / 2. Its outer quarter on each
    side is zero by construction, which lets the convolution run in uniformly partitioned FFT blocks
    of N / 4 with no latency beyond N / 2, whatever the host's block size. With the band off the
    response is a plain delay of exactly N / 2 samples.

    A band change takes effect at a partition boundary fixed by the sample count: the first one at least
    15 partitions after the band was stored. A background thread rebuilds the response (it looks every
    10 ms) and the audio thread takes it over through a try-lock; if it is not there by the switch, the
    audio thread designs it itself. Either way the same bits come out, whatever the threads' timing.
*/
class LinearPhaseEQ
{
public:
    struct ProcessSpec
    {
        double sampleRate;
        int maximumBlockSize;
        int numChannels;
    };

    using PrototypeSetter = std::function<void (PrototypeEQ&, const EQBand&)>;
    enum class RebuildState
    {
        idle,
        needed,
        ready
    };

    static constexpr std::size_t kHandOverPartitions = 16;

    LinearPhaseEQ();
    ~LinearPhaseEQ();
    LinearPhaseEQ (const LinearPhaseEQ&) = delete;
    LinearPhaseEQ& operator= (const LinearPhaseEQ&) = delete;

    void setPrototypeSetter (PrototypeSetter);
    void prepare (const ProcessSpec&, const EQBand& initialBand);
    bool setBand (const EQBand&);
    EQBand getBand() const { return band; }
    /** Idle: no change under way, a new band is taken. Needed: a change waits for its response. Ready:
        the response is there and waits for its switch. Read it on the audio thread. */
    RebuildState getRebuildState() const;
    void processBlock (float* const* channels, int numChannels, int numSamples);
    int getLatencySamples() const { return (int) irLength / 2; }
    /** The longest time, in samples, from a band being taken to its response being heard. */
    int getHandOverSamples() const { return (int) (kHandOverPartitions * partition); }
    int getImpulseLength() const { return (int) irLength; }
    std::mutex& transferLockForTesting() { return transferLock; }

    /** The response the audio thread is using (read it on that thread). */
    const std::vector<float>& getImpulseResponse() const { return active.impulse; }
    static std::size_t impulseLengthFor (double sampleRate);

    // Tests only: the FFT's inner loops to use (0 portable, 1 AVX2 where the CPU has it); before prepare().
    void set_kernel_level (int level);

private:
    struct Response
    {
        std::vector<float> impulse;
        LineVector<float> spectra; // per partition: the 2P bins' real parts, then their imaginary parts
        bool flat = true;
    };

    struct Channel
    {
        std::vector<float> history; // the last N inputs, by absolute position & (N - 1)
        LineVector<float> inputFdl; // spectra of the last partitions' inputs, laid out as the responses'
        std::vector<float> output; // convolution output for the current partition
    };

    struct Scratch
    {
        LineVector<float> re, im;
    };

    void design (const EQBand&, Response& out, Scratch& scratch);
    void copySpectra (const Response& from, Response& to) const;
    void collectRebuild();
    void publishRequest();
    void boundary();
    void startThread();
    void stopThread();
    void threadLoop();

    PrototypeSetter setter;
    EQBand band { 12000.0f, 0.707f, 0.0f, 0, false };
    std::atomic<bool> prepared { false };

    // A band change, on the audio thread: the boundary it switches at, and which request it is.
    static constexpr std::size_t kNoSwitch = ~std::size_t (0);
    std::size_t switchAt = kNoSwitch;
    std::uint32_t requestId = 0, publishedId = 0;

    // The thread's mailbox: idle -> needed (audio thread, after writing threadBand) -> ready (thread, after
    // writing staging) -> idle (audio thread). Each side touches its fields only in its own states.
    std::atomic<RebuildState> mailbox { RebuildState::idle };
    EQBand threadBand = band;
    std::uint32_t threadBandId = 0, stagingId = 0;

    double sampleRate = 48000.0;
    std::size_t irLength = 512, partition = 128, numPartitions = 2;

    Response active, pending, staging, threadResponse;
    bool pendingValid = false;
    std::vector<Channel> channels;
    LineVector<float> sumRe, sumIm; // audio-thread scratch
    Scratch threadScratch, audioScratch; // audioScratch: prepare and the audio thread, never at once
    std::size_t position = 0, inPartition = 0, fdlIndex = 0;
    Fft convolutionFft, designFft; // transforms of 2P and of 4N points

    std::mutex transferLock;
    std::mutex threadMutex;
    std::condition_variable wake;
    bool stopRequested = false;
    std::thread worker;
};
} // namespace zdsp
