// What the fuzz targets share: a broken property prints what broke and
// aborts, which libFuzzer records as a finding together with its input; and
// the time budget every reader keeps to, whatever the bytes.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <time.h>

namespace fuzz_support {

[[noreturn]] __attribute__((format(printf, 1, 2))) inline void broken(const char *format, ...)
{
    std::fputs("broken property: ", stderr);
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
    std::fputc('\n', stderr);
    std::abort();
}

#define FUZZ_REQUIRE(condition)                                                                    \
    ((condition) ? void(0)                                                                         \
                 : fuzz_support::broken("%s (%s:%d)", #condition, __FILE__, __LINE__))

inline std::string_view as_text(const unsigned char *data, std::size_t size)
{
    return std::string_view(reinterpret_cast<const char *>(data), size);
}

// A reader may take a few milliseconds per kilobyte, plus a fixed allowance
// for filling a table of up to 32768 samples from a file that names them but
// does not hold them. The allowance is for the instrumented build the
// targets run in, which is several times slower than a release build.
constexpr double allowance_ms = 25.0;
constexpr double per_kib_ms = 3.0;

// Processor time of this thread: time spent waiting for a busy machine's
// other processes does not count.
inline double thread_ms()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Runs read() and requires it to finish within the budget for `bytes` input
// bytes. A single slow run may still be the machine's fault (page faults,
// caches emptied by others), so the budget must be missed three times in a
// row to count.
template <typename Read>
auto within_budget(std::size_t bytes, Read &&read) -> decltype(read())
{
    const double budget_ms = allowance_ms + per_kib_ms * double(bytes) / 1024.0;
    for (int attempt = 1;; ++attempt) {
        const double start = thread_ms();
        auto result = read();
        const double ms = thread_ms() - start;
        if (ms <= budget_ms)
            return result;
        if (attempt == 3)
            broken("%zu bytes read in %.1f ms, budget %.1f ms", bytes, ms, budget_ms);
    }
}

} // namespace fuzz_support
