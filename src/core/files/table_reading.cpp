#include "core/files/table_reading.h"

#include <algorithm>

namespace tonara {
namespace {

bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

table_lines refused(const QString &reason, long long line = 0)
{
    table_lines result;
    result.status = problem_status(file_problem::not_table, reason, line);
    return result;
}

} // namespace

table_lines split_table_text(std::string_view text)
{
    // The lines are looked at first, so that a file refused for its size
    // names the line at fault when it has one.
    table_lines result;
    int number = 0;
    for (std::size_t at = 0; at < text.size();) {
        ++number;
        if (number > table_lines_limit)
            return refused(QStringLiteral("it has more than %1 lines, more than any table of harmonics")
                               .arg(table_lines_limit));
        const std::size_t end = std::min(text.find('\n', at), text.size());
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.find('\0') != std::string_view::npos)
            return refused(QStringLiteral("line %1 holds a NUL byte").arg(number), number);
        if (line.size() > std::size_t(table_line_limit))
            return refused(QStringLiteral("line %1 is longer than %2 bytes").arg(number).arg(table_line_limit),
                           number);
        const auto first = std::find_if_not(line.begin(), line.end(), is_blank);
        if (first == line.end() || *first == '#')
            continue;
        result.rows.push_back({number, std::string(line)});
    }
    if (qint64(text.size()) > table_size_limit)
        return refused(QStringLiteral("it is longer than %1 KiB, more than any table of harmonics")
                           .arg(table_size_limit / 1024));
    return result;
}

table_lines read_table_device(QIODevice &in)
{
    // One byte past the limit tells a file that is too long from one that
    // just fits; a pipe may hand the bytes over in several reads, and only
    // the end of the file reads none. A small table costs a small buffer.
    std::string bytes;
    char piece[4096];
    while (qint64(bytes.size()) <= table_size_limit) {
        const qint64 wanted = std::min<qint64>(qint64(sizeof piece), table_size_limit + 1 - qint64(bytes.size()));
        const qint64 got = in.read(piece, wanted);
        if (got < 0) {
            table_lines failed;
            failed.status = problem_status(file_problem::unreadable, in.errorString());
            return failed;
        }
        if (got == 0)
            break;
        bytes.append(piece, std::size_t(got));
    }
    return split_table_text(bytes);
}

} // namespace tonara
