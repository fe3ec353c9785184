// Which samples a CSV file holds. Files with a whole-number count in field 6
// of line 2 are read as they always were (the "written" layout). Exports from
// other instruments and tools carry header and settings lines, index or time
// columns and any number of channels; for them the block of numeric lines and
// the column holding the samples are found from the file's own text.
#pragma once

#include "core/files/csv_format.h"
#include "core/files/csv_text.h"

#include <QString>

#include <cstdint>
#include <string_view>

namespace tonara {

enum class csv_layout_kind {
    written,  // count in field 6 of line 2, samples from line 2 on
    plain,    // every line of the data block, as the user asked
    detected, // every line of the data block, chosen without being asked
};

enum class csv_layout_choice { automatic, written, plain };

enum class csv_refusal {
    none,
    no_numbers,          // no line holds a number
    no_sample_column,    // every numeric column is an index or time axis
    one_line,            // the data block is a single line
    column_not_a_number, // the column asked for holds something else
};

// Lines before the data block (headings, instrument settings) are looked
// through up to this many, blank lines not counted; the block found may then
// run on to the end.
constexpr int csv_probe_lines = 4096;

// The highest field a caller may name for the samples.
constexpr int max_csv_column = 9999;

struct csv_options
{
    csv_layout_choice layout = csv_layout_choice::automatic;
    int column = 0; // 1-based field of the samples; 0: field 1 written, else detected
};

struct csv_layout
{
    csv_layout_kind kind = csv_layout_kind::written;
    int column = 1;             // 1-based field the samples come from
    char separator = ',';       // between the fields of the data block
    std::uint64_t block_fields = 0; // bit c-1: field c holds a number on every block line
    long long first_line = 2;   // 1-based line of the first sample
    long long data_lines = 0;   // lines of the data block (plain, detected)
    bool more_lines = false;    // the text ended inside the block (or the extra lines) before the file did
    long long extra_lines = 0;  // written: numeric lines after those the count takes
    csv_refusal refusal = csv_refusal::none;
    long long refusal_line = 0; // column_not_a_number: the line where it is not
};

struct csv_contents
{
    csv_layout layout;
    csv_samples csv; // empty samples when refused
};

// Reads the samples of a CSV text. whole_file false: text is only the leading
// part of a larger file, so a data block that reaches its end goes on beyond.
// Samples are limited to the first sample_count lines of the block.
csv_contents read_csv_layout(std::string_view text, const csv_options &options = {},
                            bool whole_file = true);

// A line after those read, for counting how far a data block goes on.
enum class block_line { blank, data, other };

block_line classify_block_line(std::string_view line, const csv_layout &layout);

// True when line 2 holds the count of the written layout: a whole number in
// field 6, where line 3 does not hold a number in field 6 too (then field 6
// is a column of a table, not a count).
bool has_written_count(std::string_view text);

// Why a file was refused, in English or Chinese (problem_text of its status).
QString refusal_reason(const csv_layout &layout, bool english);

// The lines of the block ("50000", or "more than 50000" when the text ended
// inside it); for the written layout, those after the count.
QString data_line_count(const csv_layout &layout, bool english);

const char *layout_name(csv_layout_kind kind);

} // namespace tonara
