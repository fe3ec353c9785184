/*
 * Runs the add-harmonic dialog on the widgets that DialogUi builds. The combo box holds the orders
 * on offer: it starts with the full range, loses an order when it is confirmed or taken, and gets
 * it back through restore_order. Confirming checks the typed texts first and then copies the order
 * into chosen_order, so order_text still answers once the entry has left the box, while proportion
 * and phase are read straight from their fields.
 */
#include "gui/harmonics/dialog.h"

#include "core/language/language.h"
#include "gui/harmonics/dialog_ui.h"
#include "core/harmonics/harmonic_rules.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

Dialog::Dialog(QWidget *parent) : QDialog(parent), ui(new DialogUi)
{
    // This has to come first: it creates the widgets that the next two calls reach through ui.
    ui->setup_ui(this);
    apply_language();
    fill_order_list();
}

// This frees only the struct of pointers; the widgets themselves are children of the dialog and go
// with it.
Dialog::~Dialog() { delete ui; }

void Dialog::apply_language()
{
    using tonara::pick;
    ui->groupBox->setTitle(pick({"Sum", "谐波次数"}));
    ui->groupBox_2->setTitle(pick({"Proportion", "幅度比例"}));
    ui->groupBox_3->setTitle(pick({"Phase", "信号相位"}));
    ui->label_4->setText(pick({"Range：2-100", "范围：2-100"}));
    ui->label_5->setText(pick({"Range：0.1-100", "范围：0.1-100"}));
    ui->label_6->setText(pick({"Range：0-360", "范围：0-360"}));
    ui->dialog_ok->setText(pick({"Done", "确 定"}));
    ui->dialog_cancel->setText(pick({"Cancel", "取 消"}));
}

void Dialog::fill_order_list()
{
    ui->num_box->clear();
    for (int order = tonara::lowest_order; order <= tonara::highest_order; ++order)
        ui->num_box->insertItem(ui->num_box->count(), QString::number(order));
}

void Dialog::restore_order(const QString &order)
{
    // The position is worked out from the entries present now, so it must be asked for again at
    // each insertion.
    ui->num_box->insertItem(tonara::restore_position(order_entries(), order), order);
}

void Dialog::take_order(const QString &order)
{
    // The whole text must match, so taking "2" cannot remove "20".
    const int at = ui->num_box->findText(order, Qt::MatchExactly);
    if (at >= 0)
        ui->num_box->removeItem(at);
}

QStringList Dialog::order_entries() const
{
    QStringList entries;
    for (int i = 0; i < ui->num_box->count(); ++i)
        entries << ui->num_box->itemText(i);
    return entries;
}

void Dialog::set_order_entries(const QStringList &entries)
{
    ui->num_box->clear();
    ui->num_box->addItems(entries);
}

void Dialog::start_in_proportion()
{
    ui->dialog_ok->setDefault(true);
    ui->amplitude->setFocus(Qt::OtherFocusReason);
    ui->amplitude->selectAll();
}

QString Dialog::order_text() const { return chosen_order; }
QString Dialog::amplitude_text() const { return ui->amplitude->text(); }
QString Dialog::phase_text() const { return ui->phase->text(); }

void Dialog::on_dialog_ok_clicked()
{
    const tonara::entry_problem problem =
        tonara::check_harmonic_entry(ui->phase->text(), ui->amplitude->text());
    // After a warning the dialog stays open with the texts as typed, and neither chosen_order nor
    // the list has changed.
    if (problem != tonara::entry_problem::none) {
        QMessageBox::warning(this, tonara::pick(tonara::warning_title),
                             tonara::pick(tonara::entry_warning(problem)), QMessageBox::Yes,
                             QMessageBox::NoButton);
        return;
    }
    // The order is copied before its entry is removed, because removal makes a neighbouring entry
    // current and currentText would then name the wrong order.
    chosen_order = ui->num_box->currentText();
    if (ui->num_box->currentIndex() >= 0)
        ui->num_box->removeItem(ui->num_box->currentIndex());
    accept();
}

void Dialog::on_dialog_cancel_clicked() { reject(); }
