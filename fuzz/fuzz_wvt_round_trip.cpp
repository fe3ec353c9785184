// Write, then read: a waveform and output settings made from the fuzzer's
// bytes, bounded to what the window can hold, are composed into .wvt text
// and read back. Everything must come back as written, within the rounding
// of the written forms:
//   frequency, amplitude, offset: six significant digits, so within half a
//     unit of the sixth digit (5e-6 of the value), sign of the offset kept;
//     magnitudes below 1e-100 are written, and read back, as 0;
//   synthesised samples: truncated to integers, so exactly trunc(sample);
//   CSV-sourced samples: five decimals, so within 0.000005 (plus the last
//     bit of the double read back).
// CSV samples are kept to magnitudes below 1e9: a data value of the format
// holds at most 18 characters, so larger ones cannot be written at all.
#include "core/output/output_entry.h"
#include "core/files/csv_format.h"
#include "core/files/wvt_format.h"
#include "core/signal/synthesis.h"

#include "fuzz_support.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using tonara::sample_count;

namespace {

constexpr double csv_magnitude = 1e9;

// A double in [low, high]: spread evenly, spread over the binary exponents
// (which reaches tiny and subnormal values), or one of the bounds.
double value_in(FuzzedDataProvider &in, double low, double high)
{
    switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0:
        return in.ConsumeFloatingPointInRange(low, high);
    case 1: {
        const int top = std::ilogb(std::max(std::fabs(low), std::fabs(high)));
        const int bottom = low > 0 ? std::ilogb(low) : -1075;
        const double magnitude = std::ldexp(1.0 + in.ConsumeProbability<double>(),
                                            in.ConsumeIntegralInRange(bottom, top));
        const double value = low < 0 && in.ConsumeBool() ? -magnitude : magnitude;
        return std::clamp(value, low, high);
    }
    case 2:
        return low;
    default:
        return high;
    }
}

// A count from 1 to most, spread evenly over its binary magnitudes so that
// most runs stay short and fast.
int count_up_to(FuzzedDataProvider &in, int most)
{
    const int bits = in.ConsumeIntegralInRange(0, 16);
    return in.ConsumeIntegralInRange(1, std::min(most, 1 << bits));
}

std::string date_text(FuzzedDataProvider &in)
{
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d",
                  in.ConsumeIntegralInRange(1970, 9999), in.ConsumeIntegralInRange(1, 12),
                  in.ConsumeIntegralInRange(1, 31), in.ConsumeIntegralInRange(0, 23),
                  in.ConsumeIntegralInRange(0, 59), in.ConsumeIntegralInRange(0, 59));
    return text;
}

bool six_digits(double read, double written)
{
    if (std::fabs(written) < 1e-100)
        return read == 0;
    return std::fabs(read - written) <= 5.000001e-6 * std::fabs(written) &&
           std::signbit(read) == std::signbit(written);
}

void require_settings(const tonara::wvt_contents &contents, const tonara::wave_settings &written)
{
    FUZZ_REQUIRE(contents.frequency && contents.amplitude && contents.offset);
    if (!six_digits(*contents.frequency, written.frequency) ||
        !six_digits(*contents.amplitude, written.amplitude) ||
        !six_digits(*contents.offset, written.offset))
        fuzz_support::broken("settings %.17g Hz, %.17g V, %.17g V read back as %.17g, %.17g, %.17g",
                             written.frequency, written.amplitude, written.offset,
                             *contents.frequency, *contents.amplitude, *contents.offset);
    // A value the window could hold comes back as one it can hold: the
    // window takes it as it is, without pulling it into range.
    FUZZ_REQUIRE(tonara::frequency_setting(*contents.frequency).value == *contents.frequency);
    FUZZ_REQUIRE(tonara::amplitude_setting(*contents.amplitude).value == *contents.amplitude);
    FUZZ_REQUIRE(tonara::offset_setting(*contents.offset).value == *contents.offset);
}

tonara::wvt_contents read_back(const std::string &text, const tonara::wave_settings &settings)
{
    const tonara::wvt_contents contents = tonara::read_wvt_text(text, 0);
    if (!contents.accepted)
        fuzz_support::broken("the reader rejects what the writer wrote:\n%.600s", text.c_str());
    require_settings(contents, settings);
    return contents;
}

void synthesized(FuzzedDataProvider &in, const tonara::wave_settings &settings)
{
    const int count = count_up_to(in, sample_count);
    std::vector<double> samples(std::size_t(count), 0.0);
    for (double &sample : samples)
        sample = in.ConsumeBool() ? value_in(in, 0.0, 16383.0)
                                  : double(in.ConsumeIntegralInRange(0, 16383));
    const std::string text = tonara::compose_synthesized_wvt(settings, samples.data(), count);
    const tonara::wvt_contents contents = read_back(text, settings);
    FUZZ_REQUIRE(contents.length == count);
    FUZZ_REQUIRE(contents.samples.size() == samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i)
        if (contents.samples[i] != std::trunc(samples[i]))
            fuzz_support::broken("sample %zu: %.17g read back as %.17g", i, samples[i],
                                 contents.samples[i]);
}

std::string shortest(double value)
{
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

void csv_sourced(FuzzedDataProvider &in, const tonara::wave_settings &settings)
{
    // A CSV file as a scope writes it: a heading, then one sample a line, the
    // count in field 6 of line 2.
    const int lines = count_up_to(in, sample_count + 10);
    const bool stated = in.ConsumeBool();
    const int count_field = stated ? lines : in.ConsumeIntegralInRange(-10, sample_count + 10);
    const char *line_end = in.ConsumeBool() ? "\r\n" : "\n";
    // Now and then samples too large for a .wvt value, which are not saved.
    const double magnitude = in.ConsumeBool() ? csv_magnitude : 1e14;
    std::vector<double> written(std::size_t(lines), 0.0);
    std::string csv_text = std::string("time,volts") + line_end;
    for (int i = 0; i < lines; ++i) {
        written[std::size_t(i)] = value_in(in, -magnitude, magnitude);
        csv_text += shortest(written[std::size_t(i)]);
        if (i == 0)
            csv_text += ",,,,," + std::to_string(count_field);
        csv_text += line_end;
    }

    const tonara::csv_samples csv = tonara::read_csv_text(csv_text);
    const int count = std::clamp(count_field, 2, sample_count);
    FUZZ_REQUIRE(csv.count == count);
    FUZZ_REQUIRE(csv.present == std::min(count, lines));
    for (int i = 0; i < csv.present; ++i)
        FUZZ_REQUIRE(csv.samples[std::size_t(i)] == written[std::size_t(i)]);

    const std::string text =
        tonara::compose_csv_sourced_wvt(settings, csv.range_min, csv.range_max, csv);
    // What the save refuses is exactly what would not read back.
    if (tonara::first_unwritable_sample(csv) >= 0) {
        FUZZ_REQUIRE(!tonara::read_wvt_text(text, 0).accepted);
        return;
    }
    const tonara::wvt_contents contents = read_back(text, settings);
    FUZZ_REQUIRE(contents.length == csv.present);
    FUZZ_REQUIRE(contents.samples.size() == std::size_t(csv.present));
    for (std::size_t i = 0; i < contents.samples.size(); ++i) {
        const double sample = written[i];
        const double tolerance = 5e-6 + std::fabs(sample) * 4e-16;
        if (!(std::fabs(contents.samples[i] - sample) <= tolerance))
            fuzz_support::broken("CSV sample %zu: %.17g read back as %.17g", i, sample,
                                 contents.samples[i]);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    tonara::wave_settings settings;
    settings.frequency = value_in(in, 0.001, 2000000.0);
    settings.amplitude = value_in(in, 0.001, 10.0);
    settings.offset = value_in(in, -5.0, 5.0);
    settings.date = date_text(in);
    if (in.ConsumeBool())
        csv_sourced(in, settings);
    else
        synthesized(in, settings);
    return 0;
}
