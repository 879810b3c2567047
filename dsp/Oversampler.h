#pragma once

#include <cstddef>
#include <vector>

namespace zdsp
{
/** 4x interpolating upsampler for one channel: two half-band stages (2x, then 2x again).

    Both stages are Kaiser-windowed half-band sinc filters, so every original sample passes unchanged:
    output sample 4 * (j + latency()) equals input sample j exactly. Flat within 0.02 dB up to 0.45 of
    the base rate, images at least 60 dB down from 0.55 of the base rate on; that keeps the
    upsampled side chain a faithful true-peak reading for bright material.
*/
class Oversampler
{
public:
    static constexpr int kUpsample4x = 13; // the one mode there is

    static constexpr int kHalf1 = 20; // stage 1 taps per side (base rate)
    static constexpr int kHalf2 = 4; // stage 2 taps per side (twice the base rate); even

    void init();
    void set_sample_rate (std::size_t baseRate);
    void set_mode (int m);
    void update_settings();
    void upsample (float* dst, const float* src, std::size_t n);
    std::size_t latency() const { return kHalf1 + kHalf2 / 2; }

    int get_mode() const { return mode; }

    // Tests only: the inner loops to use (0 portable, 1 AVX2 where the CPU has it); init() keeps it.
    void set_kernel_level (int level);
    std::size_t get_sample_rate() const { return sampleRate; }

private:
    static constexpr std::size_t kChunk = 256;
    static constexpr std::size_t kHist1 = 2 * kHalf1 - 1;
    static constexpr std::size_t kHist2 = 2 * kHalf2 - 1;

    void clearHistory();
    void processChunk (float* dst, const float* src, std::size_t n);

    using OddPhase = void (*) (float* out, const float* x, const float* c, std::size_t n);
    OddPhase stage1 = nullptr, stage2 = nullptr;
    int kernelLevel = 1;

    float coeff1[kHalf1] {}, coeff2[kHalf2] {};
    std::vector<float> in1, in2, odd1, odd2;
    std::size_t sampleRate = 48000;
    int mode = kUpsample4x;
    bool dirty = false;
};
} // namespace zdsp
