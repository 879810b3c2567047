/*
 * Decodes embedded PNGs band by band into images that are handed out before their pixels exist. A
 * picture is registered by get, worker threads pull its bands through nextTask, and a caller that
 * needs rows early runs the same claim, decode and finish steps itself in ensureRows. An atomic
 * state per band decides who decodes it, while one mutex guards the queues and the changes that
 * waiting threads test. A failed band marks its picture damaged, and ensureRows then has
 * decodeWhole redo all of it. Complete pictures reach the image cache through handleAsyncUpdate.
 */
#include "editor/SharedPictures.h"

#include <cstring>

#if JUCE_LINUX
    #include <sys/resource.h>
    #include <sys/syscall.h>
    #include <unistd.h>
#endif

namespace
{
juce::int64 cacheKey (const void* data)
{
    // The key juce::ImageCache::getFromMemory files embedded data under.
    return (juce::int64) (juce::pointer_sized_int) data;
}
} // namespace

class SharedPictures::Worker : public juce::Thread
{
public:
    explicit Worker (SharedPictures& ownerToUse)
        : juce::Thread ("Zarvel picture decoder")
        , owner (ownerToUse)
    {
    }

    // Ends only when nextTask returns false, that is once stopping is set. The thread's own exit
    // flag is not looked at, so stopping has to be set before stopThread waits.
    void run() override
    {
#if JUCE_LINUX
        // Below the message and audio threads: the framework's low priority changes nothing on Linux.
        setpriority (PRIO_PROCESS, (id_t) syscall (SYS_gettid), 10);
#endif
        Task task;
        while (owner.nextTask (task))
            owner.runTask (task);
    }

private:
    SharedPictures& owner;
};

SharedPictures::SharedPictures()
{
    // Decoding is light work spread wide: leave a core to the audio and the message thread.
    const auto count = juce::jlimit (1, 8, juce::SystemStats::getNumCpus() - 1);

    for (int i = 0; i < count; ++i)
    {
        workers.push_back (std::make_unique<Worker> (*this));
        workers.back()->startThread (juce::Thread::Priority::low);
    }
}

SharedPictures::~SharedPictures()
{
    {
        // Set under the lock so that a worker between its test of stopping and its wait cannot
        // miss the notification and sleep on.
        const std::lock_guard<std::mutex> guard (lock);
        stopping = true;
    }
    workToDo.notify_all();

    // A worker finishes the band it is on: a few milliseconds at most.
    for (auto& worker : workers)
        worker->stopThread (-1);

    // An update still queued would never arrive after this, so its work is done here directly:
    // pictures completed just before closing still reach the cache.
    cancelPendingUpdate();
    handleAsyncUpdate();
}

juce::Image SharedPictures::get (const void* data, int size)
{
    for (auto& picture : pictures)
        if (picture->data == data)
            return picture->image;

    const auto cached = juce::ImageCache::getFromHashCode (cacheKey (data));
    if (cached.isValid())
        return cached;

    // Without a band reader the framework decodes the picture here and now. It never enters
    // pictures, so ensureRows finds nothing to wait for.
    auto png = BandedPng::open (data, (size_t) size);
    if (png == nullptr)
        return juce::ImageCache::getFromMemory (data, size);

    auto picture = std::make_unique<Picture>();
    picture->data = data;
    picture->size = size;
    picture->image = png->createImage();
    // Stays open as long as the picture does: all threads write their bands through this one
    // mapping.
    picture->pixels = std::make_unique<juce::Image::BitmapData> (picture->image, juce::Image::BitmapData::readWrite);
    picture->states.reset (new std::atomic<int>[(size_t) png->getNumBands()]);
    for (int i = 0; i < png->getNumBands(); ++i)
        picture->states[(size_t) i].store (pending);
    picture->remaining = png->getNumBands();
    picture->png = std::move (png);

    // Copied before the move below empties picture. Both copies share the same pixels, which is
    // how find recognises the image later.
    auto image = picture->image;
    {
        // Workers may claim bands as soon as the picture is listed, so everything they use is set
        // up before this. The list holds pointers, so a Picture keeps its address when the list
        // grows and queued tasks stay valid.
        const std::lock_guard<std::mutex> guard (lock);
        pictures.push_back (std::move (picture));
    }
    workToDo.notify_all();
    return image;
}

SharedPictures::Picture* SharedPictures::find (const juce::Image& image) const
{
    const auto* pixelData = image.getPixelData();

    if (pixelData == nullptr)
        return nullptr;

    const std::lock_guard<std::mutex> guard (lock);
    for (auto& picture : pictures)
        if (picture->image.getPixelData() == pixelData)
            return picture.get();

    return nullptr;
}

void SharedPictures::prefetchRows (const juce::Image& image, juce::Range<int> rows)
{
    auto* picture = find (image);
    if (picture == nullptr)
        return;

    const auto [first, last] = picture->png->bandsOfRows (rows);
    {
        const std::lock_guard<std::mutex> guard (lock);
        for (int band = first; band <= last; ++band)
            urgent.push_back ({ picture, band });
    }
    workToDo.notify_all();
}

// Moves a band from pending to claimed in one atomic step. If a worker and ensureRows try the same
// band, one gets true and must decode it and call finishBand; the other gets false.
bool SharedPictures::claim (Picture& picture, int band)
{
    auto expected = (int) pending;
    return picture.states[(size_t) band].compare_exchange_strong (expected, claimed);
}

bool SharedPictures::nextTask (Task& task)
{
    std::unique_lock<std::mutex> guard (lock);

    for (;;)
    {
        if (stopping)
            return false;

        // Looked at again for every task, so a prefetch overtakes the remaining background bands.
        // Entries that someone has claimed meanwhile are simply dropped.
        while (! urgent.empty())
        {
            const auto next = urgent.front();
            urgent.erase (urgent.begin());
            if (claim (*next.picture, next.band))
            {
                task = next;
                return true;
            }
        }

        for (auto& picture : pictures)
            while (picture->nextBand < picture->png->getNumBands())
            {
                // The cursor only moves forward: a band claimed through urgent or ensureRows is
                // skipped here and not visited again.
                const auto band = picture->nextBand++;
                if (claim (*picture, band))
                {
                    task = { picture.get(), band };
                    return true;
                }
            }

        workToDo.wait (guard);
    }
}

void SharedPictures::runTask (const Task& task)
{
    // Runs without the lock, so different bands decode at the same time. The band must already be
    // claimed by the caller.
    const auto ok = task.picture->png->decodeBand (task.band, *task.picture->pixels);
    finishBand (*task.picture, task.band, ok);
}

void SharedPictures::finishBand (Picture& picture, int band, bool ok)
{
    {
        // State and damage change together under the lock, so a waiter that sees the band failed
        // also sees damaged, and none misses the notification between its test and its sleep.
        const std::lock_guard<std::mutex> guard (lock);
        picture.states[(size_t) band].store (ok ? done : failed);

        if (! ok)
            picture.damaged = true;

        --picture.remaining;
    }
    bandFinished.notify_all();

    if (picture.remaining == 0)
        triggerAsyncUpdate();
}

void SharedPictures::ensureRows (const juce::Image& image, juce::Range<int> rows)
{
    auto* picture = find (image);
    if (picture == nullptr || rows.isEmpty())
        return;

    const auto [first, last] = picture->png->bandsOfRows (rows);

    for (int band = first; band <= last; ++band)
    {
        if (claim (*picture, band))
        {
            runTask ({ picture, band });
        }
        else
        {
            std::unique_lock<std::mutex> guard (lock);
            bandFinished.wait (guard, [&]
                               { return picture->states[(size_t) band].load() != claimed; });
        }
    }

    // Damage anywhere in the picture counts, even when the requested rows decoded well.
    if (picture->damaged)
        decodeWhole (*picture);
}

void SharedPictures::decodeWhole (Picture& picture)
{
    // A band that did not decode: the framework's reader does the whole picture instead, once the bands
    // under way have finished, so that nothing writes the rows behind it.
    if (picture.redoing.exchange (true))
    {
        std::unique_lock<std::mutex> guard (lock);
        bandFinished.wait (guard, [&]
                           { return ! picture.damaged.load(); });
        return;
    }

    {
        std::unique_lock<std::mutex> guard (lock);
        for (int band = 0; band < picture.png->getNumBands(); ++band)
        {
            // Bands nobody has started leave pending, so no claim can succeed on them any more and
            // only those already claimed remain to be waited for.
            auto expected = (int) pending;
            picture.states[(size_t) band].compare_exchange_strong (expected, (int) redone);
        }

        bandFinished.wait (guard, [&]
                           {
            for (int band = 0; band < picture.png->getNumBands(); ++band)
                if (picture.states[(size_t) band].load() == claimed)
                    return false;
            return true; });
    }

    const auto whole = juce::ImageFileFormat::loadFrom (picture.data, (size_t) picture.size);
    // The rows are copied byte for byte, so format and size must match exactly. Otherwise the
    // picture is zeroed, and source merely needs some valid image to open.
    const auto valid = whole.isValid() && whole.getFormat() == picture.image.getFormat() && whole.getBounds() == picture.image.getBounds();
    const juce::Image::BitmapData source (valid ? whole : picture.image, juce::Image::BitmapData::readOnly);
    const auto& pixels = *picture.pixels;

    for (int y = 0; y < pixels.height; ++y)
    {
        const auto bytes = (size_t) (pixels.width * pixels.pixelStride);
        if (valid)
            std::memcpy (pixels.getLinePointer (y), source.getLinePointer (y), bytes);
        else
            std::memset (pixels.getLinePointer (y), 0, bytes);
    }

    {
        // Clearing damaged releases the callers waiting above, so it comes after the last row is
        // written.
        const std::lock_guard<std::mutex> guard (lock);
        for (int band = 0; band < picture.png->getNumBands(); ++band)
            picture.states[(size_t) band].store (done);
        picture.remaining = 0;
        picture.damaged = false;
    }
    bandFinished.notify_all();
    triggerAsyncUpdate();
}

void SharedPictures::waitUntilComplete()
{
    // The calling thread decodes unclaimed bands itself and redoes damaged pictures on the way.
    for (auto& picture : pictures)
        ensureRows (picture->image, { 0, picture->image.getHeight() });
}

bool SharedPictures::isDecoding() const
{
    const std::lock_guard<std::mutex> guard (lock);
    // With one failed band, remaining still counts down to 0, so damaged keeps the picture
    // unfinished until it is redone.
    for (auto& picture : pictures)
        if (picture->remaining > 0 || picture->damaged)
            return true;

    return false;
}

void SharedPictures::handleAsyncUpdate()
{
    // Into the image cache once whole, so that a window opened soon after the last one closed finds it.
    for (auto& picture : pictures)
        if (! picture->published && picture->remaining == 0 && ! picture->damaged)
        {
            juce::ImageCache::addImageToCache (picture->image, cacheKey (picture->data));
            picture->published = true;
        }
}
