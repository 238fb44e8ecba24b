#pragma once
#include <cstddef>
#include <cstdlib>
#include <new>

#include <sys/mman.h>

// Allocates arrays of 2 MB and more on huge pages where the system offers
// them, smaller ones as usual. Big arrays that are read at random (a
// million-row table, its find index) then cost a cache miss per access, not
// also a page-table walk, and fill with far fewer page faults.
template <typename T> struct CHugePageAllocator {
    using value_type = T;
    static constexpr std::size_t kHugePage = 2 * 1024 * 1024;

    CHugePageAllocator() = default;
    template <typename U> CHugePageAllocator(const CHugePageAllocator<U>&) noexcept { }

    T* allocate(std::size_t n)
    {
        const std::size_t bytes = n * sizeof(T);
        if (bytes < kHugePage)
            return static_cast<T*>(::operator new(bytes));
        void* p = std::aligned_alloc(kHugePage, (bytes + kHugePage - 1) / kHugePage * kHugePage);
        if (!p)
            throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
        madvise(p, bytes, MADV_HUGEPAGE);   // advice only: without huge pages nothing changes
#endif
        return static_cast<T*>(p);
    }

    void deallocate(T* p, std::size_t n) noexcept
    {
        if (n * sizeof(T) < kHugePage)
            ::operator delete(p);
        else
            std::free(p);
    }

    template <typename U> bool operator==(const CHugePageAllocator<U>&) const noexcept
    {
        return true;
    }
};
