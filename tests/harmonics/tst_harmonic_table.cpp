// The main window's harmonic table driven through its buttons: Add (with the
// dialog), Delete and Clear, the flags they set, the language switch and the
// waveform and plots that follow every edit.
#include "core/language/language.h"
#include "gui/app/widget.h"
#include "core/signal/plot_builder.h"
#include "plot/plot_render.h"

#include "harmonic_test_support.h"
#include "modal_script.h"
#include "scratch_dir.h"

#include <QComboBox>
#include <QDir>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

#include <cstring>
#include <memory>

using namespace harmonic_test;
using test_support::modal_script;

namespace {

QTableView *table_of(Widget &w) { return w.findChild<QTableView *>("tableView"); }
// The dialog is a member of the window, so its order list can be read while the dialog is closed.
QComboBox *order_list(Widget &w) { return w.add_dialog.findChild<QComboBox *>("num_box"); }

// If the button opens a modal dialog, the click returns only once that dialog has closed;
// press_add relies on this. A missing button ends this helper, not the calling test.
void press(Widget &w, const char *button)
{
    QPushButton *target = w.findChild<QPushButton *>(button);
    QVERIFY2(target, button);
    QTest::mouseClick(target, Qt::LeftButton);
}

// Clicks the first cell of a row, as a user picks the row to delete.
void click_row(Widget &w, int row)
{
    // A mouse click needs a spot that is on screen, so the row is scrolled into view first; row 98
    // of the full table depends on it. visualRect and the click both use the viewport's
    // coordinates.
    QTableView *view = table_of(w);
    const QModelIndex cell = w.harmonic_model->index(row, 0);
    view->scrollTo(cell);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                      view->visualRect(cell).center());
}

// Reads the cell texts unconverted, so leading zeros, blanks and signs stay visible to the
// comparisons and to reference_wave.
QList<row_texts> rows_of(Widget &w)
{
    QList<row_texts> rows;
    for (int r = 0; r < w.harmonic_model->rowCount(); ++r)
        rows.append({w.harmonic_model->item(r, 0)->text(), w.harmonic_model->item(r, 1)->text(),
                     w.harmonic_model->item(r, 2)->text()});
    return rows;
}

QStringList orders_in_table(Widget &w)
{
    QStringList orders;
    for (const row_texts &row : rows_of(w))
        orders << row.order;
    return orders;
}

// What the user met in one run of the add command.
struct add_run {
    // Stays false when no dialog came up; the other members then keep their empty defaults, so
    // tests check this one first.
    bool shown = false;
    QString title;
    QString ok_text;
    QStringList offered;
    QString proportion_shown;
    QString phase_shown;
    // True only when OK was pressed and the dialog was still visible afterwards, which is how a
    // refused value shows.
    bool left_open_by_ok = false;
};

enum class leave { ok, cancel };

// Presses Add and works the dialog: moves `steps` entries down the order
// list, types the proportion and the phase and presses OK (or Cancel). When
// OK leaves the dialog open (a refused value), Cancel closes it.
add_run press_add(Widget &w, const QString &proportion, const QString &phase,
                  leave how = leave::ok, int steps = 0)
{
    add_run run;
    // Boxes other than the add dialog are left alone here. Tests that expect a warning put up a
    // second script with answer_boxes beforehand, which answers it and records it in seen.
    modal_script script(modal_script::others::leave);
    script.handle<Dialog>(
        [&](Dialog *open) {
            run.title = open->windowTitle();
            run.ok_text = open->findChild<QPushButton *>("dialog_ok")->text();
            auto *list = open->findChild<QComboBox *>("num_box");
            // The list and both fields are read before anything is typed, since the dialog opens
            // with the values of the previous add and the tests compare those.
            run.offered = entries_of(list);
            auto *proportion_field = open->findChild<QLineEdit *>("amplitude");
            auto *phase_field = open->findChild<QLineEdit *>("phase");
            run.proportion_shown = proportion_field->text();
            run.phase_shown = phase_field->text();
            // Each Down moves the choice one entry on from the one current at opening. With 3, 4,
            // 5 left and 3 current, two steps choose 5.
            for (int i = 0; i < steps; ++i)
                QTest::keyClick(list, Qt::Key_Down);
            type_into(proportion_field, proportion);
            type_into(phase_field, phase);
            const char *button = how == leave::ok ? "dialog_ok" : "dialog_cancel";
            QTest::mouseClick(open->findChild<QPushButton *>(button), Qt::LeftButton);
            // The click on OK comes back only after a warning box has been answered, so the
            // visibility now tells whether the value was accepted.
            run.left_open_by_ok = how == leave::ok && open->isVisible();
            // Without this Cancel a refused dialog would stay open and press() below would not
            // return.
            if (open->isVisible())
                QTest::mouseClick(open->findChild<QPushButton *>("dialog_cancel"), Qt::LeftButton);
        });
    // Blocks until the handler above has closed the dialog. That is why the handler may capture
    // run and the arguments by reference.
    press(w, "add_signal");
    run.shown = script.done();
    return run;
}

// Empty when wave_data is the fundamental plus exactly these rows and the
// plot image shows wave_data; else what differs.
QString plots_mismatch(Widget &w, const QList<row_texts> &rows)
{
    // first_mismatch gives the index of the first differing sample, or a negative number when
    // there is none.
    const int bad = first_mismatch(reference_wave(rows), w.wave_data.data());
    if (bad >= 0)
        return QString("sample %1 is %2, the reference sum %3")
            .arg(bad)
            .arg(w.wave_data[bad], 0, 'g', 17)
            .arg(reference_wave(rows)[bad], 0, 'g', 17);
    // The expected picture is drawn from the window's own samples, not from the reference sum. The
    // samples have passed by now, so a differing pixel means that the picture is out of date or
    // drawn differently.
    QImage expected = tonara::make_plot_image();
    auto builder = std::make_unique<tonara::plot_builder>();
    tonara::render_plots(expected, builder->describe(w.wave_data.data(), tonara::sample_count));
    // Compared up to the frames' right edge: a label that runs past it is
    // never erased, so what lies beyond depends on earlier drawings.
    const QRect framed(0, 0, tonara::frames_width, tonara::frames_height);
    const QImage actual = w.plot_area.image.copy(framed);
    expected = expected.copy(framed);
    // Stops at the first differing pixel and reports both colours as eight hexadecimal digits,
    // alpha first.
    for (int y = 0; y < framed.height(); ++y)
        for (int x = 0; x < framed.width(); ++x)
            if (actual.pixel(x, y) != expected.pixel(x, y))
                return QString("plot pixel (%1, %2) is %3, the drawing of wave_data has %4")
                    .arg(x)
                    .arg(y)
                    .arg(actual.pixel(x, y), 8, 16, QChar('0'))
                    .arg(expected.pixel(x, y), 8, 16, QChar('0'));
    return {};
}

// A macro, so that a failure leaves the test itself and not just a helper. The rows come as
// variable arguments because the preprocessor splits a braced list at its commas; __VA_ARGS__ puts
// the pieces together again.
#define VERIFY_PLOTS(w, ...)                                                                     \
    do {                                                                                         \
        const QString mismatch = plots_mismatch(w, __VA_ARGS__);                                 \
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));                                      \
    } while (false)

// Compares bits, not values: even 0.0 and -0.0 would differ. It proves that an action left the
// samples alone or made exactly the same ones. before must not be longer than wave_data, which
// holds for a copy from samples_of.
bool same_samples(const std::vector<double> &before, Widget &w)
{
    return std::memcmp(before.data(), w.wave_data.data(), sizeof(double) * before.size()) == 0;
}

// A copy is needed because the window's samples change with later edits.
std::vector<double> samples_of(Widget &w)
{
    return std::vector<double>(w.wave_data.begin(), w.wave_data.end());
}

} // namespace

// Every test and data row starts with a new, empty window in English. The tests press the real
// buttons and then compare the table, the offered orders, the saved and csv_loaded flags, the
// samples and the picture. The flags are often set by hand first, so that a change by the button,
// or its absence, can be seen.
class tst_harmonic_table : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void add_appends_row_as_typed_data();
    void add_appends_row_as_typed();
    void add_left_without_ok_data();
    void add_left_without_ok();
    void delete_without_target_data();
    void delete_without_target();
    void delete_until_empty();
    void clear_data();
    void clear();
    void all_orders_used_then_empty_order();
    void language_button_refills_orders_and_relabels();
    void plots_follow_added_harmonic_data();
    void plots_follow_added_harmonic();
    void typed_texts_are_handled_data();
    void typed_texts_are_handled();

private:
    // Declared before w, so it is destroyed after it: a window still alive at the end goes first.
    test_support::scratch_dir work_dir;
    std::unique_ptr<Widget> w;
};

void tst_harmonic_table::initTestCase()
{
    // The window keeps its language in the working directory.
    QVERIFY(work_dir.valid());
}

void tst_harmonic_table::init()
{
    // A language stored by an earlier test would be read by the new window. The file has to go
    // before the constructor runs, and the global flag is set back along with it.
    QFile::remove("system.ini");
    english_mode = true;
    w = std::make_unique<Widget>();
    w->show();
    // The clicks that follow need a window that is shown and laid out.
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
}

// QtTest calls this after a failed test too, so a window in an odd state does not reach the next
// one.
void tst_harmonic_table::cleanup() { w.reset(); }

void tst_harmonic_table::add_appends_row_as_typed_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("ok_text");
    QTest::newRow("English") << true << "Add signal" << "Done";
    QTest::newRow("Chinese") << false << QString::fromUtf8("添加信号") << QString::fromUtf8("确 定");
}

void tst_harmonic_table::add_appends_row_as_typed()
{
    QFETCH(bool, english);
    QFETCH(QString, title);
    QFETCH(QString, ok_text);
    // The button named "help" switches the language. It works on the running window, so the dialog
    // must follow a change made after it was built.
    if (!english)
        press(*w, "help");
    QCOMPARE(english_mode, english);
    w->csv_loaded = true; // as after opening a CSV file
    const std::vector<double> start = samples_of(*w);
    VERIFY_PLOTS(*w, {});

    modal_script boxes(modal_script::others::answer_boxes);
    // Both texts are valid but unusual: leading and trailing zeros, and a phase of 720 beyond a
    // full turn. A cell filled from the converted number would show 50.5 or 720 instead.
    add_run run = press_add(*w, "050.50", "0720");
    QVERIFY(run.shown);
    QCOMPARE(run.title, title);
    QCOMPARE(run.ok_text, ok_text);
    QCOMPARE(run.proportion_shown, QString("10"));
    QCOMPARE(run.phase_shown, QString("0"));
    QCOMPARE(run.offered, orders_without());
    QVERIFY(boxes.seen.isEmpty());

    // The texts go into the cells exactly as typed, centred.
    QCOMPARE(w->harmonic_model->rowCount(), 1);
    QCOMPARE(w->harmonic_model->columnCount(), 3);
    const QStringList cells{"2", "050.50", "0720"};
    for (int c = 0; c < 3; ++c) {
        QCOMPARE(w->harmonic_model->item(0, c)->text(), cells[c]);
        // 132 is Qt::AlignCenter: 4 for horizontal plus 128 for vertical centring.
        QCOMPARE(w->harmonic_model->item(0, c)->data(Qt::TextAlignmentRole).toInt(), 132);
    }
    QCOMPARE(entries_of(order_list(*w)), orders_without({"2"}));
    QVERIFY(!w->saved);
    // An add makes the table the source of the waveform again, so the CSV flag set above must be
    // gone.
    QVERIFY(!w->csv_loaded);
    QVERIFY(!same_samples(start, *w));
    VERIFY_PLOTS(*w, {{"2", "050.50", "0720"}});

    // The next add offers what is left, shows the values just used, appends.
    run = press_add(*w, "7", "90", leave::ok, 2);
    QVERIFY(run.shown);
    QCOMPARE(run.offered, orders_without({"2"}));
    QCOMPARE(run.proportion_shown, QString("050.50"));
    QCOMPARE(run.phase_shown, QString("0720"));
    QCOMPARE(orders_in_table(*w), QStringList({"2", "5"}));
    QCOMPARE(entries_of(order_list(*w)), orders_without({"2", "5"}));
    VERIFY_PLOTS(*w, QList<row_texts>({{"2", "050.50", "0720"}, {"5", "7", "90"}}));
    QVERIFY(boxes.seen.isEmpty());
}

void tst_harmonic_table::add_left_without_ok_data()
{
    QTest::addColumn<QString>("proportion");
    QTest::addColumn<bool>("press_ok_first");
    QTest::addColumn<QString>("warning_text");
    QTest::newRow("cancel") << "20" << false << QString();
    // "abc" is no number and gives the format message. The 0 in the next row is a number, but
    // below the smallest proportion of 0.1, and gives the range message.
    QTest::newRow("refused proportion, then cancel") << "abc" << true
                                                     << "Amplitude data format error !";
    QTest::newRow("refused range, then cancel") << "0" << true << "Amplitude data error !";
}

// A cancelled add leaves the table, the plots, the order list, `saved` and
// the CSV source alone: the plots still show what Save would write.
void tst_harmonic_table::add_left_without_ok()
{
    QFETCH(QString, proportion);
    QFETCH(bool, press_ok_first);
    QFETCH(QString, warning_text);

    press_add(*w, "30", "0");
    // The add above has cleared both flags; they are set again so that a cancelled add can be seen
    // to keep them.
    w->saved = true;       // as after a save
    w->csv_loaded = true;  // as after opening a CSV file
    const std::vector<double> before = samples_of(*w);
    const QImage image_before = w->plot_area.image;

    modal_script boxes(modal_script::others::answer_boxes);
    // The dialog's choice, proportion and phase are all changed before it is left, so any of them
    // leaking into the table or the list would show.
    const add_run run =
        press_add(*w, proportion, "45", press_ok_first ? leave::ok : leave::cancel, 3);
    QVERIFY(run.shown);
    if (warning_text.isEmpty()) {
        QVERIFY(boxes.seen.isEmpty());
    } else {
        QVERIFY(run.left_open_by_ok);
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen.first().title, QString("Warning !"));
        QCOMPARE(boxes.seen.first().text, warning_text);
    }
    QCOMPARE(orders_in_table(*w), QStringList({"2"}));
    QCOMPARE(entries_of(order_list(*w)), orders_without({"2"}));
    QVERIFY(same_samples(before, *w));
    // The whole picture is compared here, including the part beyond the frames that plots_mismatch
    // leaves out, since a cancelled add must not change a pixel.
    QVERIFY(image_before == w->plot_area.image);
    QVERIFY(w->saved);
    QVERIFY(w->csv_loaded);
}

void tst_harmonic_table::delete_without_target_data()
{
    QTest::addColumn<int>("rows");
    QTest::newRow("empty table") << 0;
    QTest::newRow("rows but no current cell") << 2;
}

// Nothing to delete: nothing changes but `saved`.
void tst_harmonic_table::delete_without_target()
{
    QFETCH(int, rows);
    for (int i = 0; i < rows; ++i)
        press_add(*w, "10", "0");
    QCOMPARE(w->harmonic_model->rowCount(), rows);
    // An added row becomes current; a click beside the rows takes that away.
    table_of(*w)->setCurrentIndex(QModelIndex());
    QCOMPARE(table_of(*w)->currentIndex().row(), -1);
    w->saved = true;
    w->csv_loaded = true;
    const std::vector<double> before = samples_of(*w);
    const QStringList offered = entries_of(order_list(*w));

    press(*w, "del_signal");

    QCOMPARE(w->harmonic_model->rowCount(), rows);
    QCOMPARE(entries_of(order_list(*w)), offered);
    QVERIFY(same_samples(before, *w));
    // Pressing Delete clears saved even when no row went. The CSV flag, in contrast, survives.
    QVERIFY(!w->saved);
    QVERIFY(w->csv_loaded);
    QVERIFY(table_of(*w)->selectionModel()->selectedRows().isEmpty());
}

// Each delete removes the selected row, gives its order back and selects a
// neighbour, so pressing Delete again and again empties the table.
void tst_harmonic_table::delete_until_empty()
{
    const row_texts second{"2", "10", "0"}, fourth{"4", "20", "30"}, fifth{"5", "30", "60"};
    press_add(*w, second.proportion, second.phase);
    // After order 2 is taken the list begins with 3, so one step down chooses 4.
    press_add(*w, fourth.proportion, fourth.phase, leave::ok, 1); // skips order 3
    press_add(*w, fifth.proportion, fifth.phase); // the entry after 4 is current
    QCOMPARE(orders_in_table(*w), QStringList({"2", "4", "5"}));
    w->csv_loaded = true;

    // The row added last is current, so the middle one is clicked to start the deletions there.
    click_row(*w, 1);
    QCOMPARE(table_of(*w)->currentIndex().row(), 1);

    // Each press: the rows left, and the row current (and selected) after it.
    struct step {
        QList<row_texts> left;
        // -1 stands for no current row, which is the state of an empty table.
        int current;
        QStringList offered;
    };
    // Deleting row 1 (order 4) makes row 0 above it current. The next press takes order 2, and
    // order 5 moves up into row 0. The third press takes that and leaves nothing selected.
    const step steps[] = {
        {{second, fifth}, 0, orders_without({"2", "5"})},
        {{fifth}, 0, orders_without({"5"})},
        {{}, -1, orders_without()},
    };
    int presses = 0;
    // The limit of 3 keeps the index inside steps and ends the loop even if a press removes
    // nothing.
    while (w->harmonic_model->rowCount() > 0 && presses < 3) {
        const step &expected = steps[presses++];
        w->saved = true;
        press(*w, "del_signal");
        QCOMPARE(w->harmonic_model->rowCount(), expected.left.size());
        QStringList orders;
        for (const row_texts &row : expected.left)
            orders << row.order;
        QCOMPARE(orders_in_table(*w), orders);
        QCOMPARE(entries_of(order_list(*w)), expected.offered);
        QCOMPARE(table_of(*w)->currentIndex().row(), expected.current);
        if (expected.current >= 0) {
            const QModelIndexList selected = table_of(*w)->selectionModel()->selectedRows();
            QCOMPARE(selected.size(), 1);
            QCOMPARE(selected.first().row(), expected.current);
        }
        QVERIFY(!w->saved);
        // A delete keeps the CSV flag, unlike an add or a clear, which drop it.
        QVERIFY(w->csv_loaded);
        VERIFY_PLOTS(*w, expected.left);
    }
    QCOMPARE(presses, 3);
    QCOMPARE(w->harmonic_model->rowCount(), 0);
}

void tst_harmonic_table::clear_data()
{
    QTest::addColumn<int>("rows");
    QTest::newRow("empty table") << 0;
    QTest::newRow("with rows") << 3;
}

void tst_harmonic_table::clear()
{
    QFETCH(int, rows);
    // Rising steps leave gaps between the orders taken, 2 and then 4 for instance, so the list
    // after the clear is only right if every gap is filled again.
    for (int i = 0; i < rows; ++i)
        press_add(*w, "50", "90", leave::ok, i);
    QCOMPARE(w->harmonic_model->rowCount(), rows);
    table_of(*w)->setColumnWidth(1, 130); // as if the user had widened it
    w->saved = true;
    w->csv_loaded = true;

    press(*w, "clear_signal");

    QCOMPARE(w->harmonic_model->rowCount(), 0);
    QCOMPARE(w->harmonic_model->columnCount(), 3);
    const QStringList headers{" Sum ", " Proportion ", " Phase "};
    for (int c = 0; c < 3; ++c) {
        QCOMPARE(w->harmonic_model->horizontalHeaderItem(c)->text(), headers[c]);
        // Clearing sets up the columns anew, so the width of 130 given above falls back to 70.
        QCOMPARE(table_of(*w)->columnWidth(c), 70);
    }
    QCOMPARE(entries_of(order_list(*w)), orders_without());
    QCOMPARE(order_list(*w)->currentText(), QString("2"));
    QVERIFY(!w->saved);
    QVERIFY(!w->csv_loaded);
    VERIFY_PLOTS(*w, {});
}

// Once every order is in the table the list is empty; an add still works and
// gives a row with an empty order, which synthesises as order 0.
void tst_harmonic_table::all_orders_used_then_empty_order()
{
    QList<row_texts> rows;
    for (int order = 2; order <= 99; ++order) {
        // Proportions run from 0.1, the smallest accepted, at order 7 up to 3.1 at order 13. The
        // phases reach 1089, well past a full turn.
        const QString proportion = QString::number(0.1 + (order % 7) * 0.5);
        const add_run run = press_add(*w, proportion, QString::number(order * 11));
        QVERIFY(run.shown);
        // Used orders leave the list, so the first one offered is the order of this round.
        QCOMPARE(run.offered.value(0), QString::number(order));
        rows.append({QString::number(order), proportion, QString::number(order * 11)});
    }
    QCOMPARE(w->harmonic_model->rowCount(), 98);
    QCOMPARE(order_list(*w)->count(), 0);
    VERIFY_PLOTS(*w, rows);

    modal_script boxes(modal_script::others::answer_boxes);
    const add_run run = press_add(*w, "40", "90");
    QVERIFY(run.shown);
    QVERIFY(run.offered.isEmpty());
    QVERIFY(boxes.seen.isEmpty());
    QCOMPARE(w->harmonic_model->rowCount(), 99);
    // The cell must exist and hold an empty text; the later rows_of and deletion work on it like
    // on any other.
    QCOMPARE(w->harmonic_model->item(98, 0)->text(), QString(""));
    rows.append({"", "40", "90"});
    VERIFY_PLOTS(*w, rows);

    // Deleting that row puts the empty entry back at the top of the list.
    click_row(*w, 98);
    press(*w, "del_signal");
    rows.removeLast();
    QCOMPARE(w->harmonic_model->rowCount(), 98);
    QCOMPARE(entries_of(order_list(*w)), QStringList({""}));
    VERIFY_PLOTS(*w, rows);

    // And the next deletion (of order 99, now current) lands behind it.
    press(*w, "del_signal");
    // A text that is no number counts as 0 when an order is put back. As 0 is below 99, the search
    // for the first entry not below 99 passes it and 99 goes to the end.
    QCOMPARE(entries_of(order_list(*w)), QStringList({"", "99"}));
}

// The language button relabels the headers at once and refills the order
// list while the rows stay; orders in the table can then be added again.
void tst_harmonic_table::language_button_refills_orders_and_relabels()
{
    press_add(*w, "10", "0");   // order 2
    press_add(*w, "20", "90");  // order 3
    const QList<row_texts> rows = rows_of(*w);
    table_of(*w)->setColumnWidth(0, 120);
    const std::vector<double> before = samples_of(*w);

    press(*w, "help");

    QVERIFY(!english_mode);
    const QStringList chinese{" 谐波次数 ", " 谐波比例 ", " 谐波相位 "};
    for (int c = 0; c < 3; ++c) {
        QCOMPARE(w->harmonic_model->horizontalHeaderItem(c)->text(), chinese[c]);
        // Relabelling sets the widths again too, so the 120 given to the first column is lost.
        QCOMPARE(table_of(*w)->columnWidth(c), 70);
    }
    QCOMPARE(rows_of(*w).size(), 2);
    QCOMPARE(orders_in_table(*w), QStringList({"2", "3"}));
    // The refill does not look at the table: 2 and 3 are offered although both still have rows.
    QCOMPARE(entries_of(order_list(*w)), orders_without());
    // Switching the language must not touch the waveform, down to the last bit.
    QVERIFY(same_samples(before, *w));

    // Order 2 is offered again: the add gives a second row of order 2.
    const add_run run = press_add(*w, "5", "0");
    QCOMPARE(run.title, QString::fromUtf8("添加信号"));
    QCOMPARE(run.ok_text, QString::fromUtf8("确 定"));
    QCOMPARE(orders_in_table(*w), QStringList({"2", "3", "2"}));
    QCOMPARE(entries_of(order_list(*w)), orders_without({"2"}));

    // Deleting both rows of order 2 gives it back once per row.
    click_row(*w, 2);
    press(*w, "del_signal");
    click_row(*w, 0);
    press(*w, "del_signal");
    QCOMPARE(orders_in_table(*w), QStringList({"3"}));
    // The add above took the only 2 out of the list. Each deletion then puts one back without
    // looking for an equal entry.
    QCOMPARE(entries_of(order_list(*w)).count("2"), 2);
    QCOMPARE(entries_of(order_list(*w)).count("3"), 1);

    press(*w, "help");
    QVERIFY(english_mode);
    const QStringList english{" Sum ", " Proportion ", " Phase "};
    for (int c = 0; c < 3; ++c)
        QCOMPARE(w->harmonic_model->horizontalHeaderItem(c)->text(), english[c]);
    // The second switch fills the list from scratch, which also removes the doubled 2.
    QCOMPARE(entries_of(order_list(*w)), orders_without());
}

void tst_harmonic_table::plots_follow_added_harmonic_data()
{
    QTest::addColumn<int>("order");
    QTest::addColumn<QString>("proportion");
    QTest::addColumn<QString>("phase");
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("bar_x");
    QTest::addColumn<int>("bar_top");
    QTest::addColumn<int>("bar_width");

    // The slots are the order rounded up to a multiple of ten, at least 10: 2 gives 10, 15 gives
    // 20, 40 stays 40 and 99 gives 100. A bar at 100 percent ends at 225 and one at 50 percent at
    // 309, since y grows downwards.
    QTest::newRow("order 2 keeps 10 slots") << 2 << "100" << "90" << 10 << 95 << 225 << 4;
    QTest::newRow("order 15 needs 20 slots") << 15 << "100" << "0" << 20 << 367 << 225 << 4;
    QTest::newRow("order 40 gives thin bars") << 40 << "100" << "180" << 40 << 492 << 225 << 1;
    QTest::newRow("order 99 at half height") << 99 << "50" << "0" << 100 << 491 << 309 << 1;
}

void tst_harmonic_table::plots_follow_added_harmonic()
{
    QFETCH(int, order);
    QFETCH(QString, proportion);
    QFETCH(QString, phase);
    QFETCH(int, shown);
    QFETCH(int, bar_x);
    QFETCH(int, bar_top);
    QFETCH(int, bar_width);

    auto builder = std::make_unique<tonara::plot_builder>();
    // Before the add the window holds just the fundamental, which gives the smallest number of
    // slots.
    QCOMPARE(builder->describe(w->wave_data.data(), tonara::sample_count).shown, 10);

    // The full list begins with order 2 at index 0, so order - 2 steps reach the wanted order: 97
    // for order 99.
    const add_run run = press_add(*w, proportion, phase, leave::ok, order - 2);
    QVERIFY(run.shown);
    QCOMPARE(orders_in_table(*w), QStringList({QString::number(order)}));
    VERIFY_PLOTS(*w, {{QString::number(order), proportion, phase}});

    const tonara::plot_drawing &drawing =
        builder->describe(w->wave_data.data(), tonara::sample_count);
    QCOMPARE(drawing.shown, shown);
    QCOMPARE(drawing.bar_width, bar_width);
    // Each bar at this x sets the result again, so the last one there decides. Both ends must
    // match, from the baseline up to bar_top.
    bool found = false;
    for (const tonara::plot_segment &bar : drawing.bars)
        if (bar.x1 == bar_x)
            found = bar == tonara::plot_segment{bar_x, tonara::spectrum_baseline, bar_x, bar_top};
    QVERIFY2(found, "no bar of the added order");

    // And the window's picture carries it: red halfway up the bar.
    const QRgb middle = w->plot_area.image.pixel(bar_x, (tonara::spectrum_baseline + bar_top) / 2);
    QCOMPARE(qRed(middle), 255);
    // Red alone would not do, because a white pixel also has 255 there; the missing green tells
    // the bar apart.
    QCOMPARE(qGreen(middle), 0);
}

void tst_harmonic_table::typed_texts_are_handled_data()
{
    QTest::addColumn<QString>("proportion");
    QTest::addColumn<QString>("phase");
    QTest::addColumn<QString>("warning_text"); // empty: accepted
    QTest::addColumn<QString>("proportion_cell");
    QTest::addColumn<QString>("phase_cell");

    // The phase field holds 1000 characters, so of the 1200 zeros typed below just these reach the
    // cell.
    const QString zeros(1000, '0');
    // However the field shortens it, the text remains a number far above 100, so the range message
    // comes and not the format one.
    QTest::newRow("proportion longer than its field")
        << QString(150, '5') << "0" << "Amplitude data error !" << QString() << QString();
    QTest::newRow("phase longer than its field")
        << "10" << QString(1200, '7') << "Phase data format error !" << QString() << QString();
    QTest::newRow("phase of a thousand zeros")
        << "10" << QString(1200, '0') << QString() << "10" << zeros;
    // The largest int is accepted, since phases have no upper limit of their own. The smallest one
    // in the next row still converts but is negative, which gives the range message.
    QTest::newRow("largest phase") << "10" << "2147483647" << QString() << "10" << "2147483647";
    QTest::newRow("smallest phase") << "10" << "-2147483648" << "Phase data error !" << QString()
                                    << QString();
    // "5e1" is read as 50. Blanks and the plus sign pass the conversion, and the cells keep them
    // as typed.
    QTest::newRow("blanks and sign kept in the cells")
        << " 5e1 " << "+45" << QString() << " 5e1 " << "+45";
    QTest::newRow("Chinese phase") << "10" << QString::fromUtf8("九十")
                                   << "Phase data format error !" << QString() << QString();
    QTest::newRow("full-width digits") << QString::fromUtf8("５０") << "0"
                                       << "Amplitude data format error !" << QString() << QString();
    QTest::newRow("emoji") << QString::fromUtf8("😀") << "0" << "Amplitude data format error !"
                           << QString() << QString();
    QTest::newRow("right-to-left text") << "10" << QString::fromUtf8("שלום")
                                        << "Phase data format error !" << QString() << QString();
    QTest::newRow("markup") << "<b>50</b>" << "0" << "Amplitude data format error !" << QString()
                            << QString();
    // The phase is an ordinary text with a backslash followed by the letter n, not a line break.
    QTest::newRow("quotes and backslash") << "10" << "\"%s\\n'" << "Phase data format error !"
                                          << QString() << QString();
    // "nan" converts, but it is not between the limits, so the range message comes. "1e400" below
    // overflows, the conversion fails and the format message comes.
    QTest::newRow("not a number") << "nan" << "0" << "Amplitude data error !" << QString()
                                  << QString();
    QTest::newRow("beyond double") << "1e400" << "0" << "Amplitude data format error !"
                                   << QString() << QString();
}

// Whatever is typed, the add either refuses it with one of its warnings or
// appends exactly the field texts, and the synthesis copes with them.
void tst_harmonic_table::typed_texts_are_handled()
{
    QFETCH(QString, proportion);
    QFETCH(QString, phase);
    QFETCH(QString, warning_text);
    QFETCH(QString, proportion_cell);
    QFETCH(QString, phase_cell);

    modal_script boxes(modal_script::others::answer_boxes);
    const add_run run = press_add(*w, proportion, phase);
    QVERIFY(run.shown);
    // Holds for refused values too, because press_add cancels a dialog that OK left open.
    QVERIFY(!w->add_dialog.isVisible());

    if (!warning_text.isEmpty()) {
        QVERIFY(run.left_open_by_ok);
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen.first().text, warning_text);
        // A refused value leaves neither a row nor a trace in the waveform, which is still the
        // bare fundamental.
        QCOMPARE(w->harmonic_model->rowCount(), 0);
        VERIFY_PLOTS(*w, {});
        return;
    }
    QVERIFY(boxes.seen.isEmpty());
    QCOMPARE(w->harmonic_model->rowCount(), 1);
    const row_texts row = rows_of(*w).first();
    QCOMPARE(row.order, QString("2"));
    QCOMPARE(row.proportion, proportion_cell);
    QCOMPARE(row.phase, phase_cell);
    // Samples stay between 0 and 16383, with a small margin for rounding. A NaN fails as well,
    // because both comparisons are false for it.
    for (double v : w->wave_data)
        QVERIFY2(v >= -1e-6 && v <= 16383.0 + 1e-6, qPrintable(QString::number(v, 'g', 17)));
    VERIFY_PLOTS(*w, {row});
}

QTEST_MAIN(tst_harmonic_table)
#include "tst_harmonic_table.moc"
