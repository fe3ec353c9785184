/*
 * Checks the typed fields of a harmonic row and finds where an order goes back into a sorted list.
 * The checks return an entry_problem, which entry_warning turns into English and Chinese text.
 * take_harmonic_row runs the same phase and proportion checks on a whole row, then appends it
 * through convert_row. No state is kept between calls; the rows belong to the caller.
 */
#include "core/harmonics/harmonic_rules.h"

namespace tonara {

namespace {

int order_value(const QString &text) { return text.toInt(nullptr, 10); }

constexpr int entries_searched = 255;

} // namespace

// There is no upper limit but that of int: 720 passes, while 99999999999 does not convert and so
// counts as a format problem, not a range one.
entry_problem check_phase_entry(const QString &phase)
{
    bool ok = false;
    const int degrees = phase.toInt(&ok, 10);
    if (!ok)
        return entry_problem::phase_format;
    if (degrees < 0)
        return entry_problem::phase_range;
    return entry_problem::none;
}

entry_problem check_proportion_entry(const QString &proportion)
{
    bool ok = false;
    const double percent = proportion.toDouble(&ok);
    if (!ok)
        return entry_problem::proportion_format;
    // Written so that NaN fails too.
    if (!(percent >= min_proportion && percent <= max_proportion))
        return entry_problem::proportion_range;
    return entry_problem::none;
}

entry_problem check_harmonic_entry(const QString &phase, const QString &proportion)
{
    const entry_problem problem = check_phase_entry(phase);
    return problem != entry_problem::none ? problem : check_proportion_entry(proportion);
}

// other_orders must leave out the order of the row being edited, or retyping the same number would
// give order_taken. *value is left untouched on failure, and value may be null.
entry_problem check_order_entry(const QString &order, const QList<int> &other_orders,
                                int *value)
{
    bool ok = false;
    const int o = order.trimmed().toInt(&ok, 10);
    if (!ok)
        return entry_problem::order_format;
    if (o < lowest_order || o > highest_order)
        return entry_problem::order_range;
    if (other_orders.contains(o))
        return entry_problem::order_taken;
    if (value)
        *value = o;
    return entry_problem::none;
}

text_pair entry_warning(entry_problem problem)
{
    switch (problem) {
    case entry_problem::order_format:
        return {"Sum data format error !", "谐波次数格式错误!"};
    case entry_problem::order_range:
        return {"Sum data error !", "谐波次数错误!"};
    case entry_problem::order_taken:
        return {"Sum already in the table !", "谐波次数已存在!"};
    case entry_problem::phase_format:
        return {"Phase data format error !", "相位数据格式错误!"};
    case entry_problem::phase_range:
        return {"Phase data error !", "相位数据错误!"};
    case entry_problem::proportion_format:
        return {"Amplitude data format error !", "幅值数据格式错误!"};
    case entry_problem::proportion_range:
        return {"Amplitude data error !", "幅值数据错误！"};
    case entry_problem::none:
        break;
    }
    return {"", ""};
}

// Relies on entries being in ascending order, as the first one not below the order wins. With 2,
// 3, 5, 7 and order 4, the loop stops at 5 and gives 2; an order already listed gives its own
// position.
int restore_position(const QStringList &entries, const QString &order)
{
    const int o = order_value(order);
    // An empty list counts as starting with 0, so a positive order passes on to the end, position
    // 0.
    const int first = entries.isEmpty() ? 0 : order_value(entries.first());
    if (first >= o)
        return 0;
    const int last = qMin(entries.size() - 1, entries_searched - 1);
    for (int i = 1; i <= last; ++i) {
        if (order_value(entries.at(i)) >= o)
            return i;
    }
    return entries.size();
}

QString take_harmonic_row(const QString &order, const QString &proportion, const QString &phase,
                          std::vector<harmonic_value> &rows)
{
    // The dialog offers each free order once, from a list of 2..99.
    bool ok = false;
    const int value = order.toInt(&ok, 10);
    if (!ok || value < lowest_order || value > highest_order)
        return QStringLiteral("order %1 is not one of %2..%3").arg(order).arg(lowest_order).arg(highest_order);
    // Compares numbers, not texts, so "05" clashes with a row of order 5.
    for (const harmonic_value &row : rows) {
        if (row.order == value)
            return QStringLiteral("order %1 is given more than once").arg(value);
    }

    // All checks come before the append, so a refused row leaves rows unchanged.
    const entry_problem problem = check_harmonic_entry(phase, proportion);
    if (problem != entry_problem::none)
        return QString::fromUtf8(entry_warning(problem).english);

    // The table keeps the order as the list shows it and the other two as typed.
    rows.push_back(convert_row(QString::number(value), proportion, phase));
    return QString();
}

} // namespace tonara
