#pragma once

#include "editor/BandedPng.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

/** The window's embedded pictures, decoded once for all windows of the process and on several threads.

    Held through juce::SharedResourcePointer by every open window. A picture the framework's image cache
    already holds is taken from there. Otherwise a picture written in bands (BandedPng) is handed out at
    once, at its full size, while background threads decode its bands; whoever draws from it first asks
    for the rows it needs with ensureRows, which decodes them on the spot when no thread has started on
    them. So the first paint waits only for the background and the frames on show, not for the gigabyte
    of strips. A finished picture goes into the image cache, which keeps it for a few seconds after the
    last window has closed.
*/
class SharedPictures : private juce::AsyncUpdater
{
public:
    SharedPictures();
    ~SharedPictures() override;

    /** The picture of an embedded PNG (data and size as in BinaryData). Message thread. */
    juce::Image get (const void* data, int size);

    /** Puts these rows ahead of the rest of the background work. */
    void prefetchRows (const juce::Image& image, juce::Range<int> rows);

    /** Returns once these rows of the image hold their pixels. A picture that is not one of ours
        (already decoded, or drawn some other way) returns at once.
    */
    void ensureRows (const juce::Image& image, juce::Range<int> rows);

    /** Waits until every picture handed out so far is decoded (for measurements and tests). */
    void waitUntilComplete();

    /** True while some picture handed out is not yet fully decoded. */
    bool isDecoding() const;

private:
    enum BandState : int
    {
        pending,
        claimed,
        done,
        failed,
        redone // left to the whole-picture decode after a damaged band
    };

    struct Picture
    {
        const void* data;
        int size;
        std::unique_ptr<BandedPng> png;
        juce::Image image;
        std::unique_ptr<juce::Image::BitmapData> pixels;
        std::unique_ptr<std::atomic<int>[]> states;
        std::atomic<int> remaining { 0 };
        std::atomic<bool> damaged { false };
        std::atomic<bool> redoing { false };
        int nextBand = 0; // where the background work goes on; guarded by the lock
        bool published = false; // message thread
    };

    struct Task
    {
        Picture* picture = nullptr;
        int band = -1;
    };

    class Worker;

    Picture* find (const juce::Image& image) const;
    bool claim (Picture& picture, int band);
    bool nextTask (Task& task);
    void runTask (const Task& task);
    void finishBand (Picture& picture, int band, bool ok);
    void decodeWhole (Picture& picture);
    void handleAsyncUpdate() override;

    mutable std::mutex lock;
    std::condition_variable workToDo, bandFinished;
    bool stopping = false;
    std::vector<std::unique_ptr<Picture>> pictures;
    std::vector<Task> urgent;
    std::vector<std::unique_ptr<Worker>> workers;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SharedPictures)
};
