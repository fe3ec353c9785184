// What the fuzz targets share: a broken property prints what broke and
// aborts, which libFuzzer records as a finding together with its input; and
// the time budget every reader keeps to, whatever the bytes. A missed budget
// is a finding only in a long run (TONARA_FUZZ_TIME_LIMIT=1, set by
// scripts/fuzz.sh for them); a short run on a shared machine prints the
// slowest time per input as a figure instead, since the machine's other load
// can push any input past its budget.
#pragma once

#include <algorithm>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// Whether a missed budget breaks the run (a long run) or is only counted.
inline bool budget_is_a_limit()
{
    static const bool limit = [] {
        const char *value = std::getenv("TONARA_FUZZ_TIME_LIMIT");
        return value && *value && std::strcmp(value, "0") != 0;
    }();
    return limit;
}

// The slowest input of the run against its budget, printed when the run ends.
struct time_figures
{
    double share = 0; // of its budget, taken by the slowest input so far
    double ms = 0;
    double budget_ms = 0;
    std::size_t bytes = 0;
    long missed = 0; // inputs over their budget three times in a row

    void add(std::size_t input_bytes, double input_ms, double input_budget_ms)
    {
        if (input_ms / input_budget_ms > share) {
            share = input_ms / input_budget_ms;
            ms = input_ms;
            budget_ms = input_budget_ms;
            bytes = input_bytes;
        }
    }

    ~time_figures()
    {
        if (budget_ms > 0)
            std::fprintf(stderr,
                         "time per input: slowest %.1f ms for %zu bytes, %.0f %% of its budget "
                         "of %.1f ms; %ld inputs over their budget\n",
                         ms, bytes, 100 * share, budget_ms, missed);
    }
};

inline time_figures &figures()
{
    static time_figures run;
    return run;
}

// Runs read() and times it against the budget for `bytes` input bytes. A
// single slow run may still be the machine's fault (page faults, caches
// emptied by others), so the budget must be missed three times in a row to
// count; the fastest of the three is the input's time.
template <typename Read>
auto within_budget(std::size_t bytes, Read &&read) -> decltype(read())
{
    const double budget_ms = allowance_ms + per_kib_ms * double(bytes) / 1024.0;
    double fastest_ms = 0;
    for (int attempt = 1;; ++attempt) {
        const double start = thread_ms();
        auto result = read();
        const double ms = thread_ms() - start;
        fastest_ms = attempt == 1 ? ms : std::min(fastest_ms, ms);
        if (ms <= budget_ms) {
            figures().add(bytes, fastest_ms, budget_ms);
            return result;
        }
        if (attempt == 3) {
            if (budget_is_a_limit())
                broken("%zu bytes read in %.1f ms, budget %.1f ms", bytes, ms, budget_ms);
            figures().add(bytes, fastest_ms, budget_ms);
            ++figures().missed;
            return result;
        }
    }
}

} // namespace fuzz_support
