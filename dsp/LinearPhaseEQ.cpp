#include "dsp/LinearPhaseEQ.h"
#include "dsp/Math.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "dsp/Simd.h"

namespace zdsp
{
namespace
{
    // A response must come out bit for bit the same from the equaliser's thread and from the audio thread,
    // whose floating-point mode the host sets: designs run with denormals flushed and rounding to nearest.
    struct DesignFloatMode
    {
#if ZDSP_X86
        DesignFloatMode()
            : saved (_mm_getcsr())
        {
            _mm_setcsr ((saved & ~0x6000u) | 0x8040u);
        }
        ~DesignFloatMode() { _mm_setcsr (saved); }
        unsigned saved;
#endif
    };

    void defaultSetter (PrototypeEQ& proto, const EQBand& b)
    {
        auto& band = proto.getBand (0);
        band.setCutoffFrequency (b.frequency);
        band.setQValue (b.q);
        band.setGain (b.gainDb > -100.0f ? (float) math::pow (10.0, (double) (b.gainDb * 0.05f)) : 0.0f);
        band.setFilterType (b.filterType);
        band.setOnOff (b.on);
    }
} // namespace

// The comparison is exact, so even the smallest change of a field makes setBand ask for a new
// design.
bool operator== (const EQBand& a, const EQBand& b)
{
    return a.frequency == b.frequency && a.q == b.q && a.gainDb == b.gainDb && a.filterType == b.filterType && a.on == b.on;
}

double PrototypeEQ::Band::magnitude (double f, double fs) const
{
    if (! on || ! (fs > 0.0))
        return 1.0;
    // Bilinear bell: H(s) = (s^2 + s A / Q + 1) / (s^2 + s / (A Q) + 1), A = sqrt (gain), s
    // normalised to the pre-warped cut-off.
    const double fc = std::clamp ((double) cutoff, 1.0, 0.499 * fs);
    const double qq = std::max (1.0e-3, (double) q);
    const double a = std::sqrt (std::max (1.0e-12, (double) gain));
    const double w = math::tan (math::kPi * std::min (f, 0.4999 * fs) / fs) / math::tan (math::kPi * fc / fs);
    const double re = 1.0 - w * w;
    const double num = re * re + (w * a / qq) * (w * a / qq);
    const double den = re * re + (w / (a * qq)) * (w / (a * qq));
    return std::sqrt (num / den);
}

PrototypeEQ::Band& PrototypeEQ::getBand (int) { return band; }
const PrototypeEQ::Band& PrototypeEQ::getBand (int) const { return band; }

void LinearPhaseEQ::copySpectra (const Response& from, Response& to) const
{
    std::copy (from.spectra.begin(), from.spectra.end(), to.spectra.begin());
}

std::size_t LinearPhaseEQ::impulseLengthFor (double sampleRate)
{
    // Doubles the length for each halving needed to bring the rate down to 48100 or less, which
    // keeps the filter's duration similar: 44100 and 48000 give 512, 96000 gives 1024, 192000
    // gives 2048.
    std::size_t n = 512;
    for (double r = sampleRate; r > 48100.0 && n < (1u << 20); r *= 0.5)
        n *= 2;
    return n;
}

LinearPhaseEQ::LinearPhaseEQ() { startThread(); }

LinearPhaseEQ::~LinearPhaseEQ() { stopThread(); }

void LinearPhaseEQ::set_kernel_level (int level)
{
    convolutionFft.set_kernel_level (level);
    designFft.set_kernel_level (level);
}

void LinearPhaseEQ::setPrototypeSetter (PrototypeSetter s) { setter = std::move (s); }

void LinearPhaseEQ::startThread()
{
    {
        std::lock_guard<std::mutex> lock (threadMutex);
        stopRequested = false;
    }
    worker = std::thread ([this]
                          { threadLoop(); });
}

void LinearPhaseEQ::stopThread()
{
    {
        // Changing the flag under the mutex means the worker cannot miss the wake-up between
        // testing it and going to sleep.
        std::lock_guard<std::mutex> lock (threadMutex);
        stopRequested = true;
    }
    wake.notify_all();
    if (worker.joinable())
        worker.join();
}

void LinearPhaseEQ::threadLoop()
{
    std::unique_lock<std::mutex> lock (threadMutex);
    while (! stopRequested)
    {
        wake.wait_for (lock, std::chrono::milliseconds (10), [this]
                       { return stopRequested; });
        if (stopRequested || ! prepared.load() || mailbox.load (std::memory_order_acquire) != RebuildState::needed)
            continue;

        const EQBand b = threadBand; // written by the audio thread only while the mailbox is idle
        const std::uint32_t id = threadBandId;
        lock.unlock();
        design (b, threadResponse, threadScratch);
        {
            std::lock_guard<std::mutex> transfer (transferLock);
            staging.impulse = threadResponse.impulse; // same sizes: copies without allocating
            copySpectra (threadResponse, staging);
            staging.flat = threadResponse.flat;
            stagingId = id;
            mailbox.store (RebuildState::ready, std::memory_order_release);
        }
        lock.lock();
    }
}

void LinearPhaseEQ::prepare (const ProcessSpec& spec, const EQBand& initialBand)
{
    stopThread();
    prepared.store (false);

    sampleRate = spec.sampleRate > 0.0 ? spec.sampleRate : 48000.0;
    irLength = impulseLengthFor (sampleRate);
    partition = irLength / 4;
    numPartitions = irLength / partition - 2;
    const std::size_t fftSize = 2 * partition, designSize = 4 * irLength;

    convolutionFft.prepare (fftSize);
    designFft.prepare (designSize);

    const std::size_t spectraSize = numPartitions * 2 * fftSize;
    for (Response* r : { &active, &pending, &staging, &threadResponse })
    {
        r->impulse.assign (irLength, 0.0f);
        r->spectra.assign (spectraSize, 0.0f);
    }
    for (Scratch* s : { &threadScratch, &audioScratch })
    {
        s->re.assign (designSize, 0.0f);
        s->im.assign (designSize, 0.0f);
    }
    sumRe.assign (fftSize, 0.0f);
    sumIm.assign (fftSize, 0.0f);

    channels.resize ((std::size_t) std::max (0, spec.numChannels));
    for (auto& c : channels)
    {
        c.history.assign (irLength, 0.0f);
        c.inputFdl.assign ((&c - channels.data()) % 2 == 0 ? spectraSize : 0, 0.0f);
        c.output.assign (partition, 0.0f);
    }
    position = inPartition = fdlIndex = 0;
    pendingValid = false;
    switchAt = kNoSwitch;
    requestId = publishedId = threadBandId = stagingId = 0;

    band = threadBand = initialBand;
    design (band, active, audioScratch);
    mailbox.store (RebuildState::idle);
    prepared.store (true);
    startThread();
}

bool LinearPhaseEQ::setBand (const EQBand& b)
{
    if (b == band)
        return true;
    if (switchAt != kNoSwitch)
        return false;
    band = b;
    ++requestId;
    switchAt = (position / partition + kHandOverPartitions) * partition;
    publishRequest();
    return true;
}

LinearPhaseEQ::RebuildState LinearPhaseEQ::getRebuildState() const
{
    if (switchAt == kNoSwitch)
        return RebuildState::idle;
    if (pendingValid || (mailbox.load (std::memory_order_acquire) == RebuildState::ready && stagingId == requestId))
        return RebuildState::ready;
    return RebuildState::needed;
}

// Hands the band waiting for its switch to the thread, once the thread is free.
void LinearPhaseEQ::publishRequest()
{
    if (switchAt == kNoSwitch || pendingValid || publishedId == requestId || mailbox.load (std::memory_order_acquire) != RebuildState::idle)
        return;
    threadBand = band;
    threadBandId = publishedId = requestId;
    mailbox.store (RebuildState::needed, std::memory_order_release);
}

// Takes the thread's response over when it is the one the waiting change needs, without ever waiting for
// the lock; a response for an earlier change (already switched in without it) is dropped.
void LinearPhaseEQ::collectRebuild()
{
    if (mailbox.load (std::memory_order_acquire) == RebuildState::ready)
    {
        if (switchAt == kNoSwitch || pendingValid || stagingId != requestId)
            mailbox.store (RebuildState::idle, std::memory_order_release);
        else if (transferLock.try_lock())
        {
            std::copy (staging.impulse.begin(), staging.impulse.end(), pending.impulse.begin());
            copySpectra (staging, pending);
            pending.flat = staging.flat;
            pendingValid = true;
            mailbox.store (RebuildState::idle, std::memory_order_release);
            transferLock.unlock();
        }
    }
    publishRequest();
}

void LinearPhaseEQ::design (const EQBand& b, Response& out, Scratch& scratch)
{
    const DesignFloatMode floatMode;
    PrototypeEQ proto;
    if (setter)
        setter (proto, b);
    else
        defaultSetter (proto, b);
    const auto& pb = proto.getBand (0);

    const std::size_t n = irLength, half = n / 2, p = partition;
    std::fill (out.impulse.begin(), out.impulse.end(), 0.0f);
    out.flat = ! pb.isOn();
    if (out.flat)
    {
        out.impulse[half] = 1.0f;
        std::fill (out.spectra.begin(), out.spectra.end(), 0.0f);
        return;
    }

    // Zero-phase impulse of the magnitude, sampled on a grid four times finer than N: a real, even
    // spectrum, placed where the transform keeps its bins.
    const std::size_t g = 4 * n;
    float* const re = scratch.re.data();
    float* const im = scratch.im.data();
    std::fill (im, im + g, 0.0f);
    for (std::size_t k = 0; k <= g / 2; ++k)
    {
        const float m = (float) pb.magnitude ((double) k * sampleRate / (double) g, sampleRate);
        re[designFft.binPosition (k)] = m;
        re[designFft.binPosition ((g - k) % g)] = m;
    }
    designFft.inverse (re, im);

    // Centre it on N / 2 and taper it to zero before the outer quarters.
    const std::size_t reach = half - p - 1;
    for (std::size_t i = 0; i <= reach; ++i)
    {
        const double w = 0.5 + 0.5 * math::cos (math::kPi * (double) i / (double) (reach + 1));
        const float v = (float) ((double) re[i] / (double) g * w);
        out.impulse[half + i] = v;
        out.impulse[half - i] = v;
    }

    // Partition j covers taps [P + jP, P + jP + P), scaled for the unnormalised inverse FFT.
    const float scale = 1.0f / (float) (2 * p);
    for (std::size_t j = 0; j < numPartitions; ++j)
    {
        float* const slotRe = out.spectra.data() + j * 4 * p;
        float* const slotIm = slotRe + 2 * p;
        std::fill (slotRe, slotRe + 4 * p, 0.0f);
        for (std::size_t i = 0; i < p; ++i)
            slotRe[i] = out.impulse[p + j * p + i] * scale;
        convolutionFft.forward (slotRe, slotIm);
    }
}

void LinearPhaseEQ::boundary()
{
    bool refill = false;
    if (position == switchAt)
    {
        // The thread was late (or the lock busy): the response is designed here, the same bits.
        if (! pendingValid)
            design (band, pending, audioScratch);
        switchAt = kNoSwitch;
        refill = active.flat && ! pending.flat;
        std::swap (active.impulse, pending.impulse);
        std::swap (active.spectra, pending.spectra);
        active.flat = pending.flat;
        pendingValid = false;
    }
    if (active.flat)
        return; // a plain delay: no spectra needed

    const std::size_t p = partition, bins = 2 * p, m = irLength - 1;
    for (std::size_t c0 = 0; c0 < channels.size(); c0 += 2)
    {
        Channel& first = channels[c0];
        Channel* const second = c0 + 1 < channels.size() ? &channels[c0 + 1] : nullptr;

        // Overlap-save input for partition ages 0 .. J - 1, one channel as the real part and the next as
        // the imaginary part (the response is real, so their results come back apart); after a delay-only
        // stretch all of them are recomputed from the history, otherwise only the newest.
        for (std::size_t age = refill ? numPartitions : 1; age-- > 0;)
        {
            const std::size_t slot = (fdlIndex + numPartitions - age) % numPartitions;
            float* const xr = first.inputFdl.data() + slot * 2 * bins;
            float* const xi = xr + bins;
            const std::size_t start = position - age * p - 2 * p;
            for (std::size_t i = 0; i < bins;)
            {
                const std::size_t q = (start + i) & m, run = std::min (bins - i, m + 1 - q);
                std::copy (first.history.data() + q, first.history.data() + q + run, xr + i);
                if (second != nullptr)
                    std::copy (second->history.data() + q, second->history.data() + q + run, xi + i);
                else
                    std::fill (xi + i, xi + i + run, 0.0f);
                i += run;
            }
            convolutionFft.forward (xr, xi);
        }

        // The sum over partitions (always two: each is a quarter of N) of input spectrum times response
        // spectrum, bin by bin.
        const float* xs[64];
        const float* hs[64];
        const std::size_t parts = std::min<std::size_t> (numPartitions, 64);
        for (std::size_t j = 0; j < parts; ++j)
        {
            xs[j] = first.inputFdl.data() + ((fdlIndex + numPartitions - j) % numPartitions) * 2 * bins;
            hs[j] = active.spectra.data() + j * 2 * bins;
        }
        convolutionFft.productSum (xs, hs, parts, sumRe.data(), sumIm.data());
        convolutionFft.inverse (sumRe.data(), sumIm.data());
        std::copy (sumRe.begin() + (long) p, sumRe.end(), first.output.begin());
        if (second != nullptr)
            std::copy (sumIm.begin() + (long) p, sumIm.end(), second->output.begin());
    }
    fdlIndex = (fdlIndex + 1) % numPartitions;
}

void LinearPhaseEQ::processBlock (float* const* io, int numChannels, int numSamples)
{
    if (numSamples <= 0 || channels.empty() || io == nullptr)
        return;

    collectRebuild();

    // Channels beyond the prepared count are left as they are.
    const std::size_t nc = std::min (channels.size(), (std::size_t) std::max (0, numChannels));
    const std::size_t p = partition, m = irLength - 1, half = irLength / 2;
    std::size_t done = 0;
    while (done < (std::size_t) numSamples)
    {
        const std::size_t seg = std::min ((std::size_t) numSamples - done, p - inPartition);
        for (std::size_t c = 0; c < nc; ++c)
        {
            float* x = io[c] + done;
            float* hist = channels[c].history.data();
            if (active.flat)
            {
                for (std::size_t i = 0; i < seg; ++i)
                {
                    hist[(position + i) & m] = x[i];
                    x[i] = hist[(position + i - half) & m];
                }
            }
            else
            {
                const float* y = channels[c].output.data() + inPartition;
                for (std::size_t i = 0; i < seg; ++i)
                {
                    hist[(position + i) & m] = x[i];
                    x[i] = y[i];
                }
            }
        }
        position += seg;
        inPartition += seg;
        done += seg;
        if (inPartition == p)
        {
            inPartition = 0;
            boundary();
        }
    }
}
} // namespace zdsp
