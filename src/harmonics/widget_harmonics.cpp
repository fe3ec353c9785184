// Widget's harmonic table commands: add, delete and clear, each followed by
// a new synthesis, and the reset of headers and free orders.
#include "app/widget.h"

#include "app/language.h"
#include "app/widget_ui.h"

#include <QStandardItemModel>
#include <QTableView>

namespace {

const tonara::text_pair column_headers[] = {
    {" Sum ", " 谐波次数 "},
    {" Proportion ", " 谐波比例 "},
    {" Phase ", " 谐波相位 "},
};
constexpr int column_width = 70; // pixels

// The caller owns the item until it hands it to a model.
QStandardItem *centred_item(const QString &text)
{
    auto *item = new QStandardItem(text);
    item->setData(int(Qt::AlignCenter), Qt::TextAlignmentRole);
    return item;
}

} // namespace

// The headers come before the widths: a cleared model has no columns, and setting a header item
// adds the column whose width is then set.
void Widget::reset_header_and_orders()
{
    for (int column = 0; column < 3; ++column)
        harmonic_model->setHorizontalHeaderItem(
            column, new QStandardItem(tonara::pick(column_headers[column])));
    for (int column = 0; column < 3; ++column)
        ui->tableView->setColumnWidth(column, column_width);
    add_dialog.fill_order_list();
}

void Widget::on_add_signal_clicked()
{
    csv_loaded = false;
    add_dialog.setWindowTitle(tonara::pick({"Add signal", "添加信号"}));
    add_dialog.apply_language();
    add_dialog.show();
    // On cancel the table, the waveform and the saved flag stay as they were; csv_loaded has been
    // reset already.
    if (add_dialog.exec() != QDialog::Accepted)
        return;
    harmonic_model->appendRow({centred_item(add_dialog.order_text()),
                               centred_item(add_dialog.amplitude_text()),
                               centred_item(add_dialog.phase_text())});
    // The row must be in the model by now, because the synthesis reads its harmonics from there.
    synthesize_wave();
    saved = false;
}

void Widget::on_del_signal_clicked()
{
    if (harmonic_model->rowCount() > 0 && ui->tableView->currentIndex().row() != -1) {
        const int row = ui->tableView->currentIndex().row();
        // The order's text is handed back to the dialog before the row goes, since removing the
        // row deletes its items. A cell without an item gives an empty text.
        const QStandardItem *order = harmonic_model->item(row, 0);
        add_dialog.restore_order(order ? order->text() : QString());
        harmonic_model->removeRows(ui->tableView->currentIndex().row(), 1);
        synthesize_wave();
    }
    saved = false;
    ui->tableView->selectRow(ui->tableView->currentIndex().row());
}

void Widget::on_clear_signal_clicked()
{
    // Clearing the model drops its headers and columns along with the rows, so they are set up
    // again before the synthesis, which then runs over no rows.
    harmonic_model->clear();
    reset_header_and_orders();
    synthesize_wave();
    saved = false;
    csv_loaded = false;
}
