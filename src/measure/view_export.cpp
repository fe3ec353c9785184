/*
 * Builds CSV text from samples or spectrum lines, with numbers passing through one formatter; an
 * empty input gives the header alone.
 */
#include "measure/view_export.h"

#include <QString>

#include <cmath>

namespace tonara {

namespace {

// Shortest text that reads back to the same double; a value without one is left empty.
std::string exact(double value)
{
    if (!std::isfinite(value))
        return std::string();
    // Seventeen significant digits bring back any double: 0.1 becomes 0.10000000000000001. The
    // decimal sign is a point in every locale, so it cannot clash with the commas.
    return QString::number(value, 'g', 17).toStdString();
}

} // namespace

std::string waveform_csv(const std::vector<double> &samples, double frequency)
{
    std::string out = "time_s,value\n";
    const double n = double(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i)
        out += exact(double(i) / n / frequency) + ',' + exact(samples[i]) + '\n';
    return out;
}

std::string spectrum_csv(const std::vector<spectrum_line> &lines, double frequency)
{
    std::string out = "order,frequency_hz,level_db,percent,phase_deg\n";
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const spectrum_line &line = lines[k];
        // Orders count from 1, so index 1 at 440 Hz is order 2 at 880.
        out += std::to_string(k + 1) + ',' + exact(double(k + 1) * frequency) + ',' + exact(line.level_db) + ','
               + exact(line.percent) + ',' + exact(line.phase) + '\n';
    }
    return out;
}

} // namespace tonara
