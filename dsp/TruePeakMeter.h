#pragma once

#include <cstddef>

namespace zdsp
{
/** True peak of one channel, block by block: the larger of the block's sample peak and the peak of its 4x
    interpolation, as a linear value.

    The interpolation is a Hann-windowed sinc of 12 taps per phase (each phase scaled to unity gain at DC),
    evaluated at the three points a quarter, a half and three quarters of the way between samples. Sample
    m and the points after it are read with sample m + 6, the last one they need, so a block's reading
    covers the grid from 6 samples before it up to 6 samples before its end, and the sample peak of the
    block itself (as the loudness library's meter does). Any split of the input into blocks reads the same
    points. A NaN is passed over.
*/
class TruePeakMeter
{
public:
    static constexpr int kTaps = 12;

    TruePeakMeter();

    void reset();
    float process (const float* samples, std::size_t n);

    // Tests only: the inner loops to use (0 portable, 1 AVX2 where the CPU has it).
    void set_kernel_level (int level);

private:
    // Each returns the larger of `peak` and what it reads.
    float (*interpolatedPeak) (const float* x, std::size_t count, float peak) = nullptr;
    float (*samplePeak) (const float* x, std::size_t n, float peak) = nullptr;

    float history[kTaps - 1] {}; // the last samples, oldest first
};
} // namespace zdsp
