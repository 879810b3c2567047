#pragma once

#include <vector>

// A whole-sample delay of up to two channels, a block at a time: the compensation delay that holds the
// audio back until its gain is ready, and the dry path that keeps a bypassed track in time with the
// host's delay compensation (fed in every processed block too, so switching bypass on plays the dry
// signal from the right place at once).
class BlockDelay
{
public:
    static constexpr int maxChannels = 2;

    // Allocates; the only call that does.
    void prepare (int maximumDelay, int maximumBlockSize);
    void setDelay (int samples);
    int getDelay() const { return delay; }
    // Forgets the audio it holds: the next `delay` samples out are silence.
    void clear();

    // Records the block's input without changing it.
    void write (const float* const* channels, int numChannels, int numSamples);
    // Records the input and replaces it with the input of `delay` samples ago.
    void process (float* const* channels, int numChannels, int numSamples);

private:
    void writeChunk (const float* const* channels, int numChannels, int start, int count);

    std::vector<float> ring[maxChannels];
    int capacity = 0, chunkSize = 0, writePosition = 0, delay = 0;
};
