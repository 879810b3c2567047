#pragma once

#include <vector>

// The dry path while the host bypasses the plug-in: the input delayed by the reported latency, so a
// bypassed track stays in time with the host's delay compensation. It is fed in every processed block
// too, so switching bypass on plays the dry signal from the right place at once.
class BypassDelay
{
public:
    static constexpr int maxChannels = 2;

    // Allocates; the only call that does.
    void prepare (int maximumDelay, int maximumBlockSize);
    void setDelay (int samples);
    int getDelay() const { return delay; }

    // Records the block's input without changing it.
    void write (const float* const* channels, int numChannels, int numSamples);
    // Records the input and replaces it with the input of `delay` samples ago.
    void process (float* const* channels, int numChannels, int numSamples);

private:
    void writeChunk (const float* const* channels, int numChannels, int start, int count);

    std::vector<float> ring[maxChannels];
    int capacity = 0, chunkSize = 0, writePosition = 0, delay = 0;
};
