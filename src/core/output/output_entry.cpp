/*
 * Limits a frequency, amplitude or DC offset and pairs it with the text to show. Typed text first
 * goes through a typed_ function, which reads the leading number and applies the unit, then
 * through the matching _setting function, which limits the value and picks the display unit.
 * Values that were not typed enter at the second step, so both routes share the same limits and
 * wording.
 */
#include "core/output/output_entry.h"

#include "core/common/number_text.h"

namespace tonara {
namespace {

constexpr double max_frequency = 2000000.0;
constexpr double min_frequency = 0.001;
constexpr double max_amplitude = 10.0;
constexpr double min_amplitude = 0.001;
constexpr double max_offset = 5.0;

// Six significant digits, as the fields have always shown them.
QString shown(const char *pattern, double value)
{
    return QString(QLatin1String(pattern)).arg(value, 0, 'g', 6);
}

double typed_number(const QString &typed)
{
    const QByteArray bytes = typed.toLocal8Bit();
    return read_leading_number(std::string_view(bytes.constData(), std::size_t(bytes.size())));
}

bool says_millivolts(const QString &typed)
{
    return typed.indexOf(QLatin1String("mv"), 0, Qt::CaseInsensitive) != -1;
}

} // namespace

output_setting frequency_setting(double hertz)
{
    if (hertz > max_frequency)
        return {max_frequency, shown("%1 MHz", 2)};
    // Negated so that a NaN, for which each comparison is false, also lands on the minimum.
    if (!(hertz >= min_frequency))
        return {min_frequency, shown("%1 Hz", min_frequency)};
    if (hertz < 1000)
        return {hertz, shown("%1 Hz", hertz)};
    if (hertz < 1000000)
        return {hertz, shown("%1 KHz", hertz / 1000)};
    // Only the text is rounded: 1234567 Hz keeps its value while the field shows 1.23457 MHz.
    return {hertz, shown("%1 MHz", hertz / 1000000)};
}

output_setting amplitude_setting(double volts)
{
    if (volts > max_amplitude)
        return {max_amplitude, shown("%1 V", max_amplitude)};
    if (!(volts >= min_amplitude))
        return {min_amplitude, shown("%1 mV", 1)};
    if (volts < 1)
        return {volts, shown("%1 mV", volts * 1000)};
    return {volts, shown("%1 V", volts)};
}

output_setting offset_setting(double volts)
{
    if (volts > max_offset)
        return {max_offset, shown("%1 V", max_offset)};
    if (volts < -max_offset)
        return {-max_offset, shown("%1 V", -max_offset)};
    if (volts >= 1 || volts <= -1)
        return {volts, shown("%1 V", volts)};
    if (volts != volts) // not a number: the neutral offset
        return {0.0, shown("%1 mV", 0)};
    // Magnitudes below 1 V end here, so -0.25 shows as -250 mV.
    return {volts, shown("%1 mV", volts * 1000)};
}

double typed_frequency(const QString &typed)
{
    double hertz = typed_number(typed);
    if (typed.contains(QLatin1Char('M'), Qt::CaseSensitive))
        hertz *= 1000000;
    // The k counts in either case, unlike the M above: 1.5 kHz and 1.5 KHz both give 1500.
    if (typed.contains(QLatin1Char('k'), Qt::CaseInsensitive))
        hertz *= 1000;
    return hertz;
}

double typed_amplitude(const QString &typed)
{
    double volts = typed_number(typed);
    // 250 mV gives 0.25; a number without a unit is taken as volts.
    if (says_millivolts(typed))
        volts /= 1000;
    return volts;
}

double typed_offset(const QString &typed) { return typed_amplitude(typed); }

output_setting frequency_entry(const QString &typed) { return frequency_setting(typed_frequency(typed)); }
output_setting amplitude_entry(const QString &typed) { return amplitude_setting(typed_amplitude(typed)); }
output_setting offset_entry(const QString &typed) { return offset_setting(typed_offset(typed)); }

} // namespace tonara
