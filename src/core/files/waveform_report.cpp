/*
 * Measures a waveform and lays the results out as JSON. report_samples does the measuring on bare
 * samples; report_file calls it and adds what the opened file tells: path, reader, settings and,
 * for a CSV file, its layout and data range. The JSON side mirrors this, with report_json
 * extending the object that figures_json makes. Numbers without a finite value come out as null,
 * so a reader of the JSON must expect null in place of a number.
 */
#include "core/files/waveform_report.h"

#include "core/common/device.h"

#include <QJsonArray>

#include <cmath>
#include <utility>

namespace tonara {

namespace {

// JSON has no way to write NaN or infinity.
QJsonValue json_number(double value)
{
    return std::isfinite(value) ? QJsonValue(value) : QJsonValue(QJsonValue::Null);
}

// A level below the noise floor means nothing, so it has no value.
QJsonValue json_level(const harmonic_levels &levels, std::size_t k)
{
    return levels.below_noise[k] ? QJsonValue(QJsonValue::Null) : json_number(levels.level_db[k]);
}

output_setting at_startup(const startup_setting &setting)
{
    return {setting.value, QLatin1String(setting.text)};
}

} // namespace

output_setting start_frequency() { return at_startup(startup_frequency); }
output_setting start_amplitude() { return at_startup(startup_amplitude); }
output_setting start_offset() { return at_startup(startup_offset); }

// A period needs at least two samples. The division rounds down, so 5 samples hold at most 2
// periods and 3 are refused. A single period passes whatever the count, even for an empty record.
// report_samples does not make this check itself.
QString periods_problem(int periods, int count)
{
    if (periods > 1 && periods > count / 2)
        return QStringLiteral("%1 samples hold at most %2 periods").arg(count).arg(count / 2);
    return QString();
}

waveform_report report_samples(const double *samples, int count, int highest, int periods)
{
    waveform_report r;
    r.samples = count;
    r.periods = periods;
    record_measures measured = measure_record(samples, count, highest, periods);
    r.figures = measured.figures;
    r.levels = std::move(measured.levels);
    r.periods_estimate = measured.periods_estimate;
    // An estimate that is not finite gives no warning, since there is nothing to compare. A
    // warning leaves the figures in place: they are still those measured for the number of periods
    // asked for. The estimate is shown with four significant digits, so 2.98765 reads as 2.988.
    if (std::isfinite(r.periods_estimate) && !periods_agree(r.periods_estimate, periods))
        r.periods_warning = QStringLiteral("the record holds about %1 periods, not %2: its levels "
                                           "and distortion describe another waveform")
                                .arg(QString::number(r.periods_estimate, 'g', 4))
                                .arg(periods);
    return r;
}

// Expects a file that a reader accepted: whatever is not .wvt is reported as read by the CSV
// reader.
waveform_report report_file(const QString &path, const opened_waveform &file, int highest, int periods)
{
    waveform_report r = report_samples(file.samples.data(), int(file.samples.size()), highest, periods);
    r.path = path;
    r.reader = file.kind == waveform_kind::wvt ? QStringLiteral("wvt") : QStringLiteral("csv");
    // A header value that is absent falls back to the startup setting. That covers a .wvt file
    // lacking the line and CSV files altogether, as open_waveform_file sets these values from .wvt
    // contents alone.
    r.frequency = file.frequency.value_or(start_frequency());
    r.amplitude = file.amplitude.value_or(start_amplitude());
    r.offset = file.offset.value_or(start_offset());
    // A .wvt report keeps has_range false and layout empty, and report_json goes by these two to
    // leave the keys out.
    if (file.kind == waveform_kind::csv) {
        r.has_range = true;
        r.layout = QLatin1String(layout_name(file.layout.kind));
        r.column = file.layout.column;
        r.range_min = file.csv.range_min;
        r.range_max = file.csv.range_max;
    }
    return r;
}

QJsonObject figures_json(const waveform_report &r)
{
    QJsonArray harmonics;
    // Entry k belongs to order k + 1, so the first one is the fundamental. A level lost in the
    // noise is null with below_noise true, which tells it apart from a level that is null because
    // it is not finite.
    for (std::size_t k = 0; k < r.levels.level_db.size(); ++k)
        harmonics.append(QJsonObject{{QStringLiteral("order"), int(k + 1)},
                                     {QStringLiteral("level_db"), json_level(r.levels, k)},
                                     {QStringLiteral("below_noise"), bool(r.levels.below_noise[k])}});
    // The distortion is held as a ratio: 0.01 gives 1 percent and -40 dB. A ratio of 0 gives 0
    // percent, but its logarithm is minus infinity, so thd_db is null. The periods_warning key is
    // present in any case, null when there is no warning, so that the set of keys stays the same
    // for all records.
    return QJsonObject{
        {QStringLiteral("samples"), r.samples},
        {QStringLiteral("minimum"), json_number(r.figures.minimum)},
        {QStringLiteral("maximum"), json_number(r.figures.maximum)},
        {QStringLiteral("mean"), json_number(r.figures.mean)},
        {QStringLiteral("rms"), json_number(r.figures.rms)},
        {QStringLiteral("rms_total"), json_number(r.figures.rms_total)},
        {QStringLiteral("crest_factor"), json_number(r.figures.crest_factor)},
        {QStringLiteral("harmonics"), harmonics},
        {QStringLiteral("thd_percent"), json_number(100 * r.levels.thd)},
        {QStringLiteral("thd_db"), json_number(20 * std::log10(r.levels.thd))},
        {QStringLiteral("thd_highest_order"), r.levels.thd_highest},
        {QStringLiteral("thd_below_noise"), r.levels.thd_below_noise},
        {QStringLiteral("thd_below_noise_percent"), json_number(100 * r.levels.thd_below_floor)},
        {QStringLiteral("periods"), r.periods},
        {QStringLiteral("periods_estimate"), json_number(r.periods_estimate)},
        {QStringLiteral("periods_warning"),
         r.periods_warning.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(r.periods_warning)},
        {QStringLiteral("noise_floor_db"), json_number(r.levels.noise_floor_db)},
        {QStringLiteral("value_step"), json_number(r.levels.step)},
    };
}

QJsonObject report_json(const waveform_report &r)
{
    // Starting from figures_json keeps the figures under the same keys whether they come from a
    // file or from bare samples.
    QJsonObject all = figures_json(r);
    all.insert(QStringLiteral("file"), r.path);
    all.insert(QStringLiteral("reader"), r.reader);
    // The settings are given twice: here as the text of the entry fields, and under "settings" as
    // plain numbers with the unit in the key.
    all.insert(QStringLiteral("fields"), QJsonObject{{QStringLiteral("frequency"), r.frequency.text},
                                                     {QStringLiteral("amplitude"), r.amplitude.text},
                                                     {QStringLiteral("offset"), r.offset.text}});
    all.insert(QStringLiteral("settings"),
               QJsonObject{{QStringLiteral("frequency_hz"), json_number(r.frequency.value)},
                           {QStringLiteral("amplitude_v"), json_number(r.amplitude.value)},
                           {QStringLiteral("offset_v"), json_number(r.offset.value)}});
    // The column has a meaning only together with a layout, so both keys appear or neither does.
    if (!r.layout.isEmpty()) {
        all.insert(QStringLiteral("layout"), r.layout);
        all.insert(QStringLiteral("column"), r.column);
    }
    if (r.has_range)
        all.insert(QStringLiteral("data_range"),
                   QJsonObject{{QStringLiteral("minimum"), json_number(r.range_min)},
                               {QStringLiteral("maximum"), json_number(r.range_max)}});
    return all;
}

} // namespace tonara
