#include "dsp/LinearPhaseEQ.h"

#include <fftw3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>

#if defined(__SSE2__)
    #include <emmintrin.h>
#endif
#if defined(__SSE__)
    #include <xmmintrin.h>
#endif

namespace zdsp
{
namespace
{
    constexpr double kPi = 3.14159265358979323846;

    // FFTW's planner is not thread-safe; only plan execution is.
    std::mutex& plannerMutex()
    {
        static std::mutex m;
        return m;
    }

    inline fftwf_complex* asComplex (float* p) { return reinterpret_cast<fftwf_complex*> (p); }

    // FFTW runs its SIMD code only on aligned arrays: buffers carry 16 spare floats and are used from
    // their first 64-byte boundary on; spectra are stored at a stride that keeps every slot aligned.
    constexpr std::size_t kSpare = 16;
    inline float* aligned (std::vector<float>& v)
    {
        const auto p = reinterpret_cast<std::uintptr_t> (v.data());
        return reinterpret_cast<float*> ((p + 63) & ~std::uintptr_t (63));
    }
    inline const float* aligned (const std::vector<float>& v) { return aligned (const_cast<std::vector<float>&> (v)); }
    // Channels are transformed in pairs, one as the real and one as the imaginary part of a complex
    // FFT: every slot holds all 2P complex bins.
    inline std::size_t slotStride (std::size_t partition) { return (4 * partition + 15) & ~std::size_t (15); }

    // A response must come out bit for bit the same from the equaliser's thread and from the audio thread,
    // whose floating-point mode the host sets: designs run with denormals flushed and rounding to nearest.
    struct DesignFloatMode
    {
#if defined(__SSE__)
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
        band.setGain (b.gainDb > -100.0f ? std::pow (10.0f, b.gainDb * 0.05f) : 0.0f);
        band.setFilterType (b.filterType);
        band.setOnOff (b.on);
    }
} // namespace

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
    const double w = std::tan (kPi * std::min (f, 0.4999 * fs) / fs) / std::tan (kPi * fc / fs);
    const double re = 1.0 - w * w;
    const double num = re * re + (w * a / qq) * (w * a / qq);
    const double den = re * re + (w / (a * qq)) * (w / (a * qq));
    return std::sqrt (num / den);
}

PrototypeEQ::Band& PrototypeEQ::getBand (int) { return band; }
const PrototypeEQ::Band& PrototypeEQ::getBand (int) const { return band; }

struct LinearPhaseEQ::Fft
{
    fftwf_plan forward = nullptr, designInverse = nullptr, pairForward = nullptr, pairInverse = nullptr;

    // Plans are estimated, never measured: a measured plan is chosen by timing, and plans that differ
    // round differently, so the same input would not give the same output from one run to the next.
    // They are made once per size and kept for the life of the process, which keeps memory flat.
    static fftwf_plan planFor (int kind, std::size_t size)
    {
        struct Cache
        {
            std::map<std::pair<int, std::size_t>, fftwf_plan> plans;
            ~Cache()
            {
                for (auto& p : plans)
                    fftwf_destroy_plan (p.second);
            }
        };
        static Cache cache;
        auto& plan = cache.plans[{ kind, size }];
        if (plan == nullptr)
        {
            std::vector<float> t (size + 2 + kSpare), f (size + 2 + kSpare);
            const unsigned flags = FFTW_ESTIMATE;
            if (kind == 0)
                plan = fftwf_plan_dft_r2c_1d ((int) size, aligned (t), asComplex (aligned (f)), flags);
            else if (kind == 1)
                plan = fftwf_plan_dft_c2r_1d ((int) size, asComplex (aligned (f)), aligned (t), flags);
            else
            {
                std::vector<float> a (2 * size + kSpare), b (2 * size + kSpare);
                plan = fftwf_plan_dft_1d ((int) size, asComplex (aligned (a)), asComplex (aligned (b)), kind == 2 ? FFTW_FORWARD : FFTW_BACKWARD, flags);
            }
        }
        return plan;
    }

    Fft (std::size_t convSize, std::size_t designSize)
    {
        std::lock_guard<std::mutex> lock (plannerMutex());
        forward = planFor (0, convSize);
        designInverse = planFor (1, designSize);
        pairForward = planFor (2, convSize);
        pairInverse = planFor (3, convSize);
    }
};

void LinearPhaseEQ::copySpectra (const Response& from, Response& to) const
{
    const std::size_t n = numPartitions * slotStride (partition);
    std::copy (aligned (from.spectra), aligned (from.spectra) + n, aligned (to.spectra));
}

std::size_t LinearPhaseEQ::impulseLengthFor (double sampleRate)
{
    std::size_t n = 512;
    for (double r = sampleRate; r > 48100.0 && n < (1u << 20); r *= 0.5)
        n *= 2;
    return n;
}

LinearPhaseEQ::LinearPhaseEQ() { startThread(); }

LinearPhaseEQ::~LinearPhaseEQ()
{
    stopThread();
    delete fft;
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
        design (b, threadResponse, threadScratchA, threadScratchB);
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

    delete fft;
    fft = new Fft (fftSize, designSize);

    for (Response* r : { &active, &pending, &staging, &threadResponse })
    {
        r->impulse.assign (irLength, 0.0f);
        r->spectra.assign (numPartitions * slotStride (partition) + kSpare, 0.0f);
    }
    for (auto* s : { &threadScratchA, &threadScratchB, &audioScratchA, &audioScratchB })
        s->assign (designSize + 2 + kSpare, 0.0f);
    fftTime.assign (2 * fftSize + kSpare, 0.0f);
    fftFreq.assign (2 * fftSize + kSpare, 0.0f);

    channels.resize ((std::size_t) std::max (0, spec.numChannels));
    for (auto& c : channels)
    {
        c.history.assign (irLength, 0.0f);
        c.inputFdl.assign ((&c - channels.data()) % 2 == 0 ? numPartitions * slotStride (partition) + kSpare : 0, 0.0f);
        c.output.assign (partition, 0.0f);
    }
    position = inPartition = fdlIndex = 0;
    pendingValid = false;
    switchAt = kNoSwitch;
    requestId = publishedId = threadBandId = stagingId = 0;

    band = threadBand = initialBand;
    design (band, active, audioScratchA, audioScratchB);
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

void LinearPhaseEQ::design (const EQBand& b, Response& out, std::vector<float>& spectrum, std::vector<float>& time)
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

    // Zero-phase impulse of the magnitude, sampled on a grid four times finer than N.
    const std::size_t g = 4 * n;
    for (std::size_t k = 0; k <= g / 2; ++k)
    {
        aligned (spectrum)[2 * k] = (float) pb.magnitude ((double) k * sampleRate / (double) g, sampleRate);
        aligned (spectrum)[2 * k + 1] = 0.0f;
    }
    fftwf_execute_dft_c2r (fft->designInverse, asComplex (aligned (spectrum)), aligned (time));

    // Centre it on N / 2 and taper it to zero before the outer quarters.
    const std::size_t reach = half - p - 1;
    for (std::size_t i = 0; i <= reach; ++i)
    {
        const double w = 0.5 + 0.5 * std::cos (kPi * (double) i / (double) (reach + 1));
        const float v = (float) ((double) aligned (time)[i] / (double) g * w);
        out.impulse[half + i] = v;
        out.impulse[half - i] = v;
    }

    // Partition j covers taps [P + jP, P + jP + P), scaled for the unnormalised inverse FFT.
    float* const block = aligned (time);
    const float scale = 1.0f / (float) (2 * p);
    float* const lower = aligned (spectrum);
    for (std::size_t j = 0; j < numPartitions; ++j)
    {
        std::fill (block, block + 2 * p, 0.0f);
        for (std::size_t i = 0; i < p; ++i)
            block[i] = out.impulse[p + j * p + i] * scale;
        fftwf_execute_dft_r2c (fft->forward, block, asComplex (lower));
        // A real response: the upper bins are the conjugates of the lower ones.
        float* const slot = aligned (out.spectra) + j * slotStride (p);
        std::copy (lower, lower + 2 * (p + 1), slot);
        for (std::size_t k = p + 1; k < 2 * p; ++k)
        {
            slot[2 * k] = lower[2 * (2 * p - k)];
            slot[2 * k + 1] = -lower[2 * (2 * p - k) + 1];
        }
    }
}

void LinearPhaseEQ::boundary()
{
    bool refill = false;
    if (position == switchAt)
    {
        // The thread was late (or the lock busy): the response is designed here, the same bits.
        if (! pendingValid)
            design (band, pending, audioScratchA, audioScratchB);
        switchAt = kNoSwitch;
        refill = active.flat && ! pending.flat;
        std::swap (active.impulse, pending.impulse);
        std::swap (active.spectra, pending.spectra);
        active.flat = pending.flat;
        pendingValid = false;
    }
    if (active.flat)
        return; // a plain delay: no spectra needed

    const std::size_t p = partition, bins = 2 * p, m = irLength - 1, stride = slotStride (p);
    float* const ft = aligned (fftTime);
    float* const ff = aligned (fftFreq);
    for (std::size_t c0 = 0; c0 < channels.size(); c0 += 2)
    {
        Channel& first = channels[c0];
        Channel* const second = c0 + 1 < channels.size() ? &channels[c0 + 1] : nullptr;

        // Overlap-save input for partition ages 0 .. J - 1; after a delay-only stretch all of them are
        // recomputed from the history, otherwise only the newest.
        for (std::size_t age = refill ? numPartitions : 1; age-- > 0;)
        {
            const std::size_t start = position - age * p - 2 * p;
            for (std::size_t i = 0; i < 2 * p;)
            {
                const std::size_t q = (start + i) & m, run = std::min (2 * p - i, m + 1 - q);
                const float* const a = first.history.data() + q;
                const float* const b = second != nullptr ? second->history.data() + q : nullptr;
                for (std::size_t k = 0; k < run; ++k)
                {
                    ft[2 * (i + k)] = a[k];
                    ft[2 * (i + k) + 1] = b != nullptr ? b[k] : 0.0f;
                }
                i += run;
            }
            const std::size_t slot = (fdlIndex + numPartitions - age) % numPartitions;
            fftwf_execute_dft (fft->pairForward, asComplex (ft), asComplex (aligned (first.inputFdl) + slot * stride));
        }

        // The sum over partitions (always two: each is a quarter of N) of input spectrum times
        // response spectrum, bin by bin.
        const float* xs[64];
        const float* hs[64];
        const std::size_t parts = std::min<std::size_t> (numPartitions, 64);
        for (std::size_t j = 0; j < parts; ++j)
        {
            xs[j] = aligned (first.inputFdl) + ((fdlIndex + numPartitions - j) % numPartitions) * stride;
            hs[j] = aligned (active.spectra) + j * stride;
        }
        std::size_t k = 0;
#if defined(__SSE2__)
        const __m128 flipReal = _mm_castsi128_ps (_mm_set_epi32 (0, (int) 0x80000000u, 0, (int) 0x80000000u));
        for (; k + 2 <= bins; k += 2)
        {
            __m128 acc = _mm_setzero_ps();
            for (std::size_t j = 0; j < parts; ++j)
            {
                const __m128 x = _mm_load_ps (xs[j] + 2 * k), h = _mm_load_ps (hs[j] + 2 * k);
                const __m128 hr = _mm_shuffle_ps (h, h, _MM_SHUFFLE (2, 2, 0, 0));
                const __m128 hi = _mm_shuffle_ps (h, h, _MM_SHUFFLE (3, 3, 1, 1));
                const __m128 swapped = _mm_shuffle_ps (x, x, _MM_SHUFFLE (2, 3, 0, 1));
                acc = _mm_add_ps (acc, _mm_add_ps (_mm_mul_ps (x, hr), _mm_xor_ps (_mm_mul_ps (swapped, hi), flipReal)));
            }
            _mm_store_ps (ff + 2 * k, acc);
        }
#endif
        for (; k < bins; ++k)
        {
            float re = 0.0f, im = 0.0f;
            for (std::size_t j = 0; j < parts; ++j)
            {
                const float xr = xs[j][2 * k], xi = xs[j][2 * k + 1], hr = hs[j][2 * k], hi = hs[j][2 * k + 1];
                re += xr * hr - xi * hi;
                im += xi * hr + xr * hi;
            }
            ff[2 * k] = re;
            ff[2 * k + 1] = im;
        }
        fftwf_execute_dft (fft->pairInverse, asComplex (ff), asComplex (ft));
        for (std::size_t i = 0; i < p; ++i)
            first.output[i] = ft[2 * (p + i)];
        if (second != nullptr)
            for (std::size_t i = 0; i < p; ++i)
                second->output[i] = ft[2 * (p + i) + 1];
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
