#include "core/files/csv_layout.h"

#include "core/common/device.h"
#include "core/common/number_text.h"
#include "core/files/csv_text.h"
#include "core/files/file_status.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace tonara {
namespace {

constexpr std::size_t npos = std::string_view::npos;

// Columns whose numbers take part in finding the block and its axes.
constexpr int mask_columns = 64;
// Lines above the block searched for the names of its columns.
constexpr int name_lines = 3;
// Counting data lines stops here: a file this long is "more than" it.
constexpr long long count_limit = 1LL << 24;

struct line_shape
{
    std::uint64_t numeric = 0; // bit c-1: field c is a number
    bool blank = true;         // no field holds anything
    bool pure = false;         // every field that holds something is a number
};

std::uint64_t bit(int column)
{
    return std::uint64_t(1) << (column - 1);
}

// The shape of a line; numbers, when given, receives the numbers of fields
// 1..wanted (index column - 1). Only those are cleared for each line: the
// reading of a long file runs through here once or twice a line.
line_shape shape_of(std::string_view line, char separator, std::vector<field_number> *numbers = nullptr,
                    int wanted = 0)
{
    line_shape shape;
    bool text_seen = false;
    if (numbers)
        numbers->assign(std::size_t(wanted), field_number());
    for_each_field(line, separator, [&](int column, std::string_view text) {
        if (text.empty())
            return true;
        shape.blank = false;
        const field_number n = read_field_number(text);
        if (!n.ok) {
            text_seen = true;
        } else if (column <= mask_columns) {
            shape.numeric |= bit(column);
        }
        if (n.ok && numbers && std::size_t(column) <= numbers->size())
            (*numbers)[std::size_t(column - 1)] = n;
        return true;
    });
    shape.pure = !text_seen && shape.numeric != 0;
    return shape;
}

// How the numbers of a column go from line to line.
struct column_steps
{
    long long count = 0;
    double first = 0.0, last = 0.0;
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
    int scale = INT_MIN;
    bool rising = true;

    void add(const field_number &n)
    {
        if (count == 0) {
            first = n.value;
        } else {
            const double step = n.value - last;
            if (!(step > 0))
                rising = false;
            low = std::min(low, step);
            high = std::max(high, step);
        }
        last = n.value;
        scale = std::max(scale, n.scale);
        ++count;
    }

    // Strictly increasing by one step, within the resolution the numbers
    // are written with: an index, or time stamps.
    bool steady() const
    {
        if (count < 3 || !rising)
            return false;
        const double mean = (last - first) / double(count - 1);
        const double resolution = scale < 0 ? std::pow(10.0, scale) : 0.0;
        const double slack = 2 * resolution + 1e-9 * std::fabs(mean);
        return high - mean <= slack && mean - low <= slack;
    }
};

std::string lower(std::string_view text)
{
    std::string out(text);
    for (char &c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return out;
}

bool starts_with(const std::string &text, std::string_view start)
{
    return text.size() >= start.size() && std::string_view(text).substr(0, start.size()) == start;
}

// A column heading that names an index or a time axis.
bool is_axis_name(std::string_view heading)
{
    const std::string name = lower(heading);
    static const char *const names[] = {"x", "t", "s", "n", "#", "no", "no.", "nr", "nr.",
                                        "sec", "secs", "seq", "idx", "sample", "samples",
                                        "point", "points", "pt", "step", "x axis", "xaxis"};
    for (const char *known : names)
        if (name == known)
            return true;
    static const char *const starts[] = {"time", "second", "sequence", "index", "x-axis",
                                         "sample no", "sample number", "point no"};
    for (const char *start : starts)
        if (starts_with(name, start))
            return true;
    static const char *const units[] = {"[s]", "(s)", "[ms]", "(ms)", "[us]", "(us)", "[ns]",
                                        "(ns)", "[sec]", "(sec)", "/s", "[\xc2\xb5s]", "(\xc2\xb5s)"};
    for (const char *unit : units)
        if (name.find(unit) != std::string::npos)
            return true;
    return false;
}

// "Inverted = ,NO,NO" or "Probe: ,10X": a setting named in its first field,
// its values in the others.
bool is_settings_line(std::string_view line, char separator)
{
    const std::string_view key = field_of(line, separator, 1);
    return !key.empty() && (key.back() == '=' || key.back() == ':');
}

// The separator that makes the most lines all numbers: a comma, else a
// semicolon or a tab as some exports use.
char choose_separator(const std::vector<std::string_view> &lines)
{
    char best = ',';
    std::size_t best_pure = 0;
    for (char separator : {',', ';', '\t'}) {
        std::size_t pure = 0;
        for (std::string_view line : lines)
            if (separator == ',' || has_separator(line, separator))
                pure += shape_of(line, separator).pure ? 1 : 0;
        if (pure > best_pure) {
            best = separator;
            best_pure = pure;
        }
    }
    return best;
}

// Written layout: numeric lines beyond those the count takes. to_end tells
// that they went on to the end of the text.
long long lines_beyond_count(std::string_view text, int count, int column, bool &to_end)
{
    to_end = false;
    lf_lines lines(text);
    std::string_view line;
    for (int skipped = 0; skipped < 1 + count; ++skipped)
        if (!lines.next(line))
            return 0;
    long long extra = 0;
    std::vector<field_number> numbers;
    while (extra < count_limit) {
        if (!lines.next(line)) {
            to_end = extra > 0;
            break;
        }
        const line_shape shape = shape_of(line, ',', &numbers, column);
        if (shape.blank)
            continue;
        if (!shape.pure || !numbers[std::size_t(column - 1)].ok)
            break;
        ++extra;
    }
    return extra;
}

csv_contents refuse(csv_contents reading, csv_refusal why, long long line = 0)
{
    reading.layout.refusal = why;
    reading.layout.refusal_line = line;
    reading.csv = csv_samples();
    reading.csv.count = 0;
    reading.csv.samples.clear();
    return reading;
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// The written layout: the count from field 6 of line 2, the samples from
// line 2 on, and the numeric lines after those the count takes.
csv_contents read_written_layout(std::string_view text, const csv_options &options, bool whole_file)
{
    csv_contents reading;
    csv_layout &layout = reading.layout;
    layout.kind = csv_layout_kind::written;
    layout.column = options.column > 0 ? options.column : 1;
    reading.csv = read_csv_text(text, layout.column);
    layout.data_lines = reading.csv.present;
    if (reading.csv.present == reading.csv.count) {
        bool to_end = false;
        layout.extra_lines = lines_beyond_count(text, reading.csv.count, layout.column, to_end);
        layout.more_lines = to_end && !whole_file;
    }
    return reading;
}

// A line of the first ones looked through, with its shape.
struct probed
{
    std::string_view text;
    line_shape shape;
};

// The lines looked through for the block: up to csv_probe_lines that are not
// blank (CR CR LF files have a blank one after each).
std::vector<std::string_view> probe_lines(std::string_view text)
{
    std::vector<std::string_view> heads;
    any_lines lines(text);
    std::string_view line;
    int filled = 0;
    while (filled < csv_probe_lines && lines.next(line)) {
        heads.push_back(line);
        if (!without_blanks(line).empty())
            ++filled;
    }
    return heads;
}

// The anchor: the longest run of lines that hold nothing but numbers, in
// the same fields (blank lines between them do not count). On a tie the
// later run wins: data follow the settings. npos when no line is all numbers.
std::size_t find_anchor(const std::vector<probed> &probe)
{
    std::size_t anchor = npos;
    std::size_t anchor_lines = 0;
    for (std::size_t i = 0; i < probe.size();) {
        if (!probe[i].shape.pure) {
            ++i;
            continue;
        }
        const std::uint64_t fields = probe[i].shape.numeric;
        std::size_t run = 0;
        std::size_t last = i;
        for (std::size_t j = i; j < probe.size(); ++j) {
            const line_shape &shape = probe[j].shape;
            if (shape.blank)
                continue;
            if (!shape.pure || shape.numeric != fields)
                break;
            ++run;
            last = j;
        }
        if (run >= anchor_lines) {
            anchor = i;
            anchor_lines = run;
        }
        i = last + 1;
    }
    return anchor;
}

// A line of the block: numbers in every field of the anchor's, whatever else
// it holds (labels beside the data, as some scopes write their settings).
bool in_block(const line_shape &shape, std::uint64_t fields)
{
    return (shape.numeric & fields) == fields;
}

// The data block of a file read as plain or detected.
struct data_block
{
    std::string_view text;                  // from the block's first line to the end
    std::vector<int> columns;               // its numeric fields, 1-based
    std::vector<std::string_view> headings; // lines above it that are not blank, nearest first
};

// Finds the block from the first lines: the anchor widened to every
// neighbouring line in the block. Sets the layout's separator, block fields
// and first line; false when no line holds only numbers.
bool find_block(std::string_view text, csv_layout &layout, data_block &block)
{
    const std::vector<std::string_view> heads = probe_lines(text);
    layout.separator = choose_separator(heads);
    std::vector<probed> probe;
    probe.reserve(heads.size());
    for (std::string_view line : heads)
        probe.push_back({line, shape_of(line, layout.separator)});
    const std::size_t anchor = find_anchor(probe);
    if (anchor == npos)
        return false;

    const std::uint64_t fields = probe[anchor].shape.numeric;
    layout.block_fields = fields;
    std::size_t start = anchor;
    for (std::size_t i = anchor; i-- > 0;) {
        if (probe[i].shape.blank)
            continue;
        if (!in_block(probe[i].shape, fields))
            break;
        start = i;
    }
    for (std::size_t i = start; i-- > 0 && int(block.headings.size()) < name_lines;)
        if (!probe[i].shape.blank)
            block.headings.push_back(probe[i].text);
    for (int c = 1; c <= mask_columns; ++c)
        if (fields & bit(c))
            block.columns.push_back(c);

    block.text = text.substr(std::size_t(probe[start].text.data() - text.data()));
    // Line numbers for messages count every line end, whatever its kind.
    layout.first_line = 1;
    any_lines lines(text);
    std::string_view line;
    while (lines.next(line) && line.data() < probe[start].text.data())
        ++layout.first_line;
    return true;
}

// What the first pass over the block gathers.
struct block_pass
{
    std::vector<column_steps> steps;       // of each numeric column, over the lines read
    std::vector<std::vector<double>> kept; // each column's samples, when there are few columns
    std::vector<double> samples;           // the column asked for
    long long refusal_line = 0;            // where the column asked for is not a number
};

// First pass: counts the block's lines into the layout, follows the steps of
// each numeric column over the lines that will be read, checks a column
// asked for. False when that column is not a number on some line.
bool pass_block(const data_block &block, int asked, bool whole_file, csv_layout &layout,
                block_pass &pass)
{
    const std::vector<int> &columns = block.columns;
    pass.steps.assign(columns.size(), column_steps());
    // With few numeric columns each one's samples are kept as they pass, so
    // that the lines need not be read again once the column is chosen.
    const bool keep_columns = asked == 0 && columns.size() <= 4;
    pass.kept.assign(keep_columns ? columns.size() : 0, std::vector<double>());
    std::vector<field_number> numbers;
    any_lines lines(block.text);
    std::string_view line;
    long long line_number = layout.first_line - 1;
    bool block_ended = false;
    while (lines.next(line)) {
        ++line_number;
        const line_shape shape =
            shape_of(line, layout.separator, &numbers, std::max(asked, columns.back()));
        if (shape.blank)
            continue;
        if (!in_block(shape, layout.block_fields)) {
            block_ended = true;
            break;
        }
        ++layout.data_lines;
        if (layout.data_lines <= sample_count) {
            for (std::size_t k = 0; k < columns.size(); ++k)
                pass.steps[k].add(numbers[std::size_t(columns[k] - 1)]);
            for (std::size_t k = 0; k < pass.kept.size(); ++k)
                pass.kept[k].push_back(numbers[std::size_t(columns[k] - 1)].value);
            if (asked > 0) {
                const field_number &n = numbers[std::size_t(asked - 1)];
                if (!n.ok) {
                    pass.refusal_line = line_number;
                    return false;
                }
                pass.samples.push_back(n.value);
            }
        }
        if (layout.data_lines >= count_limit) {
            layout.more_lines = !lines.at_end();
            break;
        }
    }
    if (!block_ended && !whole_file)
        layout.more_lines = true;
    return true;
}

// The column of the samples when none is asked for: the first that is not an
// axis. A column that only steps like one (not named as one) is still the
// samples when nothing else is: a bare ramp, or a ramp beside its index.
// 0 when every column is named as an axis.
int choose_column(const data_block &block, char separator, const std::vector<column_steps> &steps)
{
    // A column's own heading is the nearest text in its field above the
    // block; a settings line's values ("Inverted = ","NO") are no heading,
    // nor is anything above the heading itself.
    auto named = [&](int column) {
        for (std::string_view heading : block.headings) {
            if (is_settings_line(heading, separator))
                continue;
            const std::string_view name = field_of(heading, separator, column);
            if (!name.empty())
                return is_axis_name(name);
        }
        return false;
    };
    const std::vector<int> &columns = block.columns;
    for (std::size_t k = 0; k < columns.size(); ++k)
        if (!named(columns[k]) && !steps[k].steady())
            return columns[k];
    for (std::size_t k = columns.size() > 1 ? 1 : 0; k < columns.size(); ++k)
        if (!named(columns[k]))
            return columns[k];
    return 0;
}

// The chosen column's samples: kept by the first pass, or read again.
std::vector<double> column_samples(const data_block &block, const csv_layout &layout, block_pass &pass)
{
    std::vector<double> samples;
    for (std::size_t k = 0; k < pass.kept.size(); ++k)
        if (block.columns[k] == layout.column)
            samples = std::move(pass.kept[k]);
    any_lines again(block.text);
    std::string_view line;
    std::vector<field_number> numbers;
    const long long wanted = std::min<long long>(layout.data_lines, sample_count);
    while (static_cast<long long>(samples.size()) < wanted && again.next(line)) {
        const line_shape shape = shape_of(line, layout.separator, &numbers, layout.column);
        if (!shape.blank)
            samples.push_back(numbers[std::size_t(layout.column - 1)].value);
    }
    return samples;
}

} // namespace

block_line classify_block_line(std::string_view line, const csv_layout &layout)
{
    const line_shape shape = shape_of(line, layout.separator);
    if (shape.blank)
        return block_line::blank;
    if (layout.block_fields != 0 && (shape.numeric & layout.block_fields) == layout.block_fields)
        return block_line::data;
    return block_line::other;
}

bool has_written_count(std::string_view text)
{
    lf_lines lines(text);
    std::string_view line;
    if (!lines.next(line) || !lines.next(line))
        return false;
    // Field 6 as the written reader cuts it: commas only, no quotes.
    std::string_view count = without_blanks(comma_field(line, 6));
    if (!count.empty() && count.front() == '+')
        count.remove_prefix(1);
    if (count.empty() || !std::all_of(count.begin(), count.end(), is_digit))
        return false;
    if (lines.next(line) && read_field_number(without_blanks(comma_field(line, 6))).ok)
        return false;
    return true;
}

csv_contents read_csv_layout(std::string_view text, const csv_options &options, bool whole_file)
{
    if (options.layout == csv_layout_choice::written
        || (options.layout == csv_layout_choice::automatic && has_written_count(text)))
        return read_written_layout(text, options, whole_file);

    csv_contents reading;
    csv_layout &layout = reading.layout;
    layout.kind = options.layout == csv_layout_choice::plain ? csv_layout_kind::plain
                                                             : csv_layout_kind::detected;
    data_block block;
    if (!find_block(text, layout, block))
        return refuse(reading, csv_refusal::no_numbers);
    const int asked = options.column;
    block_pass pass;
    if (!pass_block(block, asked, whole_file, layout, pass)) {
        layout.column = asked;
        return refuse(reading, csv_refusal::column_not_a_number, pass.refusal_line);
    }
    if (layout.data_lines < 2) {
        layout.column = asked > 0 ? asked : block.columns.front();
        return refuse(reading, csv_refusal::one_line, layout.first_line);
    }

    std::vector<double> samples;
    if (asked > 0) {
        layout.column = asked;
        samples = std::move(pass.samples);
    } else {
        const int chosen = choose_column(block, layout.separator, pass.steps);
        if (chosen == 0)
            return refuse(reading, csv_refusal::no_sample_column);
        layout.column = chosen;
        samples = column_samples(block, layout, pass);
    }

    csv_samples &csv = reading.csv;
    csv.count = int(samples.size());
    csv.present = csv.count;
    csv.count_text = std::to_string(csv.count);
    csv.samples = std::move(samples);
    widen_range(csv.samples, csv.range_min, csv.range_max);
    return reading;
}

QString refusal_reason(const csv_layout &layout, bool english)
{
    return problem_text(layout_status(layout), english);
}

QString data_line_count(const csv_layout &layout, bool english)
{
    const QString count = QString::number(
        layout.kind == csv_layout_kind::written ? layout.extra_lines : layout.data_lines);
    if (!layout.more_lines)
        return count;
    return english ? QStringLiteral("more than %1").arg(count) : QStringLiteral("超过 %1").arg(count);
}

const char *layout_name(csv_layout_kind kind)
{
    switch (kind) {
    case csv_layout_kind::written:
        return "written";
    case csv_layout_kind::plain:
        return "plain";
    case csv_layout_kind::detected:
        return "detected";
    }
    return "";
}

} // namespace tonara
