// Hostile CSV files through the layout reader, as the window and tonara-cli
// read them: automatically, as a plain block with a field asked for, and as
// the leading part of a larger file. Whatever the bytes, a file is either
// refused without samples or gives 2..32768 finite samples inside their data
// range, from a field that exists, within the time budget.
#include "core/files/csv_layout.h"
#include "core/signal/synthesis.h"

#include "fuzz_support.h"

#include <cmath>

namespace {

void check(const tonara::csv_contents &read, const tonara::csv_options &options, std::size_t size)
{
    const tonara::csv_layout &layout = read.layout;
    const tonara::csv_samples &csv = read.csv;
    if (layout.refusal != tonara::csv_refusal::none) {
        FUZZ_REQUIRE(layout.kind != tonara::csv_layout_kind::written);
        FUZZ_REQUIRE(csv.samples.empty());
        FUZZ_REQUIRE(!tonara::refusal_reason(layout, true).isEmpty());
        FUZZ_REQUIRE(!tonara::refusal_reason(layout, false).isEmpty());
        return;
    }
    FUZZ_REQUIRE(layout.column >= 1);
    if (options.column > 0)
        FUZZ_REQUIRE(layout.column == options.column);
    FUZZ_REQUIRE(csv.count >= 2 && csv.count <= tonara::sample_count);
    FUZZ_REQUIRE(csv.samples.size() == std::size_t(csv.count));
    FUZZ_REQUIRE(csv.present >= 0 && csv.present <= csv.count);
    if (layout.kind != tonara::csv_layout_kind::written) {
        // Every sample is a line of the block, and only a full waveform
        // leaves lines of it out.
        FUZZ_REQUIRE(csv.present == csv.count);
        FUZZ_REQUIRE(layout.data_lines >= csv.count);
        FUZZ_REQUIRE(layout.data_lines == csv.count || csv.count == tonara::sample_count);
        FUZZ_REQUIRE(layout.first_line >= 1 && std::size_t(layout.first_line) <= size + 1);
        FUZZ_REQUIRE(layout.block_fields != 0);
    }
    FUZZ_REQUIRE(std::isfinite(csv.range_min) && std::isfinite(csv.range_max));
    for (int i = 0; i < csv.count; ++i) {
        const double sample = csv.samples[std::size_t(i)];
        FUZZ_REQUIRE(std::isfinite(sample));
        if (!(csv.range_min <= sample && sample <= csv.range_max))
            fuzz_support::broken("sample %d (%.17g) outside the range %.17g..%.17g", i, sample,
                                 csv.range_min, csv.range_max);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, std::size_t size)
{
    const std::string_view bytes = fuzz_support::as_text(data, size);

    const tonara::csv_options automatic;
    const tonara::csv_contents read = fuzz_support::within_budget(
        size, [&] { return tonara::read_csv_layout(bytes, automatic); });
    check(read, automatic, size);
    // The written layout is chosen exactly when line 2 holds a count.
    FUZZ_REQUIRE((read.layout.kind == tonara::csv_layout_kind::written)
                 == tonara::has_written_count(bytes));

    tonara::csv_options plain;
    plain.layout = tonara::csv_layout_choice::plain;
    plain.column = 2;
    check(fuzz_support::within_budget(size, [&] { return tonara::read_csv_layout(bytes, plain, false); }),
          plain, size);
    return 0;
}
