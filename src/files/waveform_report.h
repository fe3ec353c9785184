// What tonara-cli info and the Python module report of a waveform: the fields
// a window shows after opening it and the figures of its samples, also as the
// JSON object both give to scripts.
#pragma once

#include "app/output_entry.h"
#include "files/waveform_file.h"
#include "signal/waveform_figures.h"

#include <QJsonObject>
#include <QString>

namespace tonara {

struct waveform_report
{
    QString path;
    QString reader; // "wvt" or "csv"
    output_setting frequency, amplitude, offset;
    int samples = 0;
    bool has_range = false; // a CSV file's data range
    double range_min = 0.0, range_max = 0.0;
    sample_figures figures;
    harmonic_levels levels;
};

// The fields of a freshly started window before a file sets them.
output_setting start_frequency();
output_setting start_amplitude();
output_setting start_offset();

// The report of an accepted file, with harmonics 1..highest.
waveform_report report_file(const QString &path, const opened_waveform &file, int highest);

// The figures of samples alone: count, extremes, mean, RMS, crest factor,
// harmonic levels and distortion. Values that have none (NaN, infinities) are null.
QJsonObject figures_json(const sample_figures &figures, const harmonic_levels &levels, int samples);

// The same plus the file, its reader, the fields and settings and a CSV
// file's data range.
QJsonObject report_json(const waveform_report &report);

} // namespace tonara
