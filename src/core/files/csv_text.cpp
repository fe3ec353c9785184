/*
 * Field lookups return views into the caller's line, so that text must outlive them; a missing
 * field comes back empty.
 */
#include "core/files/csv_text.h"

namespace tonara {

std::string_view comma_field(std::string_view line, int number)
{
    for (int skipped = 1; skipped < number; ++skipped) {
        const std::size_t comma = line.find(',');
        if (comma == std::string_view::npos)
            return {};
        line.remove_prefix(comma + 1);
    }
    return line.substr(0, line.find(','));
}

std::string_view field_of(std::string_view line, char separator, int column)
{
    // A column below 1 matches nothing and the scan stops at field 1.
    std::string_view found;
    for_each_field(line, separator, [&](int number, std::string_view text) {
        if (number == column)
            found = text;
        return number < column;
    });
    return found;
}

bool has_separator(std::string_view line, char separator)
{
    bool quoted = false;
    for (char c : line) {
        // A doubled quote flips the state twice, so the text after it still counts as quoted.
        if (c == '"')
            quoted = !quoted;
        else if (c == separator && !quoted)
            return true;
    }
    return false;
}

} // namespace tonara
