// Number conversions that follow the "C" rules whatever the process locale:
// the toolkit sets the locale from the environment at start-up, so atof,
// strtod and printf would read and write "1,5" on a German desktop.
#pragma once

#include <string>
#include <string_view>

namespace tonara {

// The decimal number at the start of text, as atof reads it in the "C"
// locale: leading white space, sign, digits, fraction and exponent, up to the
// first byte that cannot continue it. No number gives 0; "inf", "nan" and
// hexadecimal are not numbers; overflow gives an infinity of its sign.
double read_leading_number(std::string_view text);

// The whole text (white space around it ignored) as a finite decimal number;
// 0 when it is not one, or when it is too large for a double.
double read_whole_number(std::string_view text);

// read_whole_number that also gives the number's text: the text without the
// white space around it when it is a finite number, else empty (value 0).
std::string_view read_number_text(std::string_view text, double &value);

// A number that fills a CSV field exactly, C rules: sign, digits with an
// optional point, optional exponent, nothing else, not even white space.
// "1,5" is not one: a decimal comma is not guessed. A value beyond a double
// is no number; one below its smallest step is 0. scale is the power of ten
// of the last digit written: 2 decimals give -2.
struct field_number
{
    bool ok = false;
    double value = 0.0;
    int scale = 0;
};
field_number read_field_number(std::string_view text);

// The whole text (white space around it ignored) as a decimal int; 0 when it
// is not one or lies beyond the int range.
int read_whole_int(std::string_view text);

// Six significant digits, trailing zeros dropped, as %g writes them, but
// always in plain decimal: 1500000 rather than 1.5e+06, 0.00001 rather than
// 1e-05, so every reader of a .wvt file gets the value back.
std::string format_plain_g(double value);

// Fixed point with five decimals, as %.5f writes it.
std::string format_fixed5(double value);

// Converts a double to int by truncation; NaN and values outside the int
// range count as 0, since converting them is undefined.
int truncate_to_int(double value);

} // namespace tonara
