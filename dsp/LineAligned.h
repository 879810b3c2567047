#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>
#include <vector>

namespace zdsp
{
// Cache-line aligned storage: a vector load or store at a whole-vector position never splits a line.
template <typename T>
struct LineAligned
{
    using value_type = T;
    LineAligned() = default;
    template <typename U>
    LineAligned (const LineAligned<U>&)
    {
    }
    T* allocate (std::size_t n)
    {
        const std::size_t bytes = (n * sizeof (T) + 63) / 64 * 64;
        if (void* p = std::aligned_alloc (64, bytes))
            return static_cast<T*> (p);
        throw std::bad_alloc();
    }
    void deallocate (T* p, std::size_t) { std::free (p); }
    template <typename U>
    bool operator== (const LineAligned<U>&) const
    {
        return true;
    }
    template <typename U>
    bool operator!= (const LineAligned<U>&) const
    {
        return false;
    }
};
template <typename T>
using LineVector = std::vector<T, LineAligned<T>>;
} // namespace zdsp
