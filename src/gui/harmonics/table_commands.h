// The undoable edits of the harmonic table. Each keeps the table, the add
// dialog's free orders and the document's source in step, and undone puts
// back what the plots and Save had before, an opened file included.
#pragma once

#include "core/harmonics/harmonic_value.h"
#include "gui/app/waveform_document.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUndoCommand>

class Dialog;

using table_rows = QList<QStringList>; // order, proportion, phase texts

// What every table edit shares: done, the waveform is the table's;
// undone, the source before it comes back.
class table_command : public QUndoCommand
{
protected:
    table_command(waveform_document &document, Dialog &orders, const QString &text);

    void show_table() { document.use_table(); }
    void show_before() { document.set_source(source_before); }

    QStandardItemModel &model() { return *document.table(); }

    waveform_document &document;
    Dialog &orders;

private:
    waveform_document::source_ptr source_before;
};

// The texts of every row of the table.
table_rows rows_of(const QStandardItemModel &model);

QUndoCommand *make_add_command(waveform_document &document, Dialog &orders, const QStringList &texts);
QUndoCommand *make_delete_command(waveform_document &document, Dialog &orders, int row);
QUndoCommand *make_clear_command(waveform_document &document, Dialog &orders);
QUndoCommand *make_cell_command(waveform_document &document, Dialog &orders, int row,
                                tonara::harmonic_column column, const QString &before,
                                const QString &after);
// The whole table replaced by rows (each order at most once) in one step;
// the free orders are those the new rows leave.
QUndoCommand *make_replace_command(waveform_document &document, Dialog &orders,
                                   const table_rows &rows, const QString &text);
