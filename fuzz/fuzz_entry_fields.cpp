// Whatever is typed into the frequency, amplitude and offset fields, and
// whatever value comes from a file, the setting must land inside the field's
// range, and the text shown must name that value with a unit that reads back.
#include "core/output/output_entry.h"

#include "fuzz_support.h"

#include <QString>

#include <cmath>
#include <cstring>

namespace {

struct field
{
    const char *name;
    tonara::output_setting (*entry)(const QString &);
    tonara::output_setting (*setting)(double);
    double low;
    double high;
};

const field fields[] = {
    {"frequency", tonara::frequency_entry, tonara::frequency_setting, 0.001, 2000000.0},
    {"amplitude", tonara::amplitude_entry, tonara::amplitude_setting, 0.001, 10.0},
    {"offset", tonara::offset_entry, tonara::offset_setting, -5.0, 5.0},
};

// Six significant digits, correctly rounded: half a unit of the sixth digit
// at most. The absolute part only matters for subnormal offsets, where the
// product with the unit's scale itself loses digits.
bool close_enough(double shown, double value)
{
    return std::fabs(shown - value) <= 5.000001e-6 * std::fabs(value) + 1e-300;
}

// The scale of the unit a shown text ends with; 0 when it ends with none
// of the field's units.
double unit_scale(const field &f, const QString &text)
{
    struct unit
    {
        const char *suffix;
        double scale;
    };
    static const unit frequency_units[] = {{" Hz", 1.0}, {" KHz", 1e3}, {" MHz", 1e6}};
    static const unit volt_units[] = {{" mV", 1e-3}, {" V", 1.0}};
    const bool hertz = f.entry == tonara::frequency_entry;
    const unit *begin = hertz ? frequency_units : volt_units;
    const unit *end = hertz ? std::end(frequency_units) : std::end(volt_units);
    for (const unit *u = begin; u != end; ++u)
        if (text.endsWith(QLatin1String(u->suffix)))
            return u->scale;
    return 0.0;
}

void require_shown(const field &f, const tonara::output_setting &setting, const char *from)
{
    const double value = setting.value;
    if (!(value >= f.low && value <= f.high))
        fuzz_support::broken("%s from %s: %.17g outside %g..%g", f.name, from, value, f.low,
                             f.high);
    const double scale = unit_scale(f, setting.text);
    if (scale == 0.0)
        fuzz_support::broken("%s from %s: no unit in \"%s\"", f.name, from,
                             setting.text.toUtf8().constData());
    // The number shown has six significant digits.
    bool ok = false;
    const double shown = setting.text.section(QLatin1Char(' '), 0, 0).toDouble(&ok) * scale;
    if (!ok || !close_enough(shown, value))
        fuzz_support::broken("%s from %s: \"%s\" does not show %.17g", f.name, from,
                             setting.text.toUtf8().constData(), value);
}

void check_field(const field &f, const QString &typed)
{
    const tonara::output_setting once = f.entry(typed);
    require_shown(f, once, "typed text");
    // Leaving the field again reads the shown text back: the value becomes
    // the shown one, and from then on nothing changes any more. (A rounded
    // text such as "1000 Hz" may move once to "1 KHz".)
    const tonara::output_setting twice = f.entry(once.text);
    require_shown(f, twice, "shown text");
    if (!close_enough(twice.value, once.value))
        fuzz_support::broken("%s: \"%s\" reads back as %.17g, was %.17g", f.name,
                             once.text.toUtf8().constData(), twice.value, once.value);
    const tonara::output_setting thrice = f.entry(twice.text);
    FUZZ_REQUIRE(thrice.text == twice.text && thrice.value == twice.value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, std::size_t size)
{
    const char *bytes = reinterpret_cast<const char *>(data);
    // The same bytes as UTF-8 typing and as raw UTF-16 (unpaired surrogates
    // included), since the fields take any text.
    QString utf16(int(size / 2), Qt::Uninitialized);
    std::memcpy(utf16.data(), data, std::size_t(utf16.size()) * sizeof(QChar));
    const QString typed[] = {QString::fromUtf8(bytes, int(size)), utf16};
    // A value as a file or a unit conversion may hand it over: any double.
    double raw = 0.0;
    std::memcpy(&raw, data, std::min(size, sizeof raw));

    for (const field &f : fields) {
        for (const QString &text : typed)
            check_field(f, text);
        require_shown(f, f.setting(raw), "a value");
    }
    return 0;
}
