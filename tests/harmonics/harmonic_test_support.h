// Shared pieces of the harmonic-list tests: typing any text into a field, and
// the plain reference for the synthesised waveform of the table's texts.
#pragma once

#include "plain_synthesis.h"

#include <QLineEdit>
#include <QStringList>
#include <QtTest>

#include <cmath>
#include <vector>

namespace harmonic_test {

// Empties a line edit the way a user does (select all, erase), then types the
// text one character at a time. Unlike QTest::keyClicks this also types
// characters outside Latin-1 and keeps surrogate pairs together.
inline void type_into(QLineEdit *field, const QString &text)
{
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Backspace);
    for (int i = 0; i < text.size(); ++i) {
        QString piece(text.at(i));
        if (text.at(i).isHighSurrogate() && i + 1 < text.size())
            piece += text.at(++i);
        const ushort code = piece.at(0).unicode();
        if (piece.size() == 1 && code >= 0x20 && code < 0x7f)
            QTest::keyClick(field, char(code));
        else
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, piece, Qt::NoModifier);
    }
}

// One row of the harmonic table as its three texts.
struct row_texts {
    QString order;
    QString proportion;
    QString phase;
};

// The waveform of the fundamental plus the rows, computed the plain way: each
// text converted as the table is read (unconvertible texts count as 0, the
// phase reduced modulo 360), then the plain algorithm of the synthesis.
inline std::vector<double> reference_wave(const QList<row_texts> &rows)
{
    std::vector<tonara::harmonic_value> values;
    for (const row_texts &row : rows)
        values.push_back({row.order.toInt(nullptr, 10), row.proportion.toDouble(),
                          row.phase.toInt(nullptr, 10) % 360});
    return plain::synthesis(values);
}

// The index of the first sample that differs from the reference by more than
// rounding can explain, or -1.
inline int first_mismatch(const std::vector<double> &reference, const double *samples)
{
    for (int i = 0; i < int(reference.size()); ++i)
        if (!(std::fabs(reference[i] - samples[i]) <= 1e-6))
            return i;
    return -1;
}

// The orders offered by an order list, in list order.
template <typename Combo>
QStringList entries_of(const Combo *list)
{
    QStringList entries;
    for (int i = 0; i < list->count(); ++i)
        entries << list->itemText(i);
    return entries;
}

// "2", "3", … "99" without the given orders.
inline QStringList orders_without(const QStringList &taken = {})
{
    QStringList orders;
    for (int order = 2; order <= 99; ++order)
        if (!taken.contains(QString::number(order)))
            orders << QString::number(order);
    return orders;
}

} // namespace harmonic_test
