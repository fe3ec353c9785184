// A waveform file read the way the Open command reads it, without a window:
// the reader chosen by the path, the header values as the entry fields take
// them and the samples as read. Also the date stamped into a saved file.
#pragma once

#include "core/output/output_entry.h"
#include "core/files/csv_layout.h"
#include "core/files/file_status.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace tonara {

enum class waveform_kind { none, wvt, csv };

// ".wvt" anywhere in the path, in any letter case, picks the .wvt reader;
// otherwise ".csv" picks the CSV reader; any other path is not read.
waveform_kind waveform_kind_of(const QString &path);

struct opened_waveform
{
    waveform_kind kind = waveform_kind::none;
    file_status status; // ok: the reader took it; else why not, the one thing to check

    // Header values of a .wvt file, limited as the fields show them; a value
    // whose line is missing leaves its field as it was.
    std::optional<output_setting> frequency;
    std::optional<output_setting> amplitude;
    std::optional<output_setting> offset;
    std::optional<int> length; // [length] of a .wvt file

    std::vector<double> samples; // when ok: as read, not rescaled
    csv_samples csv;             // a CSV file's count, count text and data range

    // When a .wvt file was read: what saving it again writes (wvt_contents).
    std::string range_text;
    std::string data_text;
    csv_layout layout;           // how a CSV file was read, or why it was refused
};

// previous_length is the count kept from the last file read, used by a .wvt
// file without a [length] line; a window that has read no file has 0. Only
// a regular file is read (links followed), and only as far as its format
// goes.
opened_waveform open_waveform_file(const QString &path, int previous_length);

// The same with the reader already chosen; csv tells how a CSV file is read.
opened_waveform open_waveform_file(const QString &path, waveform_kind kind, int previous_length,
                                   const csv_options &csv = {});

// Why a CSV file's samples cannot be saved as a .wvt file, naming the first
// sample too long for a .wvt value; empty when they can.
QString unwritable_sample_text(const csv_samples &csv);

// The samples rescaled for drawing, as the window rescales an opened file.
std::vector<double> samples_to_draw(const opened_waveform &file);

// The [date] of a saved file: local time of saving, 24-hour clock.
constexpr const char *save_date_format = "yyyy-MM-dd hh:mm:ss";
std::string save_date(const QDateTime &when);

// Whether a given [date] text has that form and names a real date and time.
bool is_save_date(const QString &text);

} // namespace tonara
