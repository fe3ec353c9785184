// Rules of the add-harmonic dialog that need no window: the check of each
// typed field of a row, and where a returned order goes in the list.
#pragma once

#include "core/common/text_pair.h"
#include "core/harmonics/harmonic_value.h"

#include <QStringList>

#include <vector>

namespace tonara {

constexpr int lowest_order = 2;
constexpr int highest_order = 99;  // orders offered: 2..99
constexpr double min_proportion = 0.1; // per cent
constexpr double max_proportion = 100.0;

enum class entry_problem {
    none,
    phase_format,
    phase_range,
    proportion_format,
    proportion_range,
    order_format,
    order_range,
    order_taken,
};

// A phase: a whole number from 0.
entry_problem check_phase_entry(const QString &phase);

// A proportion: a number of per cent, 0.1..100.
entry_problem check_proportion_entry(const QString &proportion);

// Both, as the dialog checks them: the phase first, so with both fields wrong
// only the phase counts.
entry_problem check_harmonic_entry(const QString &phase, const QString &proportion);

// An order typed into the table: a whole number 2..99 that no other row has.
// On success *value is the order.
entry_problem check_order_entry(const QString &order, const QList<int> &other_orders,
                                int *value);

// The warning text for a problem (none has no text).
text_pair entry_warning(entry_problem problem);
const text_pair warning_title = {"Warning !", "警告！"};

// The position at which an order text goes back into the list of free orders:
// before the first entry whose value is not below it (only the first 255
// entries are looked at), else at the end. Texts that are not numbers count as 0.
int restore_position(const QStringList &entries, const QString &order);

// A row given as three texts without the dialog (a command line, a script),
// checked as the dialog checks what it is given: the order one of those it
// offers and not yet in rows, then the phase and the proportion. An empty
// result means the row was appended to rows; otherwise it says why not, in
// English (the dialog's own warning for the phase and proportion).
QString take_harmonic_row(const QString &order, const QString &proportion, const QString &phase,
                          std::vector<harmonic_value> &rows);

} // namespace tonara
