// The output settings typed into the frequency, amplitude and DC-offset
// fields: read with an optional unit, limited to the device's range and
// shown again with the unit that suits the value.
#pragma once

#include <QString>

namespace tonara {

struct output_setting
{
    double value; // hertz or volts, full precision
    QString text; // what the field shows
};

// From what the user typed.
output_setting frequency_entry(const QString &typed);
output_setting amplitude_entry(const QString &typed);
output_setting offset_entry(const QString &typed);

// The value typed, in hertz or volts, before it is limited to the device's
// range: a caller can tell that the field changed what was typed.
double typed_frequency(const QString &typed);
double typed_amplitude(const QString &typed);
double typed_offset(const QString &typed);

// From a value in hertz or volts (a typed value after its unit, or a value
// read from a file).
output_setting frequency_setting(double hertz);
output_setting amplitude_setting(double volts);
output_setting offset_setting(double volts);

} // namespace tonara
