// Widget's harmonic table commands: add, delete, clear and the edit of one
// cell, each an undoable command that re-synthesises the waveform, and the
// reset of headers and free orders.
#include "gui/app/widget.h"

#include "core/language/language.h"
#include "gui/app/widget_ui.h"
#include "core/harmonics/harmonic_rules.h"
#include "core/signal/harmonic_analysis.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QMetaProperty>
#include <QPointer>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QFocusEvent>
#include <QUndoCommand>

namespace {

const tonara::text_pair column_headers[] = {
    {" Sum ", " 谐波次数 "},
    {" Proportion ", " 谐波比例 "},
    {" Phase ", " 谐波相位 "},
};
constexpr int column_width = 70; // pixels
constexpr int columns = 3;

QStandardItem *centred_item(const QString &text)
{
    auto *item = new QStandardItem(text);
    item->setData(int(Qt::AlignCenter), Qt::TextAlignmentRole);
    return item;
}

QList<QStandardItem *> centred_row(const QStringList &texts)
{
    QList<QStandardItem *> row;
    for (const QString &text : texts)
        row << centred_item(text);
    return row;
}

QString cell_text(const QStandardItemModel *model, int row, int column)
{
    const QStandardItem *item = model->item(row, column);
    return item ? item->text() : QString();
}

QStringList row_texts(const QStandardItemModel *model, int row)
{
    QStringList texts;
    for (int column = 0; column < columns; ++column)
        texts << cell_text(model, row, column);
    return texts;
}

} // namespace

// What every table edit shares: afterwards the plots show the table; undone,
// they show again what they showed before, an opened file included.
class table_command : public QUndoCommand
{
protected:
    explicit table_command(Widget &window)
        : w(window), file_before(window.shown_file), csv_before(window.csv_loaded)
    {
    }

    // The table is now the waveform: an opened file is no longer what Save
    // writes.
    void show_table()
    {
        w.shown_file.reset();
        w.set_csv_source(false);
        w.synthesize_wave();
    }

    void show_before()
    {
        w.shown_file = file_before;
        w.set_csv_source(csv_before);
        if (file_before)
            w.draw_plots(file_before->drawn.data(), int(file_before->drawn.size()));
        else
            w.synthesize_wave();
    }

    QStandardItemModel &model() { return *w.harmonic_model; }
    Dialog &orders() { return w.add_dialog; }

    Widget &w;

private:
    std::shared_ptr<const Widget::file_view> file_before;
    bool csv_before;
};

namespace {

// A row appended from the add dialog, whose order the dialog has already
// taken out of the list.
class add_command : public table_command
{
public:
    add_command(Widget &window, const QStringList &texts)
        : table_command(window), texts(texts), row(window.harmonic_model->rowCount())
    {
    }

    void redo() override
    {
        if (!first)
            orders().take_order(texts.at(0));
        first = false;
        model().insertRow(row, centred_row(texts));
        show_table();
    }

    void undo() override
    {
        model().removeRows(row, 1);
        orders().restore_order(texts.at(0));
        show_before();
    }

private:
    QStringList texts;
    int row;
    bool first = true;
};

// One row removed; its order goes back to the list. An opened file stays what
// Save writes, as the flag of a CSV file stays.
class delete_command : public table_command
{
public:
    delete_command(Widget &window, int row)
        : table_command(window), texts(row_texts(window.harmonic_model, row)), row(row)
    {
    }

    void redo() override
    {
        orders().restore_order(texts.at(0));
        model().removeRows(row, 1);
        w.synthesize_wave();
    }

    void undo() override
    {
        model().insertRow(row, centred_row(texts));
        orders().take_order(texts.at(0));
        show_before();
    }

private:
    QStringList texts;
    int row;
};

// Every row removed and the order list refilled; undone, both come back as
// they were.
class clear_command : public table_command
{
public:
    explicit clear_command(Widget &window) : table_command(window)
    {
        for (int r = 0; r < window.harmonic_model->rowCount(); ++r)
            rows << row_texts(window.harmonic_model, r);
        list_before = window.add_dialog.order_entries();
    }

    void redo() override
    {
        model().clear();
        w.reset_header_and_orders();
        show_table();
    }

    void undo() override
    {
        for (const QStringList &texts : qAsConst(rows))
            model().appendRow(centred_row(texts));
        orders().set_order_entries(list_before);
        show_before();
    }

private:
    QList<QStringList> rows;
    QStringList list_before;
};

// The whole table replaced by other rows, and the order list made to offer
// the orders they leave free; undone, both come back as they were.
class replace_command : public table_command
{
public:
    replace_command(Widget &window, const QList<QStringList> &rows) : table_command(window), after(rows)
    {
        for (int r = 0; r < window.harmonic_model->rowCount(); ++r)
            before << row_texts(window.harmonic_model, r);
        list_before = window.add_dialog.order_entries();
    }

    void redo() override
    {
        fill(after);
        for (const QStringList &texts : qAsConst(after))
            orders().take_order(texts.at(0));
        show_table();
    }

    void undo() override
    {
        fill(before);
        orders().set_order_entries(list_before);
        show_before();
    }

private:
    void fill(const QList<QStringList> &rows)
    {
        model().clear();
        w.reset_header_and_orders();
        for (const QStringList &texts : rows)
            model().appendRow(centred_row(texts));
    }

    QList<QStringList> before;
    QList<QStringList> after;
    QStringList list_before;
};

// One cell's text replaced. A new order leaves the list and the old one
// comes back to it.
class cell_command : public table_command
{
public:
    cell_command(Widget &window, int row, int column, const QString &before, const QString &after)
        : table_command(window), row(row), column(column), before(before), after(after)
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
    void set(const QString &text, const QString &replaced)
    {
        model().item(row, column)->setText(text);
        if (column == 0) {
            orders().restore_order(replaced);
            orders().take_order(text);
        }
    }

    int row;
    int column;
    QString before;
    QString after;
};

} // namespace

// Hands a finished cell edit to the window instead of writing it: the window
// checks it and either applies it as a command or puts the old text back.
class cell_delegate : public QStyledItemDelegate
{
public:
    cell_delegate(Widget *window) : QStyledItemDelegate(window), window(window) {}

    void setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const override
    {
        const QByteArray property = editor->metaObject()->userProperty().name();
        const QString text = editor->property(property.constData()).toString();
        const int row = index.row();
        const int column = index.column();
        // Later, so that a warning box does not open while the editor is
        // still being closed (its focus loss would commit it again).
        QPointer<Widget> target = window;
        QMetaObject::invokeMethod(
            window,
            [target, row, column, text]() {
                if (target)
                    target->edit_cell(row, column, text);
            },
            Qt::QueuedConnection);
    }

private:
    Widget *window;
};

namespace {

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
    for (int column = 0; column < columns; ++column)
        harmonic_model->setHorizontalHeaderItem(
            column, new QStandardItem(tonara::pick(column_headers[column])));
    for (int column = 0; column < columns; ++column)
        ui->tableView->setColumnWidth(column, column_width);
    add_dialog.fill_order_list();
}

void Widget::setup_table_editing()
{
    ui->tableView->setItemDelegate(new cell_delegate(this));
    ui->tableView->installEventFilter(new focus_marker(ui->tableView));
}

void Widget::on_add_signal_clicked()
{
    add_dialog.setWindowTitle(tonara::pick({"Add signal", "添加信号"}));
    add_dialog.apply_language();
    add_dialog.show();
    if (add_dialog.exec() != QDialog::Accepted)
        return;
    undo_stack.push(new add_command(
        *this, {add_dialog.order_text(), add_dialog.amplitude_text(), add_dialog.phase_text()}));
}

void Widget::on_del_signal_clicked()
{
    if (harmonic_model->rowCount() > 0 && ui->tableView->currentIndex().row() != -1)
        undo_stack.push(new delete_command(*this, ui->tableView->currentIndex().row()));
    set_saved(false);
    ui->tableView->selectRow(ui->tableView->currentIndex().row());
}

void Widget::on_clear_signal_clicked()
{
    undo_stack.push(new clear_command(*this));
}

void Widget::replace_table(const std::vector<tonara::harmonic_value> &rows)
{
    QList<QStringList> texts;
    for (const tonara::harmonic_value &row : rows)
        texts << QStringList{QString::number(row.order), tonara::proportion_text(row.proportion),
                             QString::number(row.phase)};
    undo_stack.push(new replace_command(*this, texts));
}

void Widget::edit_cell(int row, int column, const QString &text)
{
    if (row < 0 || row >= harmonic_model->rowCount() || column < 0 || column >= columns)
        return;
    const QString before = cell_text(harmonic_model, row, column);
    QString after = text;
    tonara::entry_problem problem = tonara::entry_problem::none;
    if (column == 0) {
        QList<int> other_orders;
        for (int r = 0; r < harmonic_model->rowCount(); ++r)
            if (r != row)
                other_orders << cell_text(harmonic_model, r, 0).toInt(nullptr, 10);
        int order = 0;
        problem = tonara::check_order_entry(text, other_orders, &order);
        after = QString::number(order); // as the order list writes it
    } else if (column == 1) {
        problem = tonara::check_harmonic_entry(QStringLiteral("0"), text);
    } else {
        problem = tonara::check_harmonic_entry(text, QStringLiteral("100"));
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
    undo_stack.push(new cell_command(*this, row, column, before, after));
}
