// The harmonic table's cells. A cell shows its text exactly as it was typed
// or written (Save, the recovery copy and the undo steps keep that text), and
// beside it keeps its field converted as the synthesis reads it, made once
// when the text is set: a synthesis gathers the table's rows without reading
// any text.
#pragma once

#include "core/harmonics/harmonic_value.h"

#include <QList>
#include <QStandardItem>
#include <QString>
#include <QStringList>

class QStandardItemModel;

class harmonic_cell : public QStandardItem
{
public:
    static constexpr int cell_type = QStandardItem::UserType + 1;

    harmonic_cell(tonara::harmonic_column field, const QString &text);

    int type() const override { return cell_type; }
    void setData(const QVariant &value, int role = Qt::UserRole + 1) override;

    // Writes this cell's field of the row.
    void fill(tonara::harmonic_value &row) const;

private:
    tonara::harmonic_column field;
    tonara::harmonic_value converted; // only this cell's field is set
};

// A row's cells made from its texts (order, proportion, phase), centred.
QList<QStandardItem *> harmonic_row_cells(const QStringList &texts);

// One field of a row's texts.
inline QString field_text(const QStringList &texts, tonara::harmonic_column column)
{
    return texts.value(tonara::column_index(column));
}

// The texts a row is written into the table with (a fitted table put in).
QStringList written_texts(const tonara::harmonic_value &row);

QStandardItem *table_cell(const QStandardItemModel &model, int row, tonara::harmonic_column column);
QString cell_text(const QStandardItemModel &model, int row, tonara::harmonic_column column);
QStringList row_texts(const QStandardItemModel &model, int row);

// The row as the synthesis reads it. A cell put into the model some other
// way than as a harmonic_cell is read from its text.
tonara::harmonic_value row_value(const QStandardItemModel &model, int row);
