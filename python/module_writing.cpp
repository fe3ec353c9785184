// Writing .wvt files as the window saves them (write_wvt(), wvt_text()),
// with the device's rules as warnings or, when strict, an error.
#include "module_parts.h"

#include "core/files/atomic_save.h"
#include "core/files/wvt_format.h"
#include "core/output/output_entry.h"

#include <QDateTime>

#include <cmath>

namespace tonara::python {

namespace {

std::optional<double> setting_value(const std::optional<output_setting> &setting)
{
    if (!setting)
        return std::nullopt;
    return setting->value;
}

// A setting as the field takes it; a value the field limits is named in limited.
double setting_arg(const py::handle &given, output_setting (*from_text)(const QString &),
                   output_setting (*from_value)(double), double (*typed_value)(const QString &),
                   const char *what, QStringList &limited)
{
    output_setting setting;
    double asked = 0;
    if (py::isinstance<py::str>(given)) {
        const QString text = QString::fromStdString(given.cast<std::string>());
        setting = from_text(text);
        asked = typed_value(text);
    } else {
        asked = py::float_(py::reinterpret_borrow<py::object>(given));
        if (std::isnan(asked))
            throw py::value_error(std::string(what) + " is not a number");
        setting = from_value(asked);
    }
    if (setting.value != asked)
        limited << QStringLiteral("%1=%2 is beyond the device's range; %3 is written")
                       .arg(QLatin1String(what), QString::fromStdString(py::repr(given)), setting.text);
    return setting.value;
}

std::string two_digits(int value, int width)
{
    std::string text = std::to_string(value);
    return std::string(std::size_t(std::max(0, width - int(text.size()))), '0') + text;
}

std::string date_arg(const py::handle &given)
{
    if (given.is_none())
        return save_date(QDateTime::currentDateTime());
    const py::module_ datetime = py::module_::import("datetime");
    if (py::isinstance(given, datetime.attr("datetime"))) {
        // The wall-clock time the object names, as a window would show it.
        auto field = [&given](const char *name) { return given.attr(name).cast<int>(); };
        return two_digits(field("year"), 4) + "-" + two_digits(field("month"), 2) + "-"
            + two_digits(field("day"), 2) + " " + two_digits(field("hour"), 2) + ":"
            + two_digits(field("minute"), 2) + ":" + two_digits(field("second"), 2);
    }
    if (!py::isinstance<py::str>(given))
        throw py::type_error("date must be a datetime.datetime, a text or None");
    const QString text = QString::fromStdString(given.cast<std::string>());
    if (!is_save_date(text))
        throw py::value_error("bad date \"" + utf8(text) + "\": expected " + save_date_format);
    return utf8(text);
}

std::string wvt_bytes(const py::object &source_object, const py::object &frequency,
                      const py::object &amplitude, const py::object &offset, const py::object &date,
                      QStringList &limited)
{
    const waveform_source source = source_arg(source_object, sample_count);
    wave_settings settings;
    // A read file lends the values it names, as the fields take them on opening.
    if (source.file) {
        settings.frequency = setting_value(source.file->file.frequency).value_or(settings.frequency);
        settings.amplitude = setting_value(source.file->file.amplitude).value_or(settings.amplitude);
        settings.offset = setting_value(source.file->file.offset).value_or(settings.offset);
    }
    if (!frequency.is_none())
        settings.frequency =
            setting_arg(frequency, frequency_entry, frequency_setting, typed_frequency, "frequency", limited);
    if (!amplitude.is_none())
        settings.amplitude =
            setting_arg(amplitude, amplitude_entry, amplitude_setting, typed_amplitude, "amplitude", limited);
    if (!offset.is_none())
        settings.offset = setting_arg(offset, offset_entry, offset_setting, typed_offset, "offset", limited);
    settings.date = date_arg(date);

    if (!source.file && !source.is_table) {
        for (std::size_t i = 0; i < source.samples.size(); ++i) {
            if (!(source.samples[i] >= 0 && source.samples[i] <= full_scale))
                throw py::value_error("sample " + std::to_string(i)
                                      + " lies outside the device's range 0..16383");
        }
    }

    py::gil_scoped_release unlocked;
    if (source.file && source.file->file.kind == waveform_kind::csv) {
        const csv_samples &csv = source.file->file.csv;
        return compose_csv_sourced_wvt(settings, csv.range_min, csv.range_max, csv);
    }
    if (source.file) {
        const std::vector<double> &samples = source.file->file.samples;
        return compose_synthesized_wvt(settings, samples.data(), int(samples.size()));
    }
    if (source.is_table) {
        std::vector<double> wave(sample_count);
        thread_synthesizer().synthesize(source.rows, wave.data());
        return compose_synthesized_wvt(settings, wave.data(), sample_count);
    }
    return compose_synthesized_wvt(settings, source.samples.data(), int(source.samples.size()));
}

// What the device would not take, as tonara-cli warns of it: a warning each
// (DeviceRuleWarning), or with strict the first as a DeviceRuleError before
// anything is written.
void check_device_rules(const QStringList &problems, bool strict)
{
    if (problems.isEmpty())
        return;
    if (strict) {
        const py::object error = module_attr("DeviceRuleError");
        PyErr_SetObject(error.ptr(), error(utf8(problems.first() + QStringLiteral(" (strict: nothing written)"))).ptr());
        throw py::error_already_set();
    }
}

void warn_device_rules(const QStringList &problems)
{
    const py::object category = module_attr("DeviceRuleWarning");
    for (const QString &problem : problems)
        warn(problem, category.ptr());
}

} // namespace

py::bytes wvt_text(const py::object &source, const py::object &frequency, const py::object &amplitude,
                   const py::object &offset, const py::object &date, bool strict)
{
    QStringList problems;
    std::string text = wvt_bytes(source, frequency, amplitude, offset, date, problems);
    check_device_rules(problems, strict);
    warn_device_rules(problems);
    return py::bytes(text);
}

void write_wvt(const py::object &path_object, const py::object &source, const py::object &frequency,
               const py::object &amplitude, const py::object &offset, const py::object &date, bool strict)
{
    const QString path = path_arg(path_object);
    QStringList problems = device_name_problems(path);
    const std::string text = wvt_bytes(source, frequency, amplitude, offset, date, problems);
    check_device_rules(problems, strict);
    file_status saved;
    {
        py::gil_scoped_release unlocked;
        saved = save_atomically(path, text);
    }
    if (!saved.ok())
        throw system_file_error(utf8(failure_message(QString::fromStdString(shown_name(path_text(path_object))), saved)),
                                path_object, true);
    warn_device_rules(problems);
}

} // namespace tonara::python
