/*
 * Keeps the harmonic table's rows as text and as numbers side by side. harmonic_row_cells makes
 * cells from texts, a cell converts its text in setData, and row_value collects the stored numbers
 * through fill. Cells of another type are converted on reading, by the same fill_from_text, so
 * both ways give the same numbers for the same text.
 */
#include "gui/harmonics/harmonic_cells.h"

#include "core/signal/harmonic_analysis.h"

#include <QStandardItemModel>

using tonara::harmonic_column;

namespace {

// Rows are built and read in this order, while single cells are looked up by column_index; the two
// must agree, or texts end up under the wrong column.
constexpr harmonic_column all_columns[] = {harmonic_column::order, harmonic_column::proportion,
                                           harmonic_column::phase};

void fill_from_text(harmonic_column field, const QString &text, tonara::harmonic_value &row)
{
    switch (field) {
    case harmonic_column::order:
        row.order = tonara::order_of(text);
        break;
    case harmonic_column::proportion:
        row.proportion = tonara::proportion_of(text);
        break;
    case harmonic_column::phase:
        row.phase = tonara::phase_of(text);
        break;
    }
}

} // namespace

harmonic_cell::harmonic_cell(harmonic_column field, const QString &text) : field(field)
{
    // Set here, not through the base's constructor, so that this class's
    // setData converts it.
    setText(text);
}

void harmonic_cell::setData(const QVariant &value, int role)
{
    // setText arrives with the display role and an edit in a view with the edit role; both replace
    // the text. Other roles, such as the alignment, leave the number alone.
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        fill_from_text(field, value.toString(), converted);
    // The base class tells the model about the change, so the number is converted first: a
    // listener that reads the row at once finds the new value.
    QStandardItem::setData(value, role);
}

void harmonic_cell::fill(tonara::harmonic_value &row) const
{
    // Only this cell's field is copied, so the cells of a row can fill one value in turn without
    // overwriting each other.
    switch (field) {
    case harmonic_column::order:
        row.order = converted.order;
        break;
    case harmonic_column::proportion:
        row.proportion = converted.proportion;
        break;
    case harmonic_column::phase:
        row.phase = converted.phase;
        break;
    }
}

QList<QStandardItem *> harmonic_row_cells(const QStringList &texts)
{
    QList<QStandardItem *> row;
    for (harmonic_column column : all_columns) {
        // A list with too few texts gives empty cells, since field_text returns an empty string
        // past the end.
        auto *cell = new harmonic_cell(column, field_text(texts, column));
        cell->setData(int(Qt::AlignCenter), Qt::TextAlignmentRole);
        row << cell;
    }
    return row;
}

QStringList written_texts(const tonara::harmonic_value &row)
{
    return {QString::number(row.order), tonara::proportion_text(row.proportion),
            QString::number(row.phase)};
}

QStandardItem *table_cell(const QStandardItemModel &model, int row, harmonic_column column)
{
    return model.item(row, tonara::column_index(column));
}

QString cell_text(const QStandardItemModel &model, int row, harmonic_column column)
{
    const QStandardItem *item = table_cell(model, row, column);
    // The model returns null for a position that was never given an item; it reads as empty text.
    return item ? item->text() : QString();
}

QStringList row_texts(const QStandardItemModel &model, int row)
{
    QStringList texts;
    for (harmonic_column column : all_columns)
        texts << cell_text(model, row, column);
    return texts;
}

tonara::harmonic_value row_value(const QStandardItemModel &model, int row)
{
    tonara::harmonic_value value;
    for (harmonic_column column : all_columns) {
        const QStandardItem *item = table_cell(model, row, column);
        // The type check is what permits the static_cast. A missing cell takes the other branch
        // and is converted like an empty text.
        if (item && item->type() == harmonic_cell::cell_type)
            static_cast<const harmonic_cell *>(item)->fill(value);
        else
            fill_from_text(column, item ? item->text() : QString(), value);
    }
    return value;
}
