// Widget's harmonic table commands: add, delete, clear, replace and the edit
// of one cell, each handed to the document as an undoable command, and the
// reset of headers and free orders.
#include "gui/app/widget.h"

#include "core/language/language.h"
#include "gui/app/widget_ui.h"
#include "core/harmonics/harmonic_rules.h"
#include "gui/harmonics/harmonic_cells.h"
#include "gui/harmonics/table_commands.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QMetaProperty>
#include <QPointer>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QFocusEvent>

#include <functional>

using tonara::harmonic_column;

namespace {

// In the order of harmonic_column.
const tonara::text_pair column_headers[tonara::harmonic_columns] = {
    {" Sum ", " 谐波次数 "},
    {" Proportion ", " 谐波比例 "},
    {" Phase ", " 谐波相位 "},
};
constexpr int column_width = 70; // pixels

// Hands a finished cell edit to the window instead of writing it: the window
// checks it and either applies it as a command or puts the old text back.
class cell_delegate : public QStyledItemDelegate
{
public:
    using edit_handler = std::function<void(int row, int column, const QString &text)>;

    cell_delegate(QObject *parent, edit_handler handler)
        : QStyledItemDelegate(parent), handler(std::move(handler))
    {
    }

    void setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const override
    {
        const QByteArray property = editor->metaObject()->userProperty().name();
        const QString text = editor->property(property.constData()).toString();
        const int row = index.row();
        const int column = index.column();
        // Later, so that a warning box does not open while the editor is
        // still being closed (its focus loss would commit it again).
        const edit_handler apply = handler;
        QMetaObject::invokeMethod(
            parent(), [apply, row, column, text]() { apply(row, column, text); },
            Qt::QueuedConnection);
    }

private:
    edit_handler handler;
};

// Keyboard focus entering the table makes a cell current without selecting
// anything; selecting its row shows which row the keys act on.
class focus_marker : public QObject
{
public:
    explicit focus_marker(QTableView *table) : QObject(table), table(table) {}

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn
            && static_cast<QFocusEvent *>(event)->reason() != Qt::MouseFocusReason) {
            // After the view's own handling, which picks the current cell.
            QPointer<QTableView> view = table;
            QTimer::singleShot(0, table, [view] {
                const QModelIndex current = view ? view->currentIndex() : QModelIndex();
                if (current.isValid()
                    && !view->selectionModel()->isRowSelected(current.row(), QModelIndex()))
                    view->selectRow(current.row());
            });
        }
        return false;
    }

private:
    QTableView *table;
};

} // namespace

void Widget::reset_header_and_orders()
{
    for (int column = 0; column < tonara::harmonic_columns; ++column)
        harmonic_model->setHorizontalHeaderItem(
            column, new QStandardItem(tonara::pick(column_headers[column])));
    for (int column = 0; column < tonara::harmonic_columns; ++column)
        ui->tableView->setColumnWidth(column, column_width);
    add_dialog.fill_order_list();
}

void Widget::setup_table_editing()
{
    ui->tableView->setItemDelegate(new cell_delegate(
        this, [this](int row, int column, const QString &text) { edit_cell(row, column, text); }));
    ui->tableView->installEventFilter(new focus_marker(ui->tableView));
}

void Widget::on_add_signal_clicked()
{
    add_dialog.setWindowTitle(tonara::pick({"Add signal", "添加信号"}));
    add_dialog.apply_language();
    add_dialog.show();
    add_dialog.start_in_proportion();
    if (add_dialog.exec() != QDialog::Accepted)
        return;
    const int row = harmonic_model->rowCount();
    document.history().push(make_add_command(
        document, add_dialog,
        {add_dialog.order_text(), add_dialog.amplitude_text(), add_dialog.phase_text()}));
    show_new_row(row);
}

void Widget::show_new_row(int row)
{
    const QModelIndex index =
        harmonic_model->index(row, tonara::column_index(harmonic_column::order));
    ui->tableView->setCurrentIndex(index);
    ui->tableView->selectRow(row);
    ui->tableView->scrollTo(index);
}

void Widget::on_del_signal_clicked()
{
    if (harmonic_model->rowCount() > 0 && ui->tableView->currentIndex().row() != -1)
        document.history().push(
            make_delete_command(document, add_dialog, ui->tableView->currentIndex().row()));
    document.set_saved(false);
    ui->tableView->selectRow(ui->tableView->currentIndex().row());
}

void Widget::on_clear_signal_clicked()
{
    document.history().push(make_clear_command(document, add_dialog));
    reset_header_and_orders(); // headers in the current language, widths back to 70
}

void Widget::replace_table(const QList<QStringList> &rows, const QString &text)
{
    document.history().push(make_replace_command(document, add_dialog, rows, text));
}

void Widget::edit_cell(int row, int column, const QString &text)
{
    if (row < 0 || row >= harmonic_model->rowCount() || column < 0
        || column >= tonara::harmonic_columns)
        return;
    const harmonic_column field = harmonic_column(column);
    const QString before = cell_text(*harmonic_model, row, field);
    QString after = text;
    tonara::entry_problem problem = tonara::entry_problem::none;
    switch (field) {
    case harmonic_column::order: {
        QList<int> other_orders;
        for (int r = 0; r < harmonic_model->rowCount(); ++r)
            if (r != row)
                other_orders << row_value(*harmonic_model, r).order;
        int order = 0;
        problem = tonara::check_order_entry(text, other_orders, &order);
        after = QString::number(order); // as the order list writes it
        break;
    }
    case harmonic_column::proportion:
        problem = tonara::check_proportion_entry(text);
        break;
    case harmonic_column::phase:
        problem = tonara::check_phase_entry(text);
        break;
    }
    if (problem != tonara::entry_problem::none) {
        // The model was never written: the old text is still in the cell.
        QMessageBox::warning(this, tonara::pick(tonara::warning_title),
                             tonara::pick(tonara::entry_warning(problem)), QMessageBox::Yes,
                             QMessageBox::NoButton);
        return;
    }
    if (after == before)
        return;
    document.history().push(make_cell_command(document, add_dialog, row, field, before, after));
}
