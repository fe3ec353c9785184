/*
 * Checks the texts given for a harmonic and finds the place of an order in a sorted list of order
 * texts. The checks parse first, then test the range, and give back the first problem they meet.
 * entry_warning turns that problem into a message in both languages, or into two empty texts when
 * there is none. Nothing here keeps state between calls.
 */
#include "harmonics/harmonic_rules.h"

namespace tonara {

namespace {

// Text that is not a whole number counts as 0, as toInt gives 0 on failure.
int order_value(const QString &text) { return text.toInt(nullptr, 10); }

// Comparison stops after index 254.
constexpr int entries_searched = 255;

} // namespace

entry_problem check_harmonic_entry(const QString &phase, const QString &proportion)
{
    bool ok = false;
    const int degrees = phase.toInt(&ok, 10);
    if (!ok)
        return entry_problem::phase_format;
    if (degrees < 0)
        return entry_problem::phase_range;
    const double percent = proportion.toDouble(&ok);
    if (!ok)
        return entry_problem::proportion_format;
    // Written so that NaN fails too.
    if (!(percent >= min_proportion && percent <= max_proportion))
        return entry_problem::proportion_range;
    return entry_problem::none;
}

// Spaces around the number are dropped first. value may be null, and is written only when the
// entry passes, so after a problem it still holds what the caller put there.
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

// Expects entries in ascending order and gives the index to insert at. For 2, 3, 5 and the order
// 4, index 1 holds 3, index 2 holds 5, so the result is 2. An equal entry gives its own index, and
// an empty list gives 0.
int restore_position(const QStringList &entries, const QString &order)
{
    const int o = order_value(order);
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

} // namespace tonara
