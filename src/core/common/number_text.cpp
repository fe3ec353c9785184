#include "core/common/number_text.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace tonara {
namespace {

bool is_c_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && is_c_space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_c_space(text.back()))
        text.remove_suffix(1);
    return text;
}

// Removes a leading '+' or '-' from text; true when it was '-'.
bool take_sign(std::string_view &text)
{
    if (text.empty() || (text.front() != '+' && text.front() != '-'))
        return false;
    const bool negative = text.front() == '-';
    text.remove_prefix(1);
    return negative;
}

// Length of the longest unsigned decimal number at the start of text
// (digits, fraction, exponent); 0 when there is none.
std::size_t decimal_length(std::string_view text)
{
    std::size_t at = 0;
    std::size_t digits = 0;
    while (at < text.size() && is_digit(text[at])) {
        ++at;
        ++digits;
    }
    if (at < text.size() && text[at] == '.') {
        ++at;
        while (at < text.size() && is_digit(text[at])) {
            ++at;
            ++digits;
        }
    }
    if (digits == 0)
        return 0;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        std::size_t exponent = at + 1;
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-'))
            ++exponent;
        if (exponent < text.size() && is_digit(text[exponent])) {
            while (exponent < text.size() && is_digit(text[exponent]))
                ++exponent;
            at = exponent;
        }
    }
    return at;
}

// Converts an unsigned decimal number whose syntax is already checked. A
// result out of range is an overflow when the number's decimal exponent is
// positive and an underflow otherwise.
double convert_decimal(std::string_view number)
{
    // A whole number of up to 15 digits is an exact double: added up here it
    // is the value from_chars gives, at a fraction of the cost, and a file
    // holds tens of thousands of them.
    if (number.size() <= 15) {
        std::uint64_t whole = 0;
        std::size_t at = 0;
        while (at < number.size() && is_digit(number[at]))
            whole = whole * 10 + std::uint64_t(number[at++] - '0');
        if (at == number.size())
            return double(whole);
    }
    double value = 0.0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value,
                                              std::chars_format::general);
    (void)end;
    if (error != std::errc::result_out_of_range)
        return value;
    long long exponent = 0;
    const std::size_t mark = number.find_first_of("eE");
    if (mark != std::string_view::npos) {
        std::string_view digits = number.substr(mark + 1);
        const bool negative = take_sign(digits);
        for (char c : digits) {
            exponent = exponent * 10 + (c - '0');
            if (exponent > 1000000000)
                break;
        }
        if (negative)
            exponent = -exponent;
    }
    // Position of the first significant digit relative to the point.
    const std::string_view mantissa = number.substr(0, mark);
    const std::size_t point = mantissa.find('.');
    const std::size_t integer_digits = point == std::string_view::npos ? mantissa.size() : point;
    const std::size_t first = mantissa.find_first_of("123456789");
    const long long magnitude = first < integer_digits
                                    ? static_cast<long long>(integer_digits - first)
                                    : -static_cast<long long>(first - integer_digits - 1);
    return exponent + magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
}

} // namespace

double read_leading_number(std::string_view text)
{
    while (!text.empty() && is_c_space(text.front()))
        text.remove_prefix(1);
    const bool negative = take_sign(text);
    const std::size_t length = decimal_length(text);
    if (length == 0)
        return 0.0;
    const double value = convert_decimal(text.substr(0, length));
    return negative ? -value : value;
}

double read_whole_number(std::string_view text)
{
    double value = 0.0;
    read_number_text(text, value);
    return value;
}

std::string_view read_number_text(std::string_view text, double &value)
{
    value = 0.0;
    text = trimmed(text);
    std::string_view digits = text;
    const bool negative = take_sign(digits);
    if (digits.empty() || decimal_length(digits) != digits.size())
        return {};
    const double magnitude = convert_decimal(digits);
    if (!std::isfinite(magnitude))
        return {};
    value = negative ? -magnitude : magnitude;
    return text;
}

field_number read_field_number(std::string_view text)
{
    field_number result;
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
        static constexpr double tens[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                          1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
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

int read_whole_int(std::string_view text)
{
    text = trimmed(text);
    const bool negative = take_sign(text);
    if (text.empty())
        return 0;
    long long value = 0;
    for (char c : text) {
        if (!is_digit(c))
            return 0;
        value = value * 10 + (c - '0');
        if (value > static_cast<long long>(std::numeric_limits<int>::max()) + 1)
            return 0;
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min())
        return 0;
    return static_cast<int>(value);
}

std::string format_plain_g(double value)
{
    if (!std::isfinite(value))
        return "0";
    // Round to six significant digits first: "d.ddddde±x".
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                      std::chars_format::scientific, 5);
    const std::string_view scientific(buffer, static_cast<std::size_t>(result.ptr - buffer));
    const bool negative = scientific.front() == '-';
    const std::size_t mark = scientific.find('e');
    std::string digits;
    for (char c : scientific.substr(0, mark))
        if (is_digit(c))
            digits += c;
    const int exponent = std::atoi(std::string(scientific.substr(mark + 1)).c_str());
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    if (digits == "0")
        return negative ? "-0" : "0";

    std::string text = negative ? "-" : "";
    const int integer_digits = exponent + 1;
    if (integer_digits <= 0) {
        text += "0.";
        text.append(static_cast<std::size_t>(-integer_digits), '0');
        text += digits;
    } else if (static_cast<std::size_t>(integer_digits) >= digits.size()) {
        text += digits;
        text.append(static_cast<std::size_t>(integer_digits) - digits.size(), '0');
    } else {
        text += digits.substr(0, static_cast<std::size_t>(integer_digits));
        text += '.';
        text += digits.substr(static_cast<std::size_t>(integer_digits));
    }
    return text;
}

std::string format_fixed5(double value)
{
    if (!std::isfinite(value))
        value = 0.0;
    // The digits are those of the exact value times 100000, rounded to a
    // whole number. The product as computed is off by at most half a unit
    // in its last place; unless that could decide the rounding (a value
    // near a half, or too large) its whole number is the one, and writing
    // it out costs far less than the general conversion. A file of 32768
    // samples is written this way.
    const double magnitude = std::fabs(value * 100000.0);
    if (magnitude < 1e15) {
        const double whole = std::floor(magnitude);
        const double fraction = magnitude - whole;
        if (std::fabs(fraction - 0.5) > magnitude * 0x1p-50 + 0x1p-60) {
            unsigned long long n = static_cast<unsigned long long>(whole) + (fraction > 0.5 ? 1 : 0);
            char text[24];
            char *start = text + sizeof text; // written from the last digit back
            for (int place = 0; place < 6 || n != 0; ++place) {
                if (place == 5)
                    *--start = '.';
                *--start = char('0' + n % 10);
                n /= 10;
            }
            if (std::signbit(value))
                *--start = '-';
            return std::string(start, text + sizeof text);
        }
    }
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 5);
    return std::string(buffer, static_cast<std::size_t>(result.ptr - buffer));
}

int truncate_to_int(double value)
{
    // Both bounds are exact in double; anything strictly inside truncates safely.
    if (!(value > double(INT_MIN) - 1.0 && value < double(INT_MAX) + 1.0))
        return 0;
    return static_cast<int>(value);
}

} // namespace tonara
