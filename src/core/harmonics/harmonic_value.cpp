/*
 * Reads the three cell texts of a table row as numbers, with convert_row built from the
 * single-field readers so that both ways give equal results.
 */
#include "core/harmonics/harmonic_value.h"

#include <cmath>

namespace tonara {

int order_of(const QString &text) { return text.toInt(nullptr, 10); }

double proportion_of(const QString &text)
{
    const double percent = text.toDouble();
    return std::isfinite(percent) ? percent : 0.0;
}

int phase_of(const QString &text) { return text.toInt(nullptr, 10) % 360; }

harmonic_value convert_row(const QString &order, const QString &proportion,
                           const QString &phase)
{
    return {order_of(order), proportion_of(proportion), phase_of(phase)};
}

} // namespace tonara
