#include "platform/HugePages.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

namespace {

constexpr size_t Huge = size_t(2) << 20;

} // namespace

void AdviseHugePages(void *data, size_t size)
{
#ifdef MADV_HUGEPAGE
    const uintptr_t start = (reinterpret_cast<uintptr_t>(data) + Huge - 1) & ~(Huge - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + size) & ~(Huge - 1);
    if (end > start)
        madvise(reinterpret_cast<void *>(start), end - start, MADV_HUGEPAGE);
#else
    (void)data;
    (void)size;
#endif
}

void *AllocateLarge(size_t size)
{
    if (size < Huge)
        return std::malloc(size == 0 ? 1 : size);
    const size_t rounded = (size + Huge - 1) & ~(Huge - 1);
    void *data = std::aligned_alloc(Huge, rounded);
    if (data)
        AdviseHugePages(data, rounded);
    return data;
}

void FreeLarge(void *data)
{
    std::free(data);
}
