// "Standard waveform…" and "Formula…": the dialogs fit as their fields
// change and refuse what gives no table; from the table's menu or a shortcut
// OK replaces the table in one undoable command.
#include "core/shapes/standard_shapes.h"
#include "gui/app/widget.h"
#include "gui/app/widget_ui.h"
#include "gui/harmonics/formula_dialog.h"
#include "gui/harmonics/shape_dialog.h"
#include "harmonic_test_support.h"
#include "modal_script.h"

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

using namespace test_support;

namespace {

// Expects a label named "figures" in the dialog; findChild gives null for a missing name and the
// call would crash. The same label carries the row count of a good fit and the message of a
// refused one.
QString figures_of(QDialog *dialog)
{
    return dialog->findChild<QLabel *>(QStringLiteral("figures"))->text();
}

// Serves both dialogs, since each names its button box "buttons". The tests read the button's
// enabled state as the dialog's verdict on its fields.
QPushButton *ok_of(QDialog *dialog)
{
    return dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttons"))->button(QDialogButtonBox::Ok);
}

// Joins each row as order:proportion:phase, in display order. The three-text form of arg() fills
// all places in one pass, so a percent sign in a cell cannot be taken for a place marker.
QStringList table_of(const Widget &w)
{
    QStringList rows;
    for (int r = 0; r < w.harmonic_model->rowCount(); ++r)
        rows << QStringLiteral("%1:%2:%3")
                    .arg(w.harmonic_model->item(r, 0)->text(), w.harmonic_model->item(r, 1)->text(),
                         w.harmonic_model->item(r, 2)->text());
    return rows;
}

// Brings fitted rows into the same text form as the window's table. SkipEmptyParts drops the empty
// piece after a final line break and turns an empty text into an empty list.
QStringList table_of(const std::vector<tonara::harmonic_value> &rows)
{
    return tonara::table_text(rows).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Opens the table's context menu as the right button (or the Menu key) does
// and picks the named entry once the menu shows.
// The offscreen platform leaves a closed dialog the active window; a desktop
// gives activation back to the window.
void keys(Widget &w, const QKeySequence &sequence)
{
    // A shortcut reaches the window only while it is active, and a dialog closed just before may
    // still count as the active one.
    QApplication::setActiveWindow(&w);
    w.activateWindow();
    // On failure this returns from the helper alone: the keys are not sent and the calling test
    // runs on into its own checks.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QTest::keySequence(&w, sequence);
}

// Both timers are set before the event is sent, because a menu that runs its own event loop holds
// sendEvent until it closes. If texts is given, it must stay alive until the first timer has
// fired.
void pick_from_table_menu(Widget &w, const QString &entry, QContextMenuEvent::Reason reason,
                          QStringList *texts = nullptr)
{
    QTimer::singleShot(50, [entry, texts] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        // The loop goes on past the clicked entry, so texts receives the whole menu in order.
        // actionGeometry is in the menu's own coordinates, as mouseClick expects.
        for (QAction *action : menu->actions()) {
            if (texts)
                *texts << action->text();
            if (action->objectName() == entry)
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        }
    });
    // Closes a menu in which nothing was picked, which could otherwise hold the test for good. The
    // timer is never cancelled; with no popup open it does nothing.
    QTimer::singleShot(modal_script::watchdog_ms, [] {
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
    });
    QTableView *view = w.ui->tableView;
    const QPoint at = view->viewport()->rect().center();
    QContextMenuEvent event(reason, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &event);
}

} // namespace

// The first tests work a dialog directly and read its rows, OK button and label; the later ones
// reach it through a Widget by menu or shortcut and look at the table, the samples and the
// picture. A modal_script has to be in place before a dialog opens, as the opening call blocks
// until the dialog closes.
class tst_fit_dialogs : public QObject
{
    Q_OBJECT

private slots:
    // english_mode is a global that several tests change, so it is set back before every test and
    // data row, and once more after the last.
    void init() { english_mode = true; }
    void cleanupTestCase() { english_mode = true; }

    void shape_dialog_fits_as_parameters_change();
    void shape_dialog_refuses_wrong_parameters();
    void formula_dialog_reports_errors_data();
    void formula_dialog_reports_errors();
    void menu_dialog_ok_replaces_table_data();
    void menu_dialog_ok_replaces_table();
    void shortcut_and_cancel();
};

void tst_fit_dialogs::shape_dialog_fits_as_parameters_change()
{
    shape_dialog dialog(nullptr);
    dialog.apply_language();
    QCOMPARE(int(dialog.rows().size()), 49); // the square: odd orders 3..99
    QVERIFY(ok_of(&dialog)->isEnabled());
    QVERIFY(figures_of(&dialog).contains(QLatin1String("Rows: 49")));

    dialog.choose_shape(QStringLiteral("pulse"));
    auto *duty = qobject_cast<QDoubleSpinBox *>(dialog.parameter_editor(QStringLiteral("duty")));
    QVERIFY(duty);
    QCOMPARE(duty->value(), 25.0);
    // No event loop runs between setValue and rows(), so the new fit must be ready at once. A
    // half-period pulse differs from the square only by a delay, and equal tables mean that the
    // delay does not show in the phases.
    duty->setValue(50.0); // a square again, delayed
    QCOMPARE(table_of(dialog.rows()), table_of(tonara::fit_shape(
                                          tonara::default_settings(*tonara::find_shape("square")), {}).rows));

    // With order 9 as the limit four odd orders remain, each 100/k rounded to three decimals:
    // 100/7 gives 14.286.
    dialog.findChild<QSpinBox *>(QStringLiteral("orders"))->setValue(9);
    QCOMPARE(table_of(dialog.rows()), QStringList({"3:33.333:0", "5:20:0", "7:14.286:0", "9:11.111:0"}));
    // Sigma damping shrinks order 9 by sin(0.9π)/(0.9π) against sin(0.1π)/(0.1π) for the
    // fundamental, a ratio of 1/9. So 11.111 becomes 100/81 = 1.2346, and the row itself holds the
    // rounded 1.235.
    dialog.findChild<QCheckBox *>(QStringLiteral("sigma"))->setChecked(true);
    QCOMPARE(dialog.rows().back().proportion, 1.235);
}

void tst_fit_dialogs::shape_dialog_refuses_wrong_parameters()
{
    for (bool english : {true, false}) {
        english_mode = english;
        shape_dialog dialog(nullptr);
        dialog.choose_shape(QStringLiteral("trapezoid"));
        dialog.apply_language();
        QCOMPARE(dialog.windowTitle(), english ? QStringLiteral("Standard waveform") : QStringLiteral("标准波形"));
        // The other parts of the trapezoid keep their defaults, and together with 0.9 they no
        // longer fit into one period.
        qobject_cast<QDoubleSpinBox *>(dialog.parameter_editor(QStringLiteral("high")))->setValue(0.9);
        QVERIFY(!ok_of(&dialog)->isEnabled());
        // A refused setting empties the rows instead of keeping the last good fit, so no outdated
        // table can be taken over.
        QVERIFY(dialog.rows().empty());
        QVERIFY2(figures_of(&dialog).contains(english ? QStringLiteral("must not exceed the period")
                                                      : QStringLiteral("不能超过一个周期")),
                 qPrintable(figures_of(&dialog)));
    }
}

void tst_fit_dialogs::formula_dialog_reports_errors_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QString>("shown");
    // Positions count from 1: the "s" of "sine" is the fifth character of "1 + sine(t)".
    QTest::newRow("unknown function") << true << "1 + sine(t)" << "unknown function 'sine' at 5";
    QTest::newRow("unknown function, Chinese") << false << "1 + sine(t)" << "第 5 个字符处：未知函数 'sine'";
    QTest::newRow("not finite") << true << "1/t" << "not a finite number at t = 0 (sample 0)";
    // The rectified sine repeats twice per period and so has only a mean and even orders.
    // Proportions are relative to the fundamental, which is zero here.
    QTest::newRow("no fundamental") << true << "abs(sin(2*pi*t))" << "the fundamental is zero or too small";
    QTest::newRow("no fundamental, Chinese") << false << "abs(sin(2*pi*t))" << "基波为零或过小";
}

void tst_fit_dialogs::formula_dialog_reports_errors()
{
    QFETCH(bool, english);
    QFETCH(QString, formula);
    QFETCH(QString, shown);
    english_mode = english;
    formula_dialog dialog(nullptr);
    dialog.apply_language();
    QVERIFY(ok_of(&dialog)->isEnabled()); // the example it starts with
    harmonic_test::type_into(dialog.formula_field(), formula);
    QVERIFY(!ok_of(&dialog)->isEnabled());
    QVERIFY2(figures_of(&dialog).contains(shown.toHtmlEscaped()), qPrintable(figures_of(&dialog)));
    // After a refusal a good formula must bring OK back. 6*pi*t is three times 2*pi*t, so half of
    // it gives order 3 at 50 percent with phase 0.
    harmonic_test::type_into(dialog.formula_field(), QStringLiteral("sin(2*pi*t) + 0.5*sin(6*pi*t)"));
    QVERIFY(ok_of(&dialog)->isEnabled());
    QCOMPARE(table_of(dialog.rows()), QStringList{"3:50:0"});
}

void tst_fit_dialogs::menu_dialog_ok_replaces_table_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<int>("reason");
    QTest::newRow("right button") << true << int(QContextMenuEvent::Mouse);
    QTest::newRow("Menu key, Chinese") << false << int(QContextMenuEvent::Keyboard);
}

void tst_fit_dialogs::menu_dialog_ok_replaces_table()
{
    QFETCH(bool, english);
    QFETCH(int, reason);
    Widget w; // reads the language setting
    // Set after the constructor, which would overwrite it. The menu and the dialog must take their
    // language from the flag when they open.
    english_mode = english;
    w.show();
    w.replace_table({{4, 10.0, 90}}); // something to come back to
    const QStringList before = table_of(w);
    const QImage plots_before = w.plot_area.image;
    const std::vector<double> wave_before(w.wave_data.begin(), w.wave_data.end());

    modal_script script;
    QString title;
    // The handler accepts any QDialog, so a wrong one is rejected and ends the wait; its title is
    // still recorded for the comparison below.
    script.handle<QDialog>([&title](QDialog *dialog) {
        title = dialog->windowTitle();
        auto *shapes = qobject_cast<shape_dialog *>(dialog);
        if (!shapes)
            return dialog->reject();
        shapes->choose_shape(QStringLiteral("sawtooth"));
        ok_of(dialog)->click();
    });
    QStringList entries;
    pick_from_table_menu(w, QStringLiteral("standard_waveform"), QContextMenuEvent::Reason(reason), &entries);
    QVERIFY(script.done());
    QCOMPARE(entries, english ? QStringList({"Standard waveform…", "Formula…"}) : QStringList({"标准波形…", "公式…"}));
    QCOMPARE(title, english ? QStringLiteral("Standard waveform") : QStringLiteral("标准波形"));

    // The sawtooth's 98 rows, 100/k with alternating phases.
    const QStringList rows = table_of(w);
    // Orders 2 to 99 make 98 rows. The even ones have phase 180 and the odd ones 0, as the first
    // two rows show.
    QCOMPARE(rows.size(), 98);
    QCOMPARE(rows.first(), QStringLiteral("2:50:180"));
    QCOMPARE(rows.at(1), QStringLiteral("3:33.333:0"));
    QVERIFY(!w.saved);
    QVERIFY(w.plot_area.image != plots_before);
    // The reference is built from the cell texts, split back into their three parts, and compared
    // at the first sample.
    QCOMPARE(w.wave_data[0], harmonic_test::reference_wave([&] {
                 QList<harmonic_test::row_texts> texts;
                 for (const QString &row : rows) {
                     const QStringList parts = row.split(QLatin1Char(':'));
                     texts << harmonic_test::row_texts{parts[0], parts[1], parts[2]};
                 }
                 return texts;
             }())[0]);

    // A replacement made of one command per row would still leave most of the sawtooth after a
    // single undo.
    keys(w, QKeySequence(Qt::CTRL + Qt::Key_Z)); // one step back to the old table
    QCOMPARE(table_of(w), before);
    // Exact equality: the samples made again after the undo must match the old ones in value,
    // without tolerance.
    QCOMPARE(std::vector<double>(w.wave_data.begin(), w.wave_data.end()), wave_before);
    QCOMPARE(w.plot_area.image, plots_before);
    keys(w, QKeySequence(Qt::CTRL + Qt::Key_Y));
    QCOMPARE(table_of(w), rows);
}

void tst_fit_dialogs::shortcut_and_cancel()
{
    Widget w;
    w.show();
    {
        // Ctrl+Shift+F: the formula dialog; Cancel leaves the table alone.
        modal_script script;
        script.handle<formula_dialog>([](formula_dialog *dialog) { dialog->reject(); });
        keys(w, QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_F));
        QVERIFY(script.done());
        QCOMPARE(w.harmonic_model->rowCount(), 0);
        QVERIFY(w.saved);
    }
    {
        modal_script script;
        script.handle<formula_dialog>([](formula_dialog *dialog) {
            // A half-wave rectified sine has a fundamental of 1/2 and a second order of
            // -2/(3π)·cos, so the proportion is 0.2122/0.5 = 42.441 percent. Minus cosine is a
            // sine shifted by 270 degrees.
            harmonic_test::type_into(dialog->formula_field(), QStringLiteral("max(sin(2*pi*t), 0)"));
            ok_of(dialog)->click();
        });
        keys(w, QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_F));
        QVERIFY(script.done());
        QCOMPARE(table_of(w).first(), QStringLiteral("2:42.441:270"));
    }
    {
        modal_script script;
        // Only the opening by Ctrl+Shift+W is checked here; done() tells that a shape_dialog came
        // up and was handled.
        script.handle<shape_dialog>([](shape_dialog *dialog) { dialog->reject(); });
        keys(w, QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_W));
        QVERIFY(script.done());
    }
}

QTEST_MAIN(tst_fit_dialogs)
#include "tst_fit_dialogs.moc"
