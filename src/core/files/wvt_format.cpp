#include "core/files/wvt_format.h"

#include "core/common/device.h"
#include "core/common/number_text.h"
#include "build_info.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <utility>

namespace tonara {
namespace {

const char comment_lines[] = "; This file is for generate harmonic waveform .\r\r\n"
                             "; Created by Dravik .\r\r\n";
const char line_end[] = ";\r\r\n";

// The [datarange] of synthesised samples: the device's whole range.
const char full_range_text[] = "0,16383";

// Below this magnitude a header value is written as 0. Plain decimal runs
// to hundreds of digits near zero, and the reader refuses a header that
// long; nothing a device outputs is that small.
constexpr double smallest_written = 1e-100;

std::string header_number(double value)
{
    return format_plain_g(std::fabs(value) < smallest_written ? 0.0 : value);
}

void append_settings(std::string &text, const wave_settings &settings)
{
    text += comment_lines;
    text += "; The version is ";
    text += version;
    text += " .\r\r\n";
    text += "[frequency] = " + header_number(settings.frequency) + line_end;
    text += "[amplitude] = " + header_number(settings.amplitude) + line_end;
    text += "[offset] = " + header_number(settings.offset) + line_end;
    text += "[date] = " + settings.date + line_end;
}

void append_int(std::string &text, int value)
{
    char digits[16];
    int at = sizeof digits;
    const bool negative = value < 0;
    unsigned magnitude = negative ? 0u - unsigned(value) : unsigned(value);
    do {
        digits[--at] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (negative)
        digits[--at] = '-';
    text.append(digits + at, sizeof digits - std::size_t(at));
}

// The lines between the settings and the samples.
void append_data_header(std::string &text, std::string_view range_text, int count)
{
    text += "[datarange] = ";
    text += range_text;
    text += line_end;
    text += "[length] = ";
    append_int(text, count);
    text += line_end;
    text += "[data] =\r\r\n";
}

} // namespace

std::string compose_synthesized_wvt(const wave_settings &settings, const double *samples,
                                    int count)
{
    std::string text;
    text.reserve(400 + std::size_t(std::max(count, 0)) * 6);
    append_settings(text, settings);
    append_data_header(text, full_range_text, count);
    for (int i = 0; i < count; ++i) {
        append_int(text, truncate_to_int(samples[i]));
        text += ',';
    }
    return text;
}

std::string compose_csv_sourced_wvt(const wave_settings &settings, double range_min,
                                    double range_max, const csv_samples &csv)
{
    // A CSV file without a second line still gives its one (zero) sample.
    const int written = std::max(csv.present, 1);
    std::string text;
    text.reserve(400 + std::size_t(written) * 12);
    append_settings(text, settings);
    append_data_header(text, format_plain_g(range_min) + "," + format_plain_g(range_max), written);
    for (int i = 0; i < written; ++i) {
        text += format_fixed5(csv.samples[std::size_t(i)]);
        text += ',';
    }
    return text;
}

std::string compose_wvt_sourced_wvt(const wave_settings &settings, const std::string &range_text,
                                    int count, const std::string &data_text)
{
    std::string text;
    text.reserve(400 + range_text.size() + data_text.size());
    append_settings(text, settings);
    // The reader limits a header's length, and the comment lines written here
    // may be longer than the opened file's: a range text longer than any real
    // one gives way to the fixed range, which no reader uses anyway.
    constexpr std::size_t longest_range_text = 100;
    const bool range_kept = !range_text.empty() && range_text.size() <= longest_range_text;
    append_data_header(text, range_kept ? std::string_view(range_text) : full_range_text, count);
    text += data_text;
    return text;
}

namespace {

// Bytes of a file as a text-mode reader sees them: CR LF arrives as one LF.
// Reading past the end yields the last byte again, which is how the device's
// files have always been read; past_end() tells that it happened.
class byte_reader
{
public:
    explicit byte_reader(byte_source &source) : source_(source) {}

    char next()
    {
        if (!fill()) {
            past_end_ = true;
            return last_;
        }
        char c = piece_[at_++];
        ++consumed_;
        if (c == '\r' && fill() && piece_[at_] == '\n') {
            c = '\n';
            ++at_;
            ++consumed_;
        }
        last_ = c;
        return c;
    }

    bool past_end() const { return past_end_; }
    std::size_t consumed() const { return consumed_; }

private:
    // False at the end of the file; the source is not asked again after it.
    bool fill()
    {
        while (at_ >= piece_.size()) {
            if (ended_)
                return false;
            piece_ = source_.next_piece();
            at_ = 0;
            ended_ = piece_.empty();
        }
        return true;
    }

    byte_source &source_;
    std::string_view piece_;
    std::size_t at_ = 0;
    std::size_t consumed_ = 0;
    bool ended_ = false;
    char last_ = '\n';
    bool past_end_ = false;
};

// A text held in memory, handed over in one piece.
class text_source : public byte_source
{
public:
    explicit text_source(std::string_view text) : text_(text) {}
    std::string_view next_piece() override { return std::exchange(text_, std::string_view()); }

private:
    std::string_view text_;
};

enum class header_key { frequency, amplitude, offset, length, datarange, data, other, rejected };

constexpr int header_limit = 400; // bytes of skipped lines allowed in a header
constexpr int value_limit = 19;   // bytes of one data value with its comma
constexpr int equals_search = 20; // bytes searched for the "=" after [data]

// No file the tool writes comes near these; they keep a hostile file from
// being read to its end in the header, whose lines are otherwise unbounded.
constexpr int value_line_limit = 1024;           // bytes of one key's value line
constexpr std::size_t header_total_limit = 65536; // bytes of the whole header

// A saved file's first value follows the line break of its [data] line, which
// counts against that value's limit.
constexpr std::size_t longest_first_value = value_limit - 2;

// The same number in at most longest_first_value bytes: the same double when
// any such text gives it, else the nearest that fits.
std::string shorter_text(double value)
{
    char digits[40];
    auto fits = [&](std::string text) {
        if (text.compare(0, 2, "0.") == 0)
            text.erase(0, 1);
        else if (text.compare(0, 3, "-0.") == 0)
            text.erase(1, 1);
        return text;
    };
    std::string text = fits(std::string(digits, std::to_chars(digits, digits + sizeof digits,
                                                              value).ptr));
    for (int precision = 17; text.size() > longest_first_value && precision > 0; --precision)
        text = fits(std::string(
            digits, std::to_chars(digits, digits + sizeof digits, value,
                                  std::chars_format::general, precision)
                        .ptr));
    return text;
}

class wvt_parser
{
public:
    wvt_parser(byte_source &source, int previous_length)
        : in_(source), length_(previous_length)
    {
    }

    wvt_contents parse()
    {
        char first = 0;
        if (!read_header(first) || in_.past_end())
            return std::move(contents_);
        read_data(first);
        return std::move(contents_);
    }

private:
    // Reads header lines until the first byte of the data section. False
    // when the file is rejected or ends inside the header.
    bool read_header(char &first)
    {
        for (;;) {
            if (in_.consumed() > header_total_limit)
                return false;
            const char c = in_.next();
            if (in_.past_end())
                return false;
            if (c == ';') {
                if (!skip_line())
                    return false;
                continue;
            }
            if (c != '[') {
                first = c;
                return true;
            }
            // A value counts only once its line has ended: a line cut off
            // by the end of the file is not applied.
            std::string value;
            switch (read_key()) {
            case header_key::frequency:
                if (!kept_value("0123456789.", value))
                    return false;
                contents_.frequency = read_whole_number(value);
                break;
            case header_key::amplitude:
                if (!kept_value("0123456789.", value))
                    return false;
                contents_.amplitude = read_whole_number(value);
                break;
            case header_key::offset:
                if (!kept_value("0123456789.-", value))
                    return false;
                contents_.offset = read_whole_number(value);
                break;
            case header_key::length: {
                if (!kept_value("0123456789", value))
                    return false;
                const int length = read_whole_int("0" + value);
                if (length < 1)
                    return false;
                length_ = std::min(length, sample_count);
                contents_.length = length_;
                break;
            }
            case header_key::datarange: {
                std::string line;
                if (!skip_line(&line))
                    return false;
                contents_.range_text = range_text_of(line);
                break;
            }
            case header_key::data:
                return find_data_start(first);
            case header_key::other:
                if (!skip_line())
                    return false;
                break;
            case header_key::rejected:
                return false;
            }
            if (in_.past_end())
                return false;
        }
    }

    header_key read_key()
    {
        std::string key = "[";
        char c = 0;
        do {
            c = in_.next();
            ++header_bytes_;
            if (key.size() < 16)
                key += char(std::toupper(static_cast<unsigned char>(c)));
            // A key this long is none of those read, so its line is skipped,
            // and the skip would refuse the file at its first byte.
            else if (header_bytes_ >= header_limit)
                return header_key::rejected;
        } while (c != ']' && !in_.past_end());
        if (key == "[FREQUENCY]")
            return header_key::frequency;
        if (key == "[AMPLITUDE]")
            return header_key::amplitude;
        if (key == "[OFFSET]")
            return header_key::offset;
        if (key == "[LENGTH]")
            return header_key::length;
        if (key == "[DATARANGE]")
            return header_key::datarange;
        if (key == "[DATA]")
            return header_key::data;
        return header_key::other;
    }

    // The rest of a value line, keeping only the bytes of one set. False
    // when the file ends before the line does, or the line is longer than
    // any value line.
    bool kept_value(std::string_view kept, std::string &value)
    {
        for (int read = 0; read < value_line_limit; ++read) {
            const char c = in_.next();
            if (in_.past_end())
                return false;
            ++header_bytes_;
            if (c == '\n')
                return true;
            if (kept.find(c) != std::string_view::npos)
                value += c;
        }
        return false;
    }

    // Skips the rest of a line, keeping its bytes in *kept when asked.
    bool skip_line(std::string *kept = nullptr)
    {
        char c = 0;
        do {
            c = in_.next();
            if (++header_bytes_ > header_limit || in_.past_end())
                return false;
            if (kept)
                *kept += c;
        } while (c != '\n');
        return true;
    }

    // "= 0,16383;" gives "0,16383".
    static std::string range_text_of(std::string_view line)
    {
        const std::size_t equals = line.find('=');
        if (equals != std::string_view::npos)
            line.remove_prefix(equals + 1);
        line = line.substr(0, line.find(';'));
        auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
        while (!line.empty() && blank(line.front()))
            line.remove_prefix(1);
        while (!line.empty() && blank(line.back()))
            line.remove_suffix(1);
        return std::string(line);
    }

    bool find_data_start(char &first)
    {
        for (int i = 0; i < equals_search; ++i) {
            if (in_.next() == '=' && !in_.past_end()) {
                first = in_.next();
                return !in_.past_end();
            }
            if (in_.past_end())
                return false;
        }
        return false;
    }

    void read_data(char first)
    {
        if (length_ < 1)
            return;
        std::vector<double> samples(std::size_t(length_), 0.0);
        std::string &kept = contents_.data_text;
        kept.reserve(std::size_t(length_) * 6);
        for (int i = 0; i < length_; ++i) {
            // The first value starts with the byte that ended the header.
            const bool first_value = i == 0;
            if (first_value && first == ',') {
                kept += "0,";
                continue;
            }
            char text[value_limit + 1];
            std::size_t size = 0;
            if (first_value)
                text[size++] = first;
            if (!read_value(text, size)) {
                kept.clear();
                return;
            }
            double &sample = samples[std::size_t(i)];
            const std::string_view number = read_number_text(std::string_view(text, size), sample);
            if (number.empty())
                kept += '0';
            else if (first_value && number.size() > longest_first_value)
                kept += shorter_text(samples[0]);
            else
                kept += number;
            kept += ',';
        }
        contents_.samples = std::move(samples);
        contents_.accepted = true;
    }

    // Appends the bytes before the next comma to text; false when no comma
    // comes within the limit.
    bool read_value(char *text, std::size_t &size)
    {
        for (int read = 0; read < value_limit; ++read) {
            const char c = in_.next();
            if (c == ',')
                return true;
            text[size++] = c;
        }
        return false;
    }

    byte_reader in_;
    int length_;
    int header_bytes_ = 0;
    wvt_contents contents_;
};

} // namespace

wvt_contents read_wvt(byte_source &in, int previous_length)
{
    return wvt_parser(in, std::min(previous_length, sample_count)).parse();
}

wvt_contents read_wvt_text(std::string_view bytes, int previous_length)
{
    text_source in(bytes);
    return read_wvt(in, previous_length);
}

int first_unwritable_sample(const csv_samples &csv)
{
    // The first value is read together with the line end of "[data] =",
    // which takes one of its bytes; the comma takes one more of every value.
    const int written = std::max(csv.present, 1);
    for (int i = 0; i < written; ++i) {
        const std::size_t room = std::size_t(value_limit) - (i == 0 ? 2 : 1);
        // Below 1e9 a value takes at most 17 characters, rounding included.
        const double value = csv.samples[std::size_t(i)];
        if (std::fabs(value) < 1e9 && room >= 17)
            continue;
        if (format_fixed5(value).size() > room)
            return i;
    }
    return -1;
}

QStringList device_name_problems(const QString &path)
{
    QStringList problems;
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const QString suffix = QStringLiteral(".wvt");
    if (!name.endsWith(suffix))
        problems << QStringLiteral("the device loads only files named *.wvt, not \"%1\"").arg(name);
    // Without the suffix, the name before whatever suffix it has is what would count.
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = name.endsWith(suffix) ? name.chopped(suffix.size()) : dot > 0 ? name.left(dot) : name;
    if (base.size() > 8)
        problems << QStringLiteral("the device loads only names of at most 8 characters before .wvt; "
                                   "\"%1\" has %2")
                        .arg(base)
                        .arg(base.size());
    return problems;
}

} // namespace tonara
