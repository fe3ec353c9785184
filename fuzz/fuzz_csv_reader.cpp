// Hostile CSV files. The reader never rejects one; whatever the bytes, it
// must hold between 2 and 32768 finite samples, keep to its time budget, and
// keep a data range that contains every sample.
#include "core/files/csv_format.h"
#include "core/signal/synthesis.h"

#include "fuzz_support.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, std::size_t size)
{
    const std::string_view bytes = fuzz_support::as_text(data, size);
    const tonara::csv_samples csv =
        fuzz_support::within_budget(size, [&] { return tonara::read_csv_text(bytes); });

    FUZZ_REQUIRE(csv.count >= 2 && csv.count <= tonara::sample_count);
    FUZZ_REQUIRE(csv.samples.size() == std::size_t(csv.count));
    FUZZ_REQUIRE(csv.present >= 0 && csv.present <= csv.count);
    FUZZ_REQUIRE(csv.count_text.size() <= size);
    FUZZ_REQUIRE(std::isfinite(csv.range_min) && std::isfinite(csv.range_max));
    for (int i = 0; i < csv.count; ++i) {
        const double sample = csv.samples[std::size_t(i)];
        FUZZ_REQUIRE(std::isfinite(sample));
        // Samples the file does not hold are zero.
        if (i >= csv.present)
            FUZZ_REQUIRE(sample == 0.0);
        if (!(csv.range_min <= sample && sample <= csv.range_max))
            fuzz_support::broken("sample %d (%.17g) outside the range %.17g..%.17g", i, sample,
                                 csv.range_min, csv.range_max);
    }
    return 0;
}
