/*
 * Reads waveform files from an open device piece by piece, so that an oversized file is given up
 * early instead of being loaded whole. Both readers pull from device_source, which turns a failed
 * read into an ordinary end of input; they therefore ask it for failure afterwards, before
 * trusting what they parsed. The CSV path first gathers a bounded number of lines and then parses
 * them, while the wvt path hands the source straight to its parser.
 */
#include "files/file_reading.h"

#include <vector>

namespace tonara {
namespace {

// Pieces of a device. A failed read counts as the end of the file and is
// remembered.
class device_source : public byte_source
{
public:
    explicit device_source(QIODevice &in) : in_(in), piece_(std::size_t(read_piece_size)) {}

    // The view points into piece_, which the next call overwrites, so its bytes must be used or
    // copied before then. An empty view means the end.
    std::string_view next_piece() override
    {
        if (failed_)
            return {};
        const qint64 got = in_.read(piece_.data(), qint64(piece_.size()));
        if (got < 0) {
            failed_ = true;
            return {};
        }
        return std::string_view(piece_.data(), std::size_t(got));
    }

    bool failed() const { return failed_; }

private:
    QIODevice &in_;
    std::vector<char> piece_;
    bool failed_ = false;
};

} // namespace

csv_lines read_csv_lines(QIODevice &in)
{
    csv_lines result;
    device_source source(in);
    int lines = 0;
    std::size_t line_start = 0; // where the line being read starts in text
    while (lines < csv_lines_read) {
        const std::string_view piece = source.next_piece();
        if (piece.empty())
            break;
        std::size_t at = 0;
        while (at < piece.size() && lines < csv_lines_read) {
            const std::size_t end = piece.find('\n', at);
            // A piece that ends inside a line is appended as it is; line_start stays put, so the
            // next piece continues the same line.
            const std::size_t stop = end == std::string_view::npos ? piece.size() : end + 1;
            result.text.append(piece.data() + at, stop - at);
            at = stop;
            // The CR of a CR LF pair belongs to the line end.
            std::size_t length = result.text.size() - line_start;
            // For "12\r\n" the 4 bytes added become 3 without the LF and 2 without the CR. An
            // empty line has length 0 here, which keeps the CR test from looking at the line
            // before.
            if (end != std::string_view::npos) {
                --length;
                if (length > 0 && result.text[result.text.size() - 2] == '\r')
                    --length;
            }
            const bool over_budget = result.text.size() > csv_text_limit;
            // Tested on unfinished lines too, so a file without line ends stops soon after the
            // limit.
            if (length > std::size_t(csv_line_limit) || over_budget) {
                result.long_line = lines + 1;
                result.over_budget = over_budget && length <= std::size_t(csv_line_limit);
                // Only whole lines stay in the text. The result still counts as read, because the
                // parser may not need the line that was dropped.
                result.text.resize(line_start);
                result.read = true;
                return result;
            }
            if (end != std::string_view::npos) {
                ++lines;
                line_start = result.text.size();
            }
        }
    }
    if (source.failed()) {
        result.reason = in.errorString();
        result.text.clear();
        return result;
    }
    result.read = true;
    return result;
}

QString long_line_reason(const csv_lines &lines)
{
    if (lines.over_budget)
        return QStringLiteral("the lines up to line %1 take more than %2 MB")
            .arg(lines.long_line)
            .arg(csv_text_limit / (1024 * 1024));
    return QStringLiteral("line %1 is longer than %2 bytes").arg(lines.long_line).arg(csv_line_limit);
}

csv_reading read_csv_device(QIODevice &in)
{
    csv_reading result;
    const csv_lines lines = read_csv_lines(in);
    result.read = lines.read;
    result.reason = lines.reason;
    if (!lines.read)
        return result;
    result.csv = read_csv_text(lines.text);
    // The samples come from the heading's next line on; when they stop
    // short of the count, the parser ran out of lines and needed the long one.
    if (lines.long_line != 0 && result.csv.present < result.csv.count) {
        result.reason = long_line_reason(lines);
        result.csv = csv_samples();
        return result;
    }
    result.accepted = true;
    return result;
}

wvt_reading read_wvt_device(QIODevice &in, int previous_length)
{
    wvt_reading result;
    device_source source(in);
    result.contents = read_wvt(source, previous_length);
    // To the parser a failed read looks like a short file, so whatever it made of it is discarded.
    if (source.failed()) {
        result.reason = in.errorString();
        result.contents = wvt_contents();
        return result;
    }
    result.read = true;
    return result;
}

} // namespace tonara
