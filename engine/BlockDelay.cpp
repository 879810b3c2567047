/*
 * Keeps recent input in one ring buffer per channel and reads it back a set number of samples
 * later. prepare sizes the rings and has to run before setDelay, which clamps to that size and so
 * gives 0 on an unprepared object. write and process both split a block into chunks, record each
 * one through writeChunk and then move writePosition on; process reads its output between those
 * two steps.
 */
#include "engine/BlockDelay.h"

#include <algorithm>

void BlockDelay::prepare (int maximumDelay, int maximumBlockSize)
{
    chunkSize = std::max (1, maximumBlockSize);
    // With a maximum delay of 8 and blocks of 4 the ring holds 12 samples: a chunk written at 10
    // fills 10, 11, 0 and 1, while a delay of 8 reads 2 to 5.
    capacity = std::max (0, maximumDelay) + chunkSize;

    for (auto& channel : ring)
        channel.assign ((size_t) capacity, 0.0f);

    writePosition = 0;
    delay = std::min (delay, capacity - chunkSize);
}

void BlockDelay::clear()
{
    for (auto& channel : ring)
        std::fill (channel.begin(), channel.end(), 0.0f);
}

void BlockDelay::setDelay (int samples)
{
    delay = std::clamp (samples, 0, std::max (0, capacity - chunkSize));
}

// Leaves writePosition alone, because process still needs the chunk's start to work out where to
// read.
void BlockDelay::writeChunk (const float* const* channels, int numChannels, int start, int count)
{
    const int first = std::min (count, capacity - writePosition);

    for (int c = 0; c < std::min (numChannels, maxChannels); ++c)
    {
        auto* data = ring[c].data();
        std::copy (channels[c] + start, channels[c] + start + first, data + writePosition);
        std::copy (channels[c] + start + first, channels[c] + start + count, data);
    }
}

void BlockDelay::write (const float* const* channels, int numChannels, int numSamples)
{
    if (capacity == 0)
        return;

    for (int start = 0; start < numSamples; start += chunkSize)
    {
        const int count = std::min (chunkSize, numSamples - start);
        writeChunk (channels, numChannels, start, count);
        writePosition = (writePosition + count) % capacity;
    }
}

void BlockDelay::process (float* const* channels, int numChannels, int numSamples)
{
    if (capacity == 0)
        return;

    // Chunks no longer than the prepared block keep the samples being read from being overwritten.
    for (int start = 0; start < numSamples; start += chunkSize)
    {
        const int count = std::min (chunkSize, numSamples - start);
        writeChunk (channels, numChannels, start, count);

        // Adding capacity keeps the left side of the modulo from going negative; delay is at most
        // capacity - chunkSize.
        const int readPosition = (writePosition - delay + capacity) % capacity;
        const int first = std::min (count, capacity - readPosition);

        for (int c = 0; c < std::min (numChannels, maxChannels); ++c)
        {
            const auto* data = ring[c].data();
            std::copy (data + readPosition, data + readPosition + first, channels[c] + start);
            std::copy (data, data + (count - first), channels[c] + start + first);
        }

        writePosition = (writePosition + count) % capacity;
    }
}
