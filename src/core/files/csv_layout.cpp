#include "core/files/csv_layout.h"

#include "core/common/device.h"

#include <algorithm>
#include <charconv>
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

// Lines ended by LF, CR LF or a lone CR: exports from older systems end
// their lines with CR alone.
class any_lines
{
public:
    explicit any_lines(std::string_view text) : rest_(text) {}

    bool next(std::string_view &line)
    {
        if (rest_.empty())
            return false;
        const std::size_t end = find_line_end(rest_);
        if (end == npos) {
            line = rest_;
            rest_ = {};
            return true;
        }
        line = rest_.substr(0, end);
        const bool pair = rest_[end] == '\r' && end + 1 < rest_.size() && rest_[end + 1] == '\n';
        rest_.remove_prefix(end + (pair ? 2 : 1));
        return true;
    }
    bool at_end() const { return rest_.empty(); }

private:
    std::string_view rest_;
};

// Lines as the written layout's reader splits them: LF ends a line, the CR
// of a CR LF pair is dropped.
class lf_lines
{
public:
    explicit lf_lines(std::string_view text) : rest_(text) {}

    bool next(std::string_view &line)
    {
        if (rest_.empty())
            return false;
        const std::size_t end = rest_.find('\n');
        line = rest_.substr(0, end);
        rest_ = end == npos ? std::string_view() : rest_.substr(end + 1);
        if (!line.empty() && line.back() == '\r' && end != npos)
            line.remove_suffix(1);
        return true;
    }

private:
    std::string_view rest_;
};

bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && is_blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Calls take(number, text) for the fields 1, 2, ... of a line, each without
// the blanks around it and without its quotes (a separator inside quotes
// does not end a field); stops early when take returns false.
template <class Take>
void for_each_field(std::string_view line, char separator, Take take)
{
    std::size_t at = 0;
    for (int number = 1;; ++number) {
        std::size_t start = at;
        while (start < line.size() && line[start] != separator && is_blank(line[start]))
            ++start;
        std::string_view text;
        std::size_t end = npos;
        if (start < line.size() && line[start] == '"') {
            std::size_t close = start + 1;
            while ((close = line.find('"', close)) != npos && close + 1 < line.size()
                   && line[close + 1] == '"')
                close += 2;
            std::size_t after = close == npos ? line.size() : close + 1;
            while (after < line.size() && line[after] != separator && is_blank(line[after]))
                ++after;
            if (close == npos) {
                text = line.substr(start + 1);
            } else if (after == line.size() || line[after] == separator) {
                text = line.substr(start + 1, close - start - 1);
                end = after == line.size() ? npos : after;
            } else {
                // More after the closing quote ("0";1.5 read with commas):
                // not a quoted field but text, up to the next separator.
                end = line.find(separator, after);
                text = line.substr(start, end == npos ? npos : end - start);
            }
        } else {
            end = line.find(separator, start);
            text = line.substr(start, end == npos ? npos : end - start);
        }
        if (!take(number, trimmed(text)) || end == npos)
            return;
        at = end + 1;
    }
}

struct number
{
    bool ok = false;
    double value = 0.0;
    int scale = 0; // power of ten of the last digit written: 2 decimals give -2
};

// A decimal number, C rules: sign, digits with an optional point, optional
// exponent, nothing else. "1,5" is not one: a decimal comma is not guessed.
number parse_number(std::string_view text)
{
    number result;
    std::size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    const std::size_t start = at;
    int digits = 0;
    int decimals = 0;
    std::uint64_t mantissa = 0; // the digits as one whole number, while it is exact
    while (at < text.size() && is_digit(text[at])) {
        mantissa = mantissa * 10 + std::uint64_t(text[at] - '0');
        ++at;
        ++digits;
    }
    if (at < text.size() && text[at] == '.') {
        ++at;
        while (at < text.size() && is_digit(text[at])) {
            mantissa = mantissa * 10 + std::uint64_t(text[at] - '0');
            ++at;
            ++decimals;
        }
    }
    if (digits + decimals == 0)
        return result;
    long exponent = 0;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        bool below = false;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
            below = text[at] == '-';
            ++at;
        }
        if (at >= text.size() || !is_digit(text[at]))
            return result;
        while (at < text.size() && is_digit(text[at])) {
            if (exponent < 100000)
                exponent = exponent * 10 + (text[at] - '0');
            ++at;
        }
        if (below)
            exponent = -exponent;
    }
    if (at != text.size())
        return result;

    // Up to 15 digits and a power of ten up to 22 are both exact doubles, so
    // one division or multiplication rounds the number correctly: the value
    // the full conversion below gives, at a fraction of its cost.
    const long power = exponent - long(decimals);
    if (digits + decimals <= 15 && power >= -22 && power <= 22) {
        static constexpr double tens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                          1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                          1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
        const double whole = double(mantissa);
        const double value = power < 0 ? whole / tens[-power] : whole * tens[power];
        result.ok = true;
        result.value = negative ? -value : value;
        result.scale = int(power);
        return result;
    }

    double value = 0.0;
    const char *first = text.data() + start;
    const char *last = text.data() + text.size();
    const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
    if (error == std::errc::result_out_of_range) {
        if (exponent > 0 || digits > 308)
            return result; // beyond a double
        value = 0.0;       // below its smallest step
    } else if (error != std::errc() || end != last) {
        return result;
    }
    if (!std::isfinite(value))
        return result;
    result.ok = true;
    result.value = negative ? -value : value;
    result.scale = int(std::clamp(exponent - long(decimals), -400L, 400L));
    return result;
}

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
line_shape shape_of(std::string_view line, char separator, std::vector<number> *numbers = nullptr,
                    int wanted = 0)
{
    line_shape shape;
    bool text_seen = false;
    if (numbers)
        numbers->assign(std::size_t(wanted), number());
    for_each_field(line, separator, [&](int column, std::string_view text) {
        if (text.empty())
            return true;
        shape.blank = false;
        const number n = parse_number(text);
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

    void add(const number &n)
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

std::string_view field_of(std::string_view line, char separator, int column);

// "Inverted = ,NO,NO" or "Probe: ,10X": a setting named in its first field,
// its values in the others.
bool is_settings_line(std::string_view line, char separator)
{
    const std::string_view key = field_of(line, separator, 1);
    return !key.empty() && (key.back() == '=' || key.back() == ':');
}

std::string_view field_of(std::string_view line, char separator, int column)
{
    std::string_view found;
    for_each_field(line, separator, [&](int number, std::string_view text) {
        if (number == column)
            found = text;
        return number < column;
    });
    return found;
}

// Whether the separator occurs outside the quotes of a line.
bool has_separator(std::string_view line, char separator)
{
    bool quoted = false;
    for (char c : line) {
        if (c == '"')
            quoted = !quoted;
        else if (c == separator && !quoted)
            return true;
    }
    return false;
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
    std::vector<number> numbers;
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
    auto sixth = [](std::string_view from) {
        for (int skipped = 1; skipped < 6; ++skipped) {
            const std::size_t comma = from.find(',');
            if (comma == npos)
                return std::string_view();
            from.remove_prefix(comma + 1);
        }
        return from.substr(0, from.find(','));
    };
    std::string_view count = trimmed(sixth(line));
    if (!count.empty() && count.front() == '+')
        count.remove_prefix(1);
    if (count.empty() || !std::all_of(count.begin(), count.end(), is_digit))
        return false;
    if (lines.next(line) && parse_number(trimmed(sixth(line))).ok)
        return false;
    return true;
}

csv_contents read_csv_layout(std::string_view text, const csv_options &options, bool whole_file)
{
    csv_contents reading;
    csv_layout &layout = reading.layout;

    if (options.layout == csv_layout_choice::written
        || (options.layout == csv_layout_choice::automatic && has_written_count(text))) {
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

    layout.kind = options.layout == csv_layout_choice::plain ? csv_layout_kind::plain
                                                              : csv_layout_kind::detected;
    struct probed
    {
        std::string_view text;
        line_shape shape;
    };
    std::vector<std::string_view> heads;
    {
        any_lines lines(text);
        std::string_view line;
        int filled = 0; // lines that are not blank: CR CR LF files have a blank one after each
        while (filled < csv_probe_lines && lines.next(line)) {
            heads.push_back(line);
            if (!trimmed(line).empty())
                ++filled;
        }
    }
    layout.separator = choose_separator(heads);
    std::vector<probed> probe;
    probe.reserve(heads.size());
    for (std::string_view line : heads)
        probe.push_back({line, shape_of(line, layout.separator)});

    // The anchor: the longest run of lines that hold nothing but numbers, in
    // the same fields (blank lines between them do not count). On a tie the
    // later run wins: data follow the settings.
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
    if (anchor == npos)
        return refuse(reading, csv_refusal::no_numbers);

    // The block: the anchor widened to every neighbouring line that has
    // numbers in the anchor's fields, whatever else it holds (labels beside
    // the data, as some scopes write their settings).
    const std::uint64_t fields = probe[anchor].shape.numeric;
    layout.block_fields = fields;
    auto in_block = [fields](const line_shape &shape) { return (shape.numeric & fields) == fields; };
    std::size_t start = anchor;
    for (std::size_t i = anchor; i-- > 0;) {
        if (probe[i].shape.blank)
            continue;
        if (!in_block(probe[i].shape))
            break;
        start = i;
    }
    std::vector<std::string_view> headings; // nearest first
    for (std::size_t i = start; i-- > 0 && int(headings.size()) < name_lines;)
        if (!probe[i].shape.blank)
            headings.push_back(probe[i].text);

    std::vector<int> columns;
    for (int c = 1; c <= mask_columns; ++c)
        if (fields & bit(c))
            columns.push_back(c);

    const std::size_t block_offset = std::size_t(probe[start].text.data() - text.data());
    const std::string_view block_text = text.substr(block_offset);
    long long first_line = 1;
    {
        // Line numbers for messages count every line end, whatever its kind.
        any_lines lines(text);
        std::string_view line;
        while (lines.next(line) && line.data() < probe[start].text.data())
            ++first_line;
    }
    layout.first_line = first_line;

    // First pass: count the block, follow the steps of each numeric column
    // over the lines that will be read, check a column asked for.
    const int asked = options.column;
    std::vector<column_steps> steps(columns.size());
    std::vector<double> samples;
    // With few numeric columns each one's samples are kept as they pass, so
    // that the lines need not be read again once the column is chosen.
    const bool keep_columns = asked == 0 && columns.size() <= 4;
    std::vector<std::vector<double>> kept(keep_columns ? columns.size() : 0);
    std::vector<number> numbers;
    any_lines lines(block_text);
    std::string_view line;
    long long line_number = first_line - 1;
    bool block_ended = false;
    while (lines.next(line)) {
        ++line_number;
        const line_shape shape =
            shape_of(line, layout.separator, &numbers, std::max(asked, columns.back()));
        if (shape.blank)
            continue;
        if (!in_block(shape)) {
            block_ended = true;
            break;
        }
        ++layout.data_lines;
        if (layout.data_lines <= sample_count) {
            for (std::size_t k = 0; k < columns.size(); ++k)
                steps[k].add(numbers[std::size_t(columns[k] - 1)]);
            for (std::size_t k = 0; k < kept.size(); ++k)
                kept[k].push_back(numbers[std::size_t(columns[k] - 1)].value);
            if (asked > 0) {
                const number &n = numbers[std::size_t(asked - 1)];
                if (!n.ok) {
                    layout.column = asked;
                    return refuse(reading, csv_refusal::column_not_a_number, line_number);
                }
                samples.push_back(n.value);
            }
        }
        if (layout.data_lines >= count_limit) {
            layout.more_lines = !lines.at_end();
            break;
        }
    }
    if (!block_ended && !whole_file)
        layout.more_lines = true;

    if (layout.data_lines < 2) {
        layout.column = asked > 0 ? asked : columns.front();
        return refuse(reading, csv_refusal::one_line, first_line);
    }

    if (asked > 0) {
        layout.column = asked;
    } else {
        // The first column that is not an axis. A column that only steps
        // like one (not named as one) is still the samples when nothing else
        // is: a bare ramp, or a ramp beside its index.
        // A column's own heading is the nearest text in its field above
        // the block; a settings line's values ("Inverted = ","NO") are no
        // heading, nor is anything above the heading itself.
        auto named = [&](int column) {
            for (std::string_view heading : headings) {
                if (is_settings_line(heading, layout.separator))
                    continue;
                const std::string_view name = field_of(heading, layout.separator, column);
                if (!name.empty())
                    return is_axis_name(name);
            }
            return false;
        };
        int chosen = 0;
        for (std::size_t k = 0; k < columns.size() && chosen == 0; ++k)
            if (!named(columns[k]) && !steps[k].steady())
                chosen = columns[k];
        for (std::size_t k = columns.size() > 1 ? 1 : 0; k < columns.size() && chosen == 0; ++k)
            if (!named(columns[k]))
                chosen = columns[k];
        if (chosen == 0)
            return refuse(reading, csv_refusal::no_sample_column);
        layout.column = chosen;

        for (std::size_t k = 0; k < kept.size(); ++k)
            if (columns[k] == chosen)
                samples = std::move(kept[k]);
        any_lines again(block_text);
        const long long wanted = std::min<long long>(layout.data_lines, sample_count);
        while (static_cast<long long>(samples.size()) < wanted && again.next(line)) {
            const line_shape shape = shape_of(line, layout.separator, &numbers, chosen);
            if (!shape.blank)
                samples.push_back(numbers[std::size_t(chosen - 1)].value);
        }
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
    switch (layout.refusal) {
    case csv_refusal::none:
        break;
    case csv_refusal::no_numbers:
        return english ? QStringLiteral("no line holds only numbers (a decimal comma is not "
                                        "read as a decimal point)")
                       : QStringLiteral("没有只含数字的行（小数逗号不按小数点读取）");
    case csv_refusal::no_sample_column:
        return english ? QStringLiteral("no column holds samples: every numeric column is an "
                                        "index or time axis")
                       : QStringLiteral("没有采样值列：每个数字列都是序号或时间轴");
    case csv_refusal::one_line:
        return english ? QStringLiteral("only one line of numbers (line %1), no waveform")
                             .arg(layout.first_line)
                       : QStringLiteral("只有一行数字（第 %1 行），不是波形").arg(layout.first_line);
    case csv_refusal::column_not_a_number:
        return english ? QStringLiteral("field %1 of line %2 is not a number")
                             .arg(layout.column)
                             .arg(layout.refusal_line)
                       : QStringLiteral("第 %2 行的第 %1 个字段不是数字")
                             .arg(layout.column)
                             .arg(layout.refusal_line);
    }
    return QString();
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
