// What tonara-cli info and the Python module report of a waveform: the fields
// a window shows after opening it and the figures of its samples, also as the
// JSON object both give to scripts.
#pragma once

#include "core/output/output_entry.h"
#include "core/files/waveform_file.h"
#include "core/signal/waveform_figures.h"

#include <QJsonObject>
#include <QString>

namespace tonara {

struct waveform_report
{
    // Of a file only (empty reader for samples alone).
    QString path;
    QString reader; // "wvt" or "csv"
    QString layout; // CSV files only: how the file was read
    int column = 0; // CSV files only: the field the samples came from
    output_setting frequency, amplitude, offset;
    bool has_range = false; // a CSV file's data range
    double range_min = 0.0, range_max = 0.0;

    // Of the samples.
    int samples = 0;
    sample_figures figures;
    harmonic_levels levels;
    int periods = 1; // as stated by the caller
    double periods_estimate = 0.0;
    QString periods_warning; // empty when the estimate agrees with periods
};

// The fields of a freshly started window before a file sets them.
output_setting start_frequency();
output_setting start_amplitude();
output_setting start_offset();

// Why count samples cannot be taken as `periods` periods (each period needs
// two samples), or empty when they can. periods is at least 1.
QString periods_problem(int periods, int count);

// The figures of samples alone, harmonics 1..highest, the record taken as
// `periods` periods (periods_problem must be empty).
waveform_report report_samples(const double *samples, int count, int highest, int periods = 1);

// The report of an accepted file, with the same figures of its samples as read.
waveform_report report_file(const QString &path, const opened_waveform &file, int highest, int periods = 1);

// The figures of the samples as JSON: count, extremes, mean, RMS, crest
// factor, harmonic levels, distortion, noise floor and periods. Values that
// have none (NaN, infinities) are null.
QJsonObject figures_json(const waveform_report &report);

// The same plus the file, its reader, the fields and settings, and a CSV
// file's layout, column and data range.
QJsonObject report_json(const waveform_report &report);

} // namespace tonara
