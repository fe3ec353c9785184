// How CSV text is cut into lines and fields, for both CSV readers: the
// written layout's own rules (LF ends a line, fields cut at every comma) and
// the detected layout's (any line end, a separator outside quotes).
#pragma once

#include <cstddef>
#include <string_view>

namespace tonara {

// Where the first CR or LF at or after from is, or npos. A plain scan: a
// search for either of two characters would look up each byte in a set.
inline std::size_t find_line_end(std::string_view text, std::size_t from = 0)
{
    for (std::size_t i = from; i < text.size(); ++i)
        if (text[i] == '\n' || text[i] == '\r')
            return i;
    return std::string_view::npos;
}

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
        rest_ = end == std::string_view::npos ? std::string_view() : rest_.substr(end + 1);
        if (!line.empty() && line.back() == '\r' && end != std::string_view::npos)
            line.remove_suffix(1);
        return true;
    }

private:
    std::string_view rest_;
};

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
        if (end == std::string_view::npos) {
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

// Field number (1 = first) of a line as the written layout cuts it: at every
// comma, quotes and blanks kept; empty when the line has fewer fields.
std::string_view comma_field(std::string_view line, int number);

// A blank inside a line: space, tab, vertical tab or form feed.
inline bool is_field_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

// The text without the blanks around it.
inline std::string_view without_blanks(std::string_view text)
{
    while (!text.empty() && is_field_blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_field_blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Calls take(number, text) for the fields 1, 2, ... of a line, each without
// the blanks around it and without its quotes (a separator inside quotes
// does not end a field); stops early when take returns false.
template <class Take>
void for_each_field(std::string_view line, char separator, Take take)
{
    constexpr std::size_t npos = std::string_view::npos;
    std::size_t at = 0;
    for (int number = 1;; ++number) {
        std::size_t start = at;
        while (start < line.size() && line[start] != separator && is_field_blank(line[start]))
            ++start;
        std::string_view text;
        std::size_t end = npos;
        if (start < line.size() && line[start] == '"') {
            std::size_t close = start + 1;
            while ((close = line.find('"', close)) != npos && close + 1 < line.size()
                   && line[close + 1] == '"')
                close += 2;
            std::size_t after = close == npos ? line.size() : close + 1;
            while (after < line.size() && line[after] != separator && is_field_blank(line[after]))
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
        if (!take(number, without_blanks(text)) || end == npos)
            return;
        at = end + 1;
    }
}

// Field column of a line as for_each_field cuts it; empty when there is none.
std::string_view field_of(std::string_view line, char separator, int column);

// Whether the separator occurs outside the quotes of a line.
bool has_separator(std::string_view line, char separator);

} // namespace tonara
