// The two readers over an open device, reading no further than the format
// can use, so that a file of any size, or one that never ends, is answered
// at once from its first bytes with bounded memory. The parsers themselves
// work on bytes in memory (csv_format, wvt_format).
#pragma once

#include "core/common/device.h"
#include "core/files/csv_format.h"
#include "core/files/csv_layout.h"
#include "core/files/file_status.h"
#include "core/files/wvt_format.h"

#include <QIODevice>
#include <QString>

#include <string>

namespace tonara {

// Bytes taken from the device per read.
constexpr int read_piece_size = 16384;

// Lines of a CSV file that are read at most, blank lines not counted (a
// CR CR LF line end makes one after every line): room for the lines before
// the data block that the layout looks through, a full block of samples and
// a few more. Lines beyond them are never read.
constexpr int csv_leading_lines = csv_probe_lines;
constexpr int csv_lines_read = csv_leading_lines + sample_count + 8;

// The longest CSV line read, without its line end. A longer line belongs to
// no sample file: reading stops before it, and a file whose samples need it
// is refused.
constexpr int csv_line_limit = 4096;

// The most bytes of CSV lines kept, so that many long lines cannot fill the
// memory either; it is far above what a block of sample lines takes.
constexpr std::size_t csv_text_limit = 16 * 1024 * 1024;

// The leading lines of a CSV file, as they are in the file (line ends
// included), at most csv_lines_read of them that are not blank, and none from the first line
// longer than csv_line_limit, or going past csv_text_limit, on. LF, CR LF and
// a lone CR each end a line.
struct csv_lines
{
    file_status status; // unreadable when the device failed
    std::string text;
    int long_line = 0;        // number (from 1) of the line not taken, 0 if none
    bool over_budget = false; // it went past csv_text_limit rather than its own limit
    bool whole = false;       // text is the whole file
    std::string rest;         // bytes read after the lines kept
};
csv_lines read_csv_lines(QIODevice &in);

// Why a file whose reading stopped at long_line is refused.
QString long_line_reason(const csv_lines &lines);

// The samples of a CSV file; refused (not_csv, with the reason) when they go
// on into a line longer than any sample line, or when the file holds no
// samples (no_samples, with the layout's refusal). A data block that goes on past the
// lines read is not read further: its count is "more than 32768".
struct csv_reading
{
    file_status status;
    csv_samples csv;
    csv_layout layout;
};
csv_reading read_csv_device(QIODevice &in, const csv_options &options = {});

struct wvt_reading
{
    file_status status; // unreadable when the device failed, not_wvt when rejected
    wvt_contents contents;
};
wvt_reading read_wvt_device(QIODevice &in, int previous_length);

} // namespace tonara
