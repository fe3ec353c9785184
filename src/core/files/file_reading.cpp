#include "core/files/file_reading.h"

#include "core/files/csv_text.h"

#include <algorithm>
#include <vector>

namespace tonara {
namespace {

// Pieces of a device. A failed read counts as the end of the file and is
// remembered.
class device_source : public byte_source
{
public:
    explicit device_source(QIODevice &in) : in_(in), piece_(std::size_t(read_piece_size)) {}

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

namespace {

bool blank_line(std::string_view line)
{
    for (char c : line)
        if (c != ' ' && c != '\t')
            return false;
    return true;
}

} // namespace

csv_lines read_csv_lines(QIODevice &in)
{
    csv_lines result;
    device_source source(in);
    int lines = 0;
    std::size_t line_start = 0; // where the line being read starts in text
    bool after_cr = false;      // a CR ended the last piece's last line
    std::string_view piece;
    std::size_t at = 0;
    while (lines < csv_lines_read) {
        piece = source.next_piece();
        at = 0;
        if (piece.empty())
            break;
        while (at < piece.size() && lines < csv_lines_read) {
            // The LF of a CR LF pair split between two pieces.
            if (after_cr && piece[at] == '\n') {
                result.text += '\n';
                ++at;
                line_start = result.text.size();
            }
            after_cr = false;
            if (at == piece.size())
                break;
            const std::size_t end = find_line_end(piece, at);
            const std::size_t stop = end == std::string_view::npos ? piece.size() : end + 1;
            result.text.append(piece.data() + at, stop - at);
            at = stop;
            std::size_t length = result.text.size() - line_start;
            if (end != std::string_view::npos)
                --length;
            const bool over_budget = result.text.size() > csv_text_limit;
            if (length > std::size_t(csv_line_limit) || over_budget) {
                result.long_line = lines + 1;
                result.over_budget = over_budget && length <= std::size_t(csv_line_limit);
                result.text.resize(line_start);
                return result;
            }
            if (end != std::string_view::npos) {
                // Only lines with something in them count: blank ones cost
                // nothing to read, and CR CR LF files have one per line.
                if (!blank_line(std::string_view(result.text).substr(line_start, length)))
                    ++lines;
                if (piece[end] == '\r') {
                    if (at == piece.size())
                        after_cr = true;
                    else if (piece[at] == '\n')
                        result.text += piece[at++];
                }
                line_start = result.text.size();
            }
        }
    }
    if (source.failed()) {
        result.status = problem_status(file_problem::unreadable, in.errorString());
        result.text.clear();
        return result;
    }
    if (lines < csv_lines_read) {
        result.whole = true;
    } else {
        result.rest.assign(piece.substr(std::min(at, piece.size())));
        if (result.rest.empty()) {
            const std::string_view next = source.next_piece();
            result.rest.assign(next);
        }
        result.whole = result.rest.empty() && !source.failed();
    }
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

csv_reading read_csv_device(QIODevice &in, const csv_options &options)
{
    csv_reading result;
    const csv_lines lines = read_csv_lines(in);
    result.status = lines.status;
    if (!lines.status.ok())
        return result;
    csv_contents contents = read_csv_layout(lines.text, options, lines.whole);
    result.layout = contents.layout;
    result.csv = std::move(contents.csv);
    const csv_layout &layout = result.layout;
    // Did the samples need the lines not taken? The written layout's samples
    // come from the heading's next line on: when they stop short of the
    // count, the parser ran out of lines. Where the block of data lies is
    // known only from the whole file: short of a full waveform, a longer
    // block may follow, and a file without one may still hold it there.
    bool needed = false;
    if (lines.long_line != 0) {
        if (layout.kind == csv_layout_kind::written)
            needed = result.csv.present < result.csv.count;
        else
            needed = layout.refusal == csv_refusal::none ? layout.data_lines < sample_count
                                                          : layout.refusal != csv_refusal::column_not_a_number;
    }
    if (needed) {
        // Where the line not taken starts: the lines before it are all kept.
        result.status = problem_status(file_problem::not_csv, long_line_reason(lines), lines.long_line,
                                       (long long)(lines.text.size()));
        result.layout.refusal = csv_refusal::none;
        result.csv = csv_samples();
        return result;
    }
    if (layout.refusal != csv_refusal::none) {
        result.status = layout_status(layout);
        return result;
    }
    // A block longer than the lines read is not read on, not even to count
    // it: a capture of a million lines costs what its first lines cost.
    if (layout.kind != csv_layout_kind::written && layout.more_lines)
        result.layout.data_lines = std::min<long long>(layout.data_lines, sample_count);
    return result;
}

wvt_reading read_wvt_device(QIODevice &in, int previous_length)
{
    wvt_reading result;
    device_source source(in);
    result.contents = read_wvt(source, previous_length);
    if (source.failed()) {
        result.status = problem_status(file_problem::unreadable, in.errorString());
        result.contents = wvt_contents();
        return result;
    }
    if (!result.contents.accepted)
        result.status = problem_status(file_problem::not_wvt);
    return result;
}

} // namespace tonara
