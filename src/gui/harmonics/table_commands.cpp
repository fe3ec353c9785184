/*
 * Turns edits of the harmonic table into undo commands. The make_ functions only build a command;
 * pushing it on the undo stack runs its redo, which is when the table first changes. A command
 * notes at construction what it needs to go back, such as texts, row number, free orders and the
 * document's source, so it has to be built while the table still stands as it was before the edit.
 * Redo and undo then change the model and the dialog's list of free orders, and finish by telling
 * the document which source counts.
 */
#include "gui/harmonics/table_commands.h"

#include "core/common/text_pair.h"
#include "core/harmonics/harmonic_rules.h"
#include "gui/harmonics/dialog.h"
#include "gui/harmonics/harmonic_cells.h"

#include <QStandardItemModel>

using tonara::harmonic_column;

namespace {

QString order_text(const QStringList &texts) { return field_text(texts, harmonic_column::order); }

// The result is a finished string in the language current at construction, so an entry already in
// the history keeps its wording after a language switch.
QString with_order(const tonara::text_pair &text, const QString &order)
{
    return tonara::pick(text).arg(order);
}

// Empties the rows but keeps the three header items (they are the table's
// columns and carry the current language).
void remove_all_rows(QStandardItemModel &model) { model.removeRows(0, model.rowCount()); }

void append_rows(QStandardItemModel &model, const table_rows &rows)
{
    for (const QStringList &texts : rows)
        model.appendRow(harmonic_row_cells(texts));
}

// A row appended from the add dialog, whose order the dialog has already
// taken out of the list.
class add_command : public table_command
{
public:
    // The row number is the row count before the insertion, so redo puts the row at the end: with
    // 4 rows present it becomes row 4. Undo and redo run in strict sequence, so the table has that
    // same length whenever redo runs again.
    add_command(waveform_document &document, Dialog &orders, const QStringList &texts)
        : table_command(document, orders,
                        with_order({"Add harmonic %1", "添加 %1 次谐波"}, order_text(texts))),
          texts(texts), row(document.table()->rowCount())
    {
    }

    void redo() override
    {
        // The push runs redo once while the order is already out of the list. Undo gives it back,
        // so later runs have to take it out again.
        if (!first)
            orders.take_order(order_text(texts));
        first = false;
        model().insertRow(row, harmonic_row_cells(texts));
        show_table();
    }

    void undo() override
    {
        model().removeRows(row, 1);
        orders.restore_order(order_text(texts));
        show_before();
    }

private:
    QStringList texts;
    int row;
    bool first = true;
};

// One row removed; its order goes back to the list. An opened file stays what
// Save writes, as the source of a CSV file stays.
class delete_command : public table_command
{
public:
    // The row must exist here: its texts are read now because redo removes it, and undo rebuilds
    // the cells from them.
    delete_command(waveform_document &document, Dialog &orders, int row)
        : table_command(document, orders,
                        with_order({"Delete harmonic %1", "删除 %1 次谐波"},
                                   cell_text(*document.table(), row, harmonic_column::order))),
          texts(row_texts(*document.table(), row)), row(row)
    {
    }

    void redo() override
    {
        orders.restore_order(order_text(texts));
        model().removeRows(row, 1);
        // Unlike the other edits this does not switch the source to the table; the document is
        // just told that the table changed.
        document.table_edited();
    }

    void undo() override
    {
        // Inserted at its old index, not appended, so the row numbers held by earlier commands in
        // the history fit again.
        model().insertRow(row, harmonic_row_cells(texts));
        orders.take_order(order_text(texts));
        show_before();
    }

private:
    QStringList texts;
    int row;
};

// The whole table and the order list set at once: Clear (no rows, every
// order free) and a table put in from elsewhere.
class replace_command : public table_command
{
public:
    // Both lists are copied whole before the first redo, so undo needs no reckoning of which
    // orders the old rows used.
    replace_command(waveform_document &document, Dialog &orders, const table_rows &rows,
                    const QStringList &orders_after, const QString &text)
        : table_command(document, orders, text), rows_before(rows_of(*document.table())),
          orders_before(orders.order_entries()), rows_after(rows), orders_after(orders_after)
    {
    }

    void redo() override
    {
        remove_all_rows(model());
        append_rows(model(), rows_after);
        orders.set_order_entries(orders_after);
        show_table();
    }

    void undo() override
    {
        remove_all_rows(model());
        append_rows(model(), rows_before);
        orders.set_order_entries(orders_before);
        show_before();
    }

private:
    table_rows rows_before;
    QStringList orders_before;
    table_rows rows_after;
    QStringList orders_after;
};

// One cell's text replaced. A new order leaves the list and the old one
// comes back to it.
class cell_command : public table_command
{
public:
    // The title names the order the row has after the edit: changing order 3 to 5 reads "Edit
    // harmonic 5". For the other columns it is the row's present order.
    cell_command(waveform_document &document, Dialog &orders, int row, harmonic_column column,
                 const QString &before, const QString &after)
        : table_command(document, orders,
                        with_order({"Edit harmonic %1", "修改 %1 次谐波"},
                                   column == harmonic_column::order
                                       ? after
                                       : cell_text(*document.table(), row, harmonic_column::order))),
          row(row), column(column), before(before), after(after)
    {
    }

    void redo() override
    {
        set(after, before);
        show_table();
    }

    void undo() override
    {
        set(before, after);
        show_before();
    }

private:
    // Serves both directions with the texts swapped. Changing order 3 to 5 frees 3 and takes 5;
    // undo calls it the other way round, freeing 5 and taking 3. Proportion and phase leave the
    // list alone.
    void set(const QString &text, const QString &replaced)
    {
        table_cell(model(), row, column)->setText(text);
        if (column == harmonic_column::order) {
            orders.restore_order(replaced);
            orders.take_order(text);
        }
    }

    int row;
    harmonic_column column;
    QString before;
    QString after;
};

QStringList all_orders()
{
    QStringList orders;
    // Both ends are included, and the texts are plain decimal numbers in rising order.
    for (int order = tonara::lowest_order; order <= tonara::highest_order; ++order)
        orders << QString::number(order);
    return orders;
}

} // namespace

// The source is remembered before the derived command changes anything. Document and dialog are
// held by reference, so both must outlive the undo history.
table_command::table_command(waveform_document &document, Dialog &orders, const QString &text)
    : document(document), orders(orders), source_before(document.source())
{
    setText(text);
}

table_rows rows_of(const QStandardItemModel &model)
{
    table_rows rows;
    for (int row = 0; row < model.rowCount(); ++row)
        rows << row_texts(model, row);
    return rows;
}

QUndoCommand *make_add_command(waveform_document &document, Dialog &orders, const QStringList &texts)
{
    return new add_command(document, orders, texts);
}

QUndoCommand *make_delete_command(waveform_document &document, Dialog &orders, int row)
{
    return new delete_command(document, orders, row);
}

QUndoCommand *make_clear_command(waveform_document &document, Dialog &orders)
{
    return new replace_command(document, orders, {}, all_orders(),
                               tonara::pick({"Clear the table", "清空表格"}));
}

QUndoCommand *make_cell_command(waveform_document &document, Dialog &orders, int row,
                                harmonic_column column, const QString &before, const QString &after)
{
    return new cell_command(document, orders, row, column, before, after);
}

QUndoCommand *make_replace_command(waveform_document &document, Dialog &orders,
                                   const table_rows &rows, const QString &text)
{
    QStringList free_orders = all_orders();
    // Matching is by text, so a row's order must be written as all_orders writes it: "05" would
    // not remove "5", which would stay on offer.
    for (const QStringList &texts : rows)
        free_orders.removeOne(order_text(texts));
    return new replace_command(document, orders, rows, free_orders, text);
}
