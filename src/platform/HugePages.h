#pragma once

#include <cstddef>
#include <new>

// Asks the kernel to back the whole 2 MiB blocks inside a large buffer with
// huge pages. Call it before the buffer is first written: a store of 100,000
// entries then takes a handful of page faults instead of thousands, which on
// a virtual machine are most of its load time. Only advice: where the system
// does not offer huge pages nothing changes.
void AdviseHugePages(void *data, size_t size);

// Memory of at least 2 MiB aligned to 2 MiB and advised as above, so that
// all of it can be huge pages (a hash table probed at random then takes no
// TLB misses); smaller sizes come from malloc. Null when none is left.
void *AllocateLarge(size_t size);
void FreeLarge(void *data);

// A standard allocator over AllocateLarge, for a container's one big block.
template <typename T>
struct LargeAllocator {
    using value_type = T;
    LargeAllocator() = default;
    template <typename U>
    LargeAllocator(const LargeAllocator<U> &) noexcept
    {
    }
    T *allocate(size_t n)
    {
        if (void *data = AllocateLarge(n * sizeof(T)))
            return static_cast<T *>(data);
        throw std::bad_alloc();
    }
    void deallocate(T *data, size_t) noexcept { FreeLarge(data); }
    friend bool operator==(const LargeAllocator &, const LargeAllocator &) { return true; }
};
