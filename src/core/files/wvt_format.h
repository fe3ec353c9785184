// The ".wvt" waveform text the function generator loads: three comment lines,
// the header lines, then every sample followed by a comma. Header lines end
// in CR CR LF, the bytes the device has always received.
#pragma once

#include "core/common/device.h"
#include "core/files/csv_format.h"

#include <QStringList>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tonara {

struct wave_settings
{
    double frequency = startup_frequency.value; // Hz
    double amplitude = startup_amplitude.value; // V
    double offset = startup_offset.value;       // V
    std::string date;          // "yyyy-MM-dd hh:mm:ss", local time of saving
};

// The file of a synthesised waveform: each sample truncated to an integer.
std::string compose_synthesized_wvt(const wave_settings &settings, const double *samples,
                                    int count);

// The file of a waveform read from a CSV file: the samples the CSV file holds
// in five-decimal form and the range kept when it was opened. [length] names
// the samples actually written, so the file always reads back whole.
std::string compose_csv_sourced_wvt(const wave_settings &settings, double range_min,
                                    double range_max, const csv_samples &csv);

// The file of a waveform read from a .wvt file: the values as they were read,
// so that opening the saved file shows the same as opening the first one.
// range_text and data_text are those of wvt_contents, count the values read.
std::string compose_wvt_sourced_wvt(const wave_settings &settings, const std::string &range_text,
                                    int count, const std::string &data_text);

// What a .wvt file says. Header values are those read up to the end or up to
// the point where the file was rejected; later lines of the same key win.
struct wvt_contents
{
    bool accepted = false;
    std::optional<double> frequency; // Hz, as written (not yet limited)
    std::optional<double> amplitude; // V
    std::optional<double> offset;    // V
    std::optional<int> length;       // the [length] line, limited to 32768
    std::vector<double> samples;     // when accepted: length values

    // What a save of the opened file writes back. The text after "=" of the
    // [datarange] line, up to ";" and without blanks around it (empty when
    // the file has none), and the data section: each value's text as it
    // stands, without the white space and line breaks around it, or 0 when it
    // is not a finite number, each followed by a comma.
    std::string range_text;
    std::string data_text;
};

// previous_length is the count used when the file has no [length] line.
wvt_contents read_wvt_text(std::string_view bytes, int previous_length);

// Where the reader takes a file's bytes from, one piece at a time; an empty
// piece is the end of the file. A piece stays valid until the next call.
class byte_source
{
public:
    virtual ~byte_source() = default;
    virtual std::string_view next_piece() = 0;
};

// The same read from a source, which is asked for no more pieces once the
// reader has what it needs: the header and at most [length] values.
wvt_contents read_wvt(byte_source &in, int previous_length);

// The first sample (from 0) of a CSV file that a .wvt file cannot hold: its
// five-decimal text is longer than the reader takes for one value. -1 when
// every sample compose_csv_sourced_wvt writes reads back.
int first_unwritable_sample(const csv_samples &csv);

// What the device would not load about a file of this path: a name without
// the .wvt suffix, or longer than 8 characters before it. Empty when none.
QStringList device_name_problems(const QString &path);

} // namespace tonara
