// Widget's language switch: relabels the window, stores the choice and
// resets the table headers and the order list.
#include "gui/app/widget.h"

#include "core/language/language.h"
#include "gui/app/toolkit_language.h"
#include "measure/measuring_view.h"

#include <QAbstractButton>
#include <QLabel>

// Expects english_mode to be set already: the constructor loads it first, the help button flips it
// first. Either way the setting is written back.
void Widget::apply_language()
{
    for (const tonara::labelled_text &entry : tonara::main_window_texts()) {
        QWidget *child = findChild<QWidget *>(QString::fromLatin1(entry.object_name));
        // In a build without assertions, a name that matches no child fails both casts below and
        // is skipped.
        Q_ASSERT(child);
        const QString text = tonara::pick(entry.text);
        if (auto *label = qobject_cast<QLabel *>(child))
            label->setText(text);
        else if (auto *button = qobject_cast<QAbstractButton *>(child))
            button->setText(text);
    }
    tonara::store_language_setting(QString::fromLatin1(tonara::settings_file_name),
                                   english_mode);
    tonara::use_toolkit_language(english_mode);
    reset_header_and_orders();
    // Null until the measuring view is first made, and again once that window is deleted.
    if (measuring)
        measuring->apply_language();
    show_record_label();
}

void Widget::on_help_clicked()
{
    english_mode = !english_mode;
    apply_language();
}
