// A row of the harmonic table: its three fields in the table's column order,
// and the row as the synthesis reads it, converted once from the typed texts.
#pragma once

#include <QString>

namespace tonara {

// The table's columns. The window's model, its cells, the add dialog's texts
// and the recovery copy all keep a row's fields in this order.
enum class harmonic_column {
    order,
    proportion,
    phase
};
constexpr int harmonic_columns = 3;

constexpr int column_index(harmonic_column column) { return int(column); }

// One row of the harmonic table after conversion of its texts.
struct harmonic_value
{
    int order = 0;
    double proportion = 0.0; // per cent of full scale
    int phase = 0;           // degrees, already reduced modulo 360
};

// Each field's text read the way the synthesis reads it: unconvertible texts
// count as 0, a proportion that is not a finite number counts as 0, and the
// phase is reduced modulo 360 (keeping its sign).
int order_of(const QString &text);
double proportion_of(const QString &text);
int phase_of(const QString &text);

// The three cell texts of a row, each converted as above.
harmonic_value convert_row(const QString &order, const QString &proportion,
                           const QString &phase);

} // namespace tonara
