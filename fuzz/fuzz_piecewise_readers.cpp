// The readers over a device, which get a file in pieces: whatever the bytes
// and wherever the pieces split them (a CR LF pair, a value, a key), they
// must give what the parsers give for the whole text in memory.
#include "core/files/file_reading.h"

#include "fuzz_support.h"
#include "piece_device.h"

// First byte: the piece size (1..64); second: the count a .wvt file without
// [length] uses (0..63); the rest is the file.
extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, std::size_t size)
{
    if (size < 2)
        return 0;
    const qint64 piece = 1 + data[0] % 64;
    const int previous_length = data[1] % 64;
    const std::string_view text = fuzz_support::as_text(data + 2, size - 2);

    const tonara::wvt_contents whole = tonara::read_wvt_text(text, previous_length);
    fuzz_support::piece_device wvt_in(text, piece);
    const tonara::wvt_reading pieces = tonara::read_wvt_device(wvt_in, previous_length);
    FUZZ_REQUIRE(pieces.status.problem != tonara::file_problem::unreadable);
    FUZZ_REQUIRE(pieces.contents.accepted == whole.accepted);
    FUZZ_REQUIRE(pieces.contents.frequency == whole.frequency);
    FUZZ_REQUIRE(pieces.contents.amplitude == whole.amplitude);
    FUZZ_REQUIRE(pieces.contents.offset == whole.offset);
    FUZZ_REQUIRE(pieces.contents.length == whole.length);
    FUZZ_REQUIRE(pieces.contents.samples == whole.samples);

    const tonara::csv_contents whole_contents = tonara::read_csv_layout(text);
    const tonara::csv_samples &csv_whole = whole_contents.csv;
    fuzz_support::piece_device csv_in(text, piece);
    const tonara::csv_reading csv = tonara::read_csv_device(csv_in);
    FUZZ_REQUIRE(csv.status.problem != tonara::file_problem::unreadable);
    if (csv.status.ok()) {
        FUZZ_REQUIRE(csv.layout.kind == whole_contents.layout.kind);
        FUZZ_REQUIRE(csv.layout.column == whole_contents.layout.column);
        FUZZ_REQUIRE(csv.csv.samples == csv_whole.samples);
        FUZZ_REQUIRE(csv.csv.count_text == csv_whole.count_text);
        FUZZ_REQUIRE(csv.csv.present == csv_whole.present);
        FUZZ_REQUIRE(csv.csv.range_min == csv_whole.range_min);
        FUZZ_REQUIRE(csv.csv.range_max == csv_whole.range_max);
    } else if (whole_contents.layout.refusal == tonara::csv_refusal::none) {
        // A file with samples is refused only for a line longer than any
        // sample line.
        FUZZ_REQUIRE(text.size() > std::size_t(tonara::csv_line_limit));
    }
    return 0;
}
