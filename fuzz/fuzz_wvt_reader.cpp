// Hostile .wvt files. Besides not crashing, the reader must never hold more
// samples than one period has, must keep to its time budget, and must hand
// back nothing but the header values of a file it rejects.
#include "core/files/wvt_format.h"
#include "core/signal/synthesis.h"

#include "fuzz_support.h"

#include <cmath>

using tonara::sample_count;

namespace {

void require_sane(const tonara::wvt_contents &contents, int previous_length)
{
    FUZZ_REQUIRE(contents.samples.size() <= std::size_t(sample_count));
    if (contents.length)
        FUZZ_REQUIRE(*contents.length >= 1 && *contents.length <= sample_count);
    if (contents.accepted) {
        // A file without a [length] line reads as many samples as the file
        // before it, never more than one period.
        const int expected = contents.length ? *contents.length
                                             : std::min(previous_length, sample_count);
        FUZZ_REQUIRE(expected >= 1 && contents.samples.size() == std::size_t(expected));
    } else {
        FUZZ_REQUIRE(contents.samples.empty());
    }
    for (double sample : contents.samples)
        FUZZ_REQUIRE(std::isfinite(sample));
    // Frequency and amplitude keep no sign; every value is a finite number.
    if (contents.frequency)
        FUZZ_REQUIRE(std::isfinite(*contents.frequency) && *contents.frequency >= 0);
    if (contents.amplitude)
        FUZZ_REQUIRE(std::isfinite(*contents.amplitude) && *contents.amplitude >= 0);
    if (contents.offset)
        FUZZ_REQUIRE(std::isfinite(*contents.offset));
}

bool same(const std::optional<double> &a, const std::optional<double> &b)
{
    // Compared bit for bit in effect: -0 and 0 are told apart.
    return a.has_value() == b.has_value() &&
           (!a || (*a == *b && std::signbit(*a) == std::signbit(*b)));
}

// An accepted file saved again reads back to the same values, and saving
// that one gives the same bytes. Only a first value too long to follow the
// [data] line's break may be written as the nearest number that fits.
void require_write_back(const tonara::wvt_contents &read)
{
    tonara::wave_settings settings;
    settings.date = "2024-05-17 14:03:09";
    const int count = int(read.samples.size());
    const std::string saved =
        tonara::compose_wvt_sourced_wvt(settings, read.range_text, count, read.data_text);
    const tonara::wvt_contents back = tonara::read_wvt_text(saved, 0);
    FUZZ_REQUIRE(back.accepted);
    FUZZ_REQUIRE(back.length && *back.length == count);
    FUZZ_REQUIRE(back.samples.size() == read.samples.size());
    for (std::size_t i = 1; i < back.samples.size(); ++i)
        FUZZ_REQUIRE(back.samples[i] == read.samples[i]);
    const double first = read.samples[0];
    FUZZ_REQUIRE(std::fabs(back.samples[0] - first) <= 1e-9 * std::fabs(first));
    FUZZ_REQUIRE(tonara::compose_wvt_sourced_wvt(settings, back.range_text, count,
                                                 back.data_text)
                 == saved);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, std::size_t size)
{
    const std::string_view bytes = fuzz_support::as_text(data, size);
    // No file read before (the window's start), and a short previous file.
    const int previous_lengths[] = {0, 5};
    tonara::wvt_contents first;
    for (int previous : previous_lengths) {
        tonara::wvt_contents contents = fuzz_support::within_budget(
            size, [&] { return tonara::read_wvt_text(bytes, previous); });
        require_sane(contents, previous);
        if (previous == previous_lengths[0]) {
            if (contents.accepted)
                require_write_back(contents);
            first = std::move(contents);
            continue;
        }
        // The header is read before the data section, so what the file before
        // left behind cannot change it; with its own [length] line the file
        // reads the same whatever came before.
        FUZZ_REQUIRE(same(contents.frequency, first.frequency));
        FUZZ_REQUIRE(same(contents.amplitude, first.amplitude));
        FUZZ_REQUIRE(same(contents.offset, first.offset));
        FUZZ_REQUIRE(contents.length == first.length);
        if (first.length) {
            FUZZ_REQUIRE(contents.accepted == first.accepted);
            FUZZ_REQUIRE(contents.samples == first.samples);
        }
    }
    return 0;
}
