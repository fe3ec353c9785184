// Shared pieces of the harmonic-list tests: a recorder of message boxes, typing
// any text into a field, and a plain reference for the synthesised waveform.
#pragma once

#include "plain_synthesis.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>
#include <QtTest>

#include <cmath>
#include <vector>

namespace harmonic_test {

struct box_record {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    bool parent_is_dialog = false;
};

// While alive, records every message box that opens (from inside whatever
// modal loop is running) and presses its Yes button, or closes it when it has
// none. A box that nobody expected is therefore closed at once and shows up in
// `boxes`, instead of hanging the test.
class box_recorder
{
public:
    box_recorder()
    {
        QObject::connect(&poll_, &QTimer::timeout, [this]() {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            box_record seen;
            seen.title = box->windowTitle();
            seen.text = box->text();
            seen.icon = box->icon();
            seen.buttons = box->standardButtons();
            seen.parent_is_dialog = box->parentWidget() != nullptr
                && box->parentWidget()->inherits("Dialog");
            boxes.append(seen);
            if (QAbstractButton *yes = box->button(QMessageBox::Yes))
                yes->click();
            else
                box->reject();
        });
        poll_.start(10);
    }
    ~box_recorder() { poll_.stop(); }

    QList<box_record> boxes;

private:
    QTimer poll_;
};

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
