// The harmonic table's context menu (right button or the Menu key): the
// window's own entries, then those of every feature that registered one.
#include "gui/app/widget.h"

#include "core/common/text_pair.h"
#include "gui/app/widget_ui.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QTableView>

void Widget::add_table_menu_entries(table_menu_builder builder)
{
    table_menu_builders.push_back(std::move(builder));
}

void Widget::setup_table_menu()
{
    QTableView *table = ui->tableView;
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(table, &QWidget::customContextMenuRequested, this, [this, table](const QPoint &at) {
        // The pointer's row; from the keyboard, or off the rows, the current one.
        const QModelIndex under = table->indexAt(at);
        const int row = under.isValid() ? under.row() : table->currentIndex().row();
        show_table_menu(table->viewport()->mapToGlobal(at), row);
    });
}

void Widget::show_table_menu(const QPoint &where, int row)
{
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("table_menu"));
    build_table_menu(menu, row);
    menu.exec(where);
}

void Widget::build_table_menu(QMenu &menu, int row)
{
    QUndoStack &history = document.history();
    const QString undo_text = history.undoText();
    QAction *undo = menu.addAction(
        tonara::pick({"Undo", "撤销"}) + (undo_text.isEmpty() ? QString() : QLatin1String(" ") + undo_text),
        &history, &QUndoStack::undo);
    undo->setObjectName(QStringLiteral("undo"));
    undo->setEnabled(history.canUndo());
    const QString redo_text = history.redoText();
    QAction *redo = menu.addAction(
        tonara::pick({"Redo", "重做"}) + (redo_text.isEmpty() ? QString() : QLatin1String(" ") + redo_text),
        &history, &QUndoStack::redo);
    redo->setObjectName(QStringLiteral("redo"));
    redo->setEnabled(history.canRedo());
    add_recent_files_menu(menu);
    // Features that act on the table (shapes, measuring, captures) register
    // a builder with add_table_menu_entries; each adds its own entries here.
    for (const table_menu_builder &builder : table_menu_builders) {
        menu.addSeparator();
        builder(menu, row);
    }
}
