// Widget's table menu: a standard waveform or a formula fitted into the
// harmonic table, from the right button, the Menu key or a shortcut.
#include "gui/app/widget.h"

#include "core/common/text_pair.h"
#include "gui/app/widget_ui.h"
#include "gui/harmonics/formula_dialog.h"
#include "gui/harmonics/shape_dialog.h"

#include <QMenu>
#include <QShortcut>
#include <QTableView>

namespace {

const tonara::text_pair shape_command = {"Standard waveform…", "标准波形…"};
const tonara::text_pair formula_command = {"Formula…", "公式…"};
// Used for both the window's shortcut and the menu entry, so the keys shown in the menu are those
// that work.
const QKeySequence shape_keys(Qt::CTRL + Qt::SHIFT + Qt::Key_W);
const QKeySequence formula_keys(Qt::CTRL + Qt::SHIFT + Qt::Key_F);

} // namespace

void Widget::setup_table_menu()
{
    // The Menu key and Shift+F10 ask for the same menu as the right button.
    ui->tableView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui->tableView, &QTableView::customContextMenuRequested, this, &Widget::show_table_menu);
    // The dialog is made on first use and kept, with this window as its parent, so a later opening
    // finds its fields as they were left.
    connect(new QShortcut(shape_keys, this), &QShortcut::activated, this, [this] {
        if (!shape_window)
            shape_window = new shape_dialog(this);
        run_fit_dialog(*shape_window);
    });
    connect(new QShortcut(formula_keys, this), &QShortcut::activated, this, [this] {
        if (!formula_window)
            formula_window = new formula_dialog(this);
        run_fit_dialog(*formula_window);
    });
}

void Widget::show_table_menu(const QPoint &at)
{
    // Lives on the stack and is built anew for each request, so its texts are in the current
    // language. Its actions go with it, so they are compared before this method returns.
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("table_menu"));
    QAction *shape = menu.addAction(tonara::pick(shape_command));
    shape->setObjectName(QStringLiteral("standard_waveform"));
    shape->setShortcut(shape_keys);
    QAction *formula = menu.addAction(tonara::pick(formula_command));
    formula->setObjectName(QStringLiteral("formula"));
    formula->setShortcut(formula_keys);
    // The view reports the point relative to its viewport, not to the whole widget with its
    // headers. exec waits for a choice and gives null when the menu is dismissed; then neither
    // branch runs.
    QAction *chosen = menu.exec(ui->tableView->viewport()->mapToGlobal(at));
    if (chosen == shape) {
        if (!shape_window)
            shape_window = new shape_dialog(this);
        run_fit_dialog(*shape_window);
    } else if (chosen == formula) {
        if (!formula_window)
            formula_window = new formula_dialog(this);
        run_fit_dialog(*formula_window);
    }
}

void Widget::run_fit_dialog(table_fit_dialog &dialog)
{
    // Sets the texts and makes a fresh fit before the dialog opens; without it a new dialog would
    // have neither.
    dialog.apply_language();
    if (dialog.exec() == QDialog::Accepted && dialog.fit().ok())
        replace_table(dialog.rows());
}
