/*
 * Turns an opened waveform into a report and the report into JSON. report_file fills settings the
 * file lacks with the start values and measures the samples as read, not scaled for drawing.
 * report_json builds on figures_json and adds its keys to the same top-level object, so code with
 * samples but no file can use the smaller form alone.
 */
#include "files/waveform_report.h"

#include <QJsonArray>

#include <cmath>

namespace tonara {

namespace {

// JSON has no notation for NaN or infinity, so figures that may lack a value go through here and
// come out as null.
QJsonValue json_number(double value)
{
    return std::isfinite(value) ? QJsonValue(value) : QJsonValue(QJsonValue::Null);
}

} // namespace

output_setting start_frequency() { return {1000.0, QStringLiteral("1 KHz")}; }
output_setting start_amplitude() { return {5.0, QStringLiteral("5 V")}; }
output_setting start_offset() { return {0.0, QStringLiteral("0 V")}; }

waveform_report report_file(const QString &path, const opened_waveform &file, int highest)
{
    waveform_report r;
    r.path = path;
    // Any kind other than wvt is labelled csv, so the caller must have ruled out
    // waveform_kind::none.
    r.reader = file.kind == waveform_kind::wvt ? QStringLiteral("wvt") : QStringLiteral("csv");
    r.frequency = file.frequency.value_or(start_frequency());
    r.amplitude = file.amplitude.value_or(start_amplitude());
    r.offset = file.offset.value_or(start_offset());
    r.samples = int(file.samples.size());
    if (file.kind == waveform_kind::csv) {
        r.has_range = true;
        r.range_min = file.csv.range_min;
        r.range_max = file.csv.range_max;
    }
    r.figures = measure_samples(file.samples.data(), r.samples);
    // With the default of one period, harmonic k is bin k of the record.
    r.levels = measure_harmonics(file.samples.data(), r.samples, highest);
    return r;
}

QJsonObject figures_json(const sample_figures &figures, const harmonic_levels &levels, int samples)
{
    // The array index starts at 0 and the order at 1, so the first entry is the fundamental.
    QJsonArray harmonics;
    for (std::size_t k = 0; k < levels.level_db.size(); ++k)
        harmonics.append(QJsonObject{{QStringLiteral("order"), int(k + 1)},
                                     {QStringLiteral("level_db"), json_number(levels.level_db[k])}});
    // A thd of 0.05 gives 5 percent and about -26 dB. A thd of 0 gives 0 percent, but its
    // logarithm is minus infinity, so thd_db becomes null.
    return QJsonObject{
        {QStringLiteral("samples"), samples},
        {QStringLiteral("minimum"), json_number(figures.minimum)},
        {QStringLiteral("maximum"), json_number(figures.maximum)},
        {QStringLiteral("mean"), json_number(figures.mean)},
        {QStringLiteral("rms"), json_number(figures.rms)},
        {QStringLiteral("crest_factor"), json_number(figures.crest_factor)},
        {QStringLiteral("harmonics"), harmonics},
        {QStringLiteral("thd_percent"), json_number(100 * levels.thd)},
        {QStringLiteral("thd_db"), json_number(20 * std::log10(levels.thd))},
    };
}

QJsonObject report_json(const waveform_report &r)
{
    QJsonObject all = figures_json(r.figures, r.levels, r.samples);
    all.insert(QStringLiteral("file"), r.path);
    all.insert(QStringLiteral("reader"), r.reader);
    all.insert(QStringLiteral("fields"), QJsonObject{{QStringLiteral("frequency"), r.frequency.text},
                                                     {QStringLiteral("amplitude"), r.amplitude.text},
                                                     {QStringLiteral("offset"), r.offset.text}});
    all.insert(QStringLiteral("settings"),
               QJsonObject{{QStringLiteral("frequency_hz"), json_number(r.frequency.value)},
                           {QStringLiteral("amplitude_v"), json_number(r.amplitude.value)},
                           {QStringLiteral("offset_v"), json_number(r.offset.value)}});
    // The key is absent for other files rather than null, so scripts must test for its presence.
    if (r.has_range)
        all.insert(QStringLiteral("data_range"),
                   QJsonObject{{QStringLiteral("minimum"), json_number(r.range_min)},
                               {QStringLiteral("maximum"), json_number(r.range_max)}});
    return all;
}

} // namespace tonara
