#include "core/signal/sample_buffer_pool.h"

#include "core/common/device.h"

#include <algorithm>
#include <cstdint>
#include <new>

#if defined(__unix__)
#include <sys/mman.h>
#endif

namespace tonara {

namespace {

constexpr std::size_t buffer_doubles = sample_count;
constexpr std::size_t page_bytes = 4096;
constexpr std::size_t huge_page_bytes = std::size_t(2) << 20;

} // namespace

sample_buffer_pool::sample_buffer_pool(std::size_t capacity)
{
    free_.reserve(capacity);
    const std::size_t bytes = capacity * buffer_doubles * sizeof(double);
#if defined(__unix__)
    // Reserved with room to start on a huge-page boundary, so that every 2 MB
    // of buffers can be one huge page.
    void *mapped = mmap(nullptr, bytes + huge_page_bytes, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return;
    mapping_ = mapped;
    bytes_ = bytes + huge_page_bytes;
    char *aligned = reinterpret_cast<char *>(
        (reinterpret_cast<std::uintptr_t>(mapped) + huge_page_bytes - 1) & ~(huge_page_bytes - 1));
#if defined(MADV_HUGEPAGE)
    madvise(aligned, bytes, MADV_HUGEPAGE); // a hint: without it, 4 KB pages
#endif
    base_ = reinterpret_cast<double *>(aligned);
#else
    base_ = new (std::nothrow) double[capacity * buffer_doubles];
    bytes_ = bytes;
#endif
    if (base_)
        capacity_ = capacity;
}

sample_buffer_pool::~sample_buffer_pool()
{
#if defined(__unix__)
    if (mapping_)
        munmap(mapping_, bytes_);
#else
    delete[] base_;
#endif
}

bool sample_buffer_pool::owns(const double *buffer) const
{
    // Compared as addresses: the buffer may come from the heap.
    const auto at = reinterpret_cast<std::uintptr_t>(buffer);
    const auto begin = reinterpret_cast<std::uintptr_t>(base_);
    return base_ && at >= begin && at < begin + capacity_ * buffer_doubles * sizeof(double);
}

double *sample_buffer_pool::take()
{
    if (!free_.empty()) {
        double *buffer = free_.back();
        free_.pop_back();
        return buffer;
    }
    if (handed_out_ < capacity_) {
        double *buffer = base_ + handed_out_ * buffer_doubles;
        ++handed_out_;
        touched_ = std::max(touched_, handed_out_);
        return buffer;
    }
    return new double[buffer_doubles];
}

void sample_buffer_pool::give_back(double *buffer)
{
    if (!buffer)
        return;
    if (owns(buffer))
        free_.push_back(buffer);
    else
        delete[] buffer;
}

void sample_buffer_pool::touch_ahead(std::size_t count)
{
    if (count <= free_.size())
        return;
    const std::size_t wanted = std::min(capacity_, handed_out_ + (count - free_.size()));
    if (wanted <= touched_)
        return;
    // One write per page makes the system provide it; the buffers are free,
    // so their contents do not matter.
    volatile char *from = reinterpret_cast<char *>(base_ + touched_ * buffer_doubles);
    const std::size_t bytes = (wanted - touched_) * buffer_doubles * sizeof(double);
    for (std::size_t at = 0; at < bytes; at += page_bytes)
        from[at] = 0;
    touched_ = wanted;
}

} // namespace tonara
