// "Standard waveform…" and "Formula…": entries of the table's context menu
// and shortcuts whose dialogs fit a shape or a formula into the table; OK
// replaces the table in one undoable command.
#include "gui/app/widget.h"

#include "core/common/text_pair.h"
#include "core/signal/harmonic_analysis.h"
#include "gui/harmonics/formula_dialog.h"
#include "gui/harmonics/harmonic_cells.h"
#include "gui/harmonics/shape_dialog.h"

#include <QMenu>
#include <QShortcut>

namespace {

const tonara::text_pair shape_command = {"Standard waveform…", "标准波形…"};
const tonara::text_pair formula_command = {"Formula…", "公式…"};
const QKeySequence shape_keys(Qt::CTRL + Qt::SHIFT + Qt::Key_W);
const QKeySequence formula_keys(Qt::CTRL + Qt::SHIFT + Qt::Key_F);

// Both return the base class so that they fit the one function pointer type run_fit_dialog takes.
table_fit_dialog *make_shape_dialog(Widget *parent) { return new shape_dialog(parent); }
table_fit_dialog *make_formula_dialog(Widget *parent) { return new formula_dialog(parent); }

} // namespace

void Widget::setup_shape_commands()
{
    // The window member is passed by reference, so the dialog made on first use stays in it for
    // the next call.
    auto open_shape = [this] { run_fit_dialog(shape_window, make_shape_dialog); };
    auto open_formula = [this] { run_fit_dialog(formula_window, make_formula_dialog); };
    // The texts are picked inside the callback, so entries follow the language current when they
    // are added.
    add_table_menu_entries([open_shape, open_formula](QMenu &menu, int) {
        QAction *shape = menu.addAction(tonara::pick(shape_command), open_shape);
        shape->setObjectName(QStringLiteral("standard_waveform"));
        shape->setShortcut(shape_keys);
        QAction *formula = menu.addAction(tonara::pick(formula_command), open_formula);
        formula->setObjectName(QStringLiteral("formula"));
        formula->setShortcut(formula_keys);
    });
    // The shortcut on a menu entry belongs to that menu; these two work from the window without it
    // being opened.
    connect(new QShortcut(shape_keys, this), &QShortcut::activated, this, open_shape);
    connect(new QShortcut(formula_keys, this), &QShortcut::activated, this, open_formula);
}

void Widget::run_fit_dialog(table_fit_dialog *&dialog, table_fit_dialog *(*make)(Widget *))
{
    if (!dialog)
        dialog = make(this);
    // Needed before each exec: it sets the texts and refits, so the result matches what the fields
    // hold now.
    dialog->apply_language();
    if (dialog->exec() != QDialog::Accepted || !dialog->fit().ok())
        return;
    // The table takes texts, so the fitted numbers are written out row by row first.
    QList<QStringList> rows;
    for (const tonara::harmonic_value &row : dialog->rows())
        rows << written_texts(row);
    replace_table(rows, dialog->undo_text());
}
