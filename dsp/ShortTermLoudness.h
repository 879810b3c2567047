#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zdsp
{
/** Short-term loudness of a stereo signal: the K-weighted mean square over the last 3 seconds, channel
    weights 1 and 1, as -0.691 + 10 log10 in LUFS; minus infinity for zero energy.

    The two K-weighting filters (a high shelf and a high-pass) come from their analogue prototypes through
    the bilinear transform, so they hold at any rate; they run in double precision. The window keeps each
    frame's energy and a running sum of them: a block adds the new frames' energies and takes off those
    that left. So that rounding never accumulates, the sum is replaced, each time the window has been
    filled once more, by the plain sum of what it holds, added up as it was filled; a count of the frames
    with any energy makes silence read exactly zero. Before the first 3 seconds have passed the frames not
    yet seen count as silence.
*/
class ShortTermLoudness
{
public:
    ShortTermLoudness();

    /** Allocates the window. False, and nothing measured, where K-weighting is not defined (below 8 kHz)
        or above 768 kHz. */
    bool prepare (double sampleRate);
    bool isPrepared() const { return ! window.empty(); }
    void reset();

    void process (const float* left, const float* right, std::size_t n);
    double loudness() const;

    std::size_t windowLength() const { return window.size(); }

    struct Biquad
    {
        double b0, b1, b2, a1, a2;
    };

    // Tests only: the inner loops to use (0 portable, 1 AVX2 where the CPU has it).
    void set_kernel_level (int level);

    struct Slide
    {
        double added, removed;
        std::int64_t withEnergy;
    };

private:
    void (*weighEnergies) (const float* left, const float* right, std::size_t n, float* energies, const Biquad& shelf, const Biquad& highPass, double* state) = nullptr;
    Slide (*slideWindow) (float* window, const float* energies, std::size_t n) = nullptr;

    Biquad shelf {}, highPass {};
    // Filter history, left and right: inputs, shelf outputs and high-pass outputs, last and the one before.
    double filterState[12] {};

    std::vector<float> window;
    std::size_t position = 0;
    double sum = 0.0, refill = 0.0;
    std::int64_t framesWithEnergy = 0;
};
} // namespace zdsp
