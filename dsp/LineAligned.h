#pragma once

#include <cstddef>
#include <new>
#include <vector>

namespace zdsp
{
// Cache-line aligned storage: a vector load or store at a whole-vector position never splits a line. It
// comes from the aligned operator new, which every C++17 library has and which allocation counters see.
template <typename T>
struct LineAligned
{
    static constexpr std::align_val_t kLine { 64 };

    using value_type = T;
    LineAligned() = default;
    template <typename U>
    LineAligned (const LineAligned<U>&)
    {
    }
    T* allocate (std::size_t n) { return static_cast<T*> (::operator new (n * sizeof (T), kLine)); }
    void deallocate (T* p, std::size_t) { ::operator delete (p, kLine); }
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
