/*
 * Builds the add-harmonic dialog at fixed pixel positions: three group boxes side by side, each
 * with one input above a range label, and two buttons at the right. The helpers give the labels
 * and line edits the same geometry and font. Tab order, starting texts and slot connections come
 * after the children, since they need them to exist. Captions are not set here but in
 * Dialog::apply_language.
 */
#include "gui/harmonics/dialog_ui.h"

#include "gui/app/ui_building.h"
#include "gui/harmonics/dialog.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

QFont point_size_font(int points)
{
    QFont font;
    font.setPointSize(points);
    return font;
}

using tonara::make_child;

QFont field_font() { return tonara::ui_font(tonara::child_points); }

QLabel *make_range_label(QWidget *parent, const char *name)
{
    // An inset of 10 and a width of 91 leave 10 pixels at the right of a 111 pixel group box.
    auto *label = make_child<QLabel>(parent, name, 10, 70, 91, 16);
    label->setFont(field_font());
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QLineEdit *make_field(QWidget *parent, const char *name, int max_length)
{
    auto *field = make_child<QLineEdit>(parent, name, 10, 30, 91, 31);
    field->setFont(field_font());
    field->setMaxLength(max_length);
    return field;
}

} // namespace

void DialogUi::setup_ui(Dialog *dialog)
{
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("Dialog"));
    dialog->resize(443, 117);
    // Equal minimum and maximum fix the size, as no layout would move the children if the window
    // grew.
    dialog->setMinimumSize(QSize(443, 117));
    dialog->setMaximumSize(QSize(443, 117));
    dialog->setFont(point_size_font(10));

    dialog_cancel = make_child<QPushButton>(dialog, "dialog_cancel", 360, 65, 75, 41);
    dialog_cancel->setFont(point_size_font(10));
    dialog_ok = make_child<QPushButton>(dialog, "dialog_ok", 360, 20, 75, 41);
    dialog_ok->setFont(point_size_font(10));

    groupBox = make_child<QGroupBox>(dialog, "groupBox", 10, 15, 111, 91);
    num_box = make_child<QComboBox>(groupBox, "num_box", 10, 30, 91, 31);
    num_box->setFont(field_font());
    num_box->setEditable(false);
    label_4 = make_range_label(groupBox, "label_4");

    groupBox_2 = make_child<QGroupBox>(dialog, "groupBox_2", 125, 15, 111, 91);
    label_5 = make_range_label(groupBox_2, "label_5");
    amplitude = make_field(groupBox_2, "amplitude", 100);

    groupBox_3 = make_child<QGroupBox>(dialog, "groupBox_3", 240, 15, 111, 91);
    phase = make_field(groupBox_3, "phase", 1000);
    label_6 = make_range_label(groupBox_3, "label_6");

    // Each call puts its second widget after its first, so the chain is built from front to back.
    // Without it the focus would follow creation order, which begins with the Cancel button.
    QWidget::setTabOrder(num_box, amplitude);
    QWidget::setTabOrder(amplitude, phase);
    QWidget::setTabOrder(phase, dialog_ok);
    QWidget::setTabOrder(dialog_ok, dialog_cancel);

    amplitude->setText(QStringLiteral("10"));
    phase->setText(QStringLiteral("0"));

    // Slots are found by object name: the clicked signal of "dialog_ok" reaches
    // on_dialog_ok_clicked. Renaming a button or a slot on one side only breaks the link without a
    // compile error.
    QMetaObject::connectSlotsByName(dialog);
}
