// Cells edited in place in the harmonic table, and undo and redo of every
// table command: the waveform, the plots, the order list and `saved` follow.
#include "core/language/language.h"
#include "gui/app/widget.h"
#include "core/signal/plot_builder.h"
#include "plot/plot_render.h"
#include "core/signal/synthesis.h"

#include "harmonic_test_support.h"
#include "modal_script.h"
#include "scratch_dir.h"

#include <QComboBox>
#include <QDir>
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

QStringList column_of(Widget &w, int column)
{
    QStringList texts;
    for (int r = 0; r < w.harmonic_model->rowCount(); ++r)
        texts << w.harmonic_model->item(r, column)->text();
    return texts;
}

// Adds a row through the Add button and the dialog, with that order picked.
void add_row(Widget &w, const QString &order, const QString &proportion, const QString &phase)
{
    modal_script script(modal_script::others::leave);
    script.handle<Dialog>(
        [&](Dialog *open) {
            auto *list = open->findChild<QComboBox *>("num_box");
            list->setCurrentIndex(list->findText(order));
            open->findChild<QLineEdit *>("amplitude")->setText(proportion);
            open->findChild<QLineEdit *>("phase")->setText(phase);
            QTest::mouseClick(open->findChild<QPushButton *>("dialog_ok"), Qt::LeftButton);
        });
    QTest::mouseClick(w.findChild<QPushButton *>("add_signal"), Qt::LeftButton);
    QVERIFY(script.done());
}

// Types text into a cell through the view's own editor and presses Return.
void edit_cell(Widget &w, int row, int column, const QString &text)
{
    QTableView *view = table_of(w);
    const QModelIndex cell = w.harmonic_model->index(row, column);
    view->setCurrentIndex(cell);
    view->edit(cell);
    auto *editor = qobject_cast<QLineEdit *>(view->indexWidget(cell));
    QVERIFY(editor);
    editor->selectAll();
    type_into(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    // The view commits the editor later, and the window takes the edit later
    // still, once the editor is closed.
    for (int round = 0; round < 3; ++round)
        QCoreApplication::processEvents();
}

// The samples a synthesizer that never saw an earlier table makes of this one.
std::vector<double> fresh_synthesis(Widget &w)
{
    std::vector<tonara::harmonic_value> rows;
    for (int r = 0; r < w.harmonic_model->rowCount(); ++r)
        rows.push_back(tonara::convert_row(w.harmonic_model->item(r, 0)->text(),
                                           w.harmonic_model->item(r, 1)->text(),
                                           w.harmonic_model->item(r, 2)->text()));
    tonara::wave_synthesizer synthesizer;
    std::vector<double> wave(tonara::sample_count);
    synthesizer.synthesize(rows, wave.data());
    return wave;
}

// Empty when wave_data is bit for bit a fresh synthesis of the table, the plots
// show wave_data and the free orders are exactly those not in the table.
QString table_mismatch(Widget &w)
{
    const std::vector<double> fresh = fresh_synthesis(w);
    if (std::memcmp(fresh.data(), w.wave_data.data(), sizeof(double) * fresh.size()) != 0)
        return QStringLiteral("wave_data is not a fresh synthesis of the table");
    QImage expected = tonara::make_plot_image();
    auto builder = std::make_unique<tonara::plot_builder>();
    tonara::render_plots(expected, builder->describe(fresh.data(), tonara::sample_count));
    // Up to the frames' right edge: labels running past it are never erased.
    const QRect framed(0, 0, tonara::frames_width, tonara::frames_height);
    if (w.plot_area.image.copy(framed) != expected.copy(framed))
        return QStringLiteral("the plots do not show wave_data");
    const QStringList in_table = column_of(w, 0);
    const QStringList offered = entries_of(w.add_dialog.findChild<QComboBox *>("num_box"));
    if (offered != orders_without(in_table))
        return QStringLiteral("orders offered: %1; in the table: %2")
            .arg(offered.join(' '), in_table.join(' '));
    return {};
}

#define VERIFY_TABLE(w)                                                                          \
    do {                                                                                         \
        const QString mismatch = table_mismatch(w);                                              \
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));                                      \
    } while (false)

// Shortcuts reach only the active window; a closed dialog may have left none.
void keys(Widget &w, const QKeySequence &sequence)
{
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QTest::keySequence(&w, sequence);
}

} // namespace

class tst_table_edits : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(work_dir.valid());
    }

    void init()
    {
        english_mode = true;
        w = std::make_unique<Widget>();
        w->show();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        add_row(*w, "3", "50", "0");
        add_row(*w, "5", "20", "90");
        VERIFY_TABLE(*w);
    }

    void cleanup() { w.reset(); }

    void cell_edit_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("cell");    // the cell's text afterwards
        QTest::addColumn<QString>("warning"); // empty: accepted

        QTest::newRow("proportion 20 to 90") << 1 << 1 << "90" << "90" << "";
        QTest::newRow("proportion at the low end") << 0 << 1 << "0.1" << "0.1" << "";
        QTest::newRow("proportion kept as typed") << 0 << 1 << "12.50" << "12.50" << "";
        QTest::newRow("proportion with an exponent") << 1 << 1 << "5e1" << "5e1" << "";
        QTest::newRow("proportion too small") << 1 << 1 << "0.09" << "20"
                                              << "Amplitude data error !";
        QTest::newRow("proportion as text") << 1 << 1 << "much" << "20"
                                            << "Amplitude data format error !";
        QTest::newRow("phase of 720") << 1 << 2 << "720" << "720" << "";
        QTest::newRow("phase negative") << 0 << 2 << "-1" << "0" << "Phase data error !";
        QTest::newRow("phase with a fraction") << 1 << 2 << "12.5" << "90"
                                               << "Phase data format error !";
        QTest::newRow("order to a free one") << 0 << 0 << "7" << "7" << "";
        QTest::newRow("order with a leading zero") << 0 << 0 << "08" << "8" << "";
        QTest::newRow("order already used") << 0 << 0 << "5" << "3"
                                            << "Sum already in the table !";
        QTest::newRow("order typed as text") << 1 << 0 << "five" << "5"
                                             << "Sum data format error !";
        QTest::newRow("order 1") << 1 << 0 << "1" << "5" << "Sum data error !";
        QTest::newRow("order 100") << 1 << 0 << "100" << "5" << "Sum data error !";
        QTest::newRow("empty order") << 1 << 0 << "" << "5" << "Sum data format error !";
    }

    // An accepted edit re-synthesises and counts as a change of the table; a
    // refused one shows the dialog's warning and changes nothing.
    void cell_edit()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(QString, cell);
        QFETCH(QString, warning);

        w->saved = true;
        w->csv_loaded = true; // as while an opened CSV file is shown
        const auto wave_before = w->wave_data;
        const QImage plots_before = w->plot_area.image.copy();

        modal_script boxes(modal_script::others::answer_boxes);
        edit_cell(*w, row, column, typed);

        QCOMPARE(w->harmonic_model->item(row, column)->text(), cell);
        VERIFY_TABLE(*w);
        if (warning.isEmpty()) {
            QCOMPARE(boxes.seen.size(), 0);
            QVERIFY(w->wave_data != wave_before);
            QVERIFY(!w->saved);
            QVERIFY(!w->csv_loaded);
        } else {
            QCOMPARE(boxes.seen.size(), 1);
            QCOMPARE(boxes.seen[0].title, QString("Warning !"));
            QCOMPARE(boxes.seen[0].text, warning);
            QVERIFY(w->wave_data == wave_before);
            QVERIFY(w->plot_area.image == plots_before);
            QVERIFY(w->saved);
            QVERIFY(w->csv_loaded);
        }
    }

    // The same order typed again is no change at all.
    void retyped_cell_is_no_change()
    {
        w->saved = true;
        modal_script boxes(modal_script::others::answer_boxes);
        edit_cell(*w, 1, 0, "5");
        edit_cell(*w, 1, 1, "20");
        QVERIFY(boxes.seen.isEmpty());
        QVERIFY(w->saved);
        keys(*w, QKeySequence(Qt::CTRL + Qt::Key_Z)); // undoes the second Add, not an edit
        QCOMPARE(w->harmonic_model->rowCount(), 1);
    }

    void refused_edit_in_chinese()
    {
        english_mode = false;
        modal_script boxes(modal_script::others::answer_boxes);
        edit_cell(*w, 0, 0, "5");
        english_mode = true;
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen[0].title, QString("警告！"));
        QCOMPARE(boxes.seen[0].text, QString("谐波次数已存在!"));
    }

    // Every command undone and redone, each step checked against a fresh
    // synthesis of the table it leaves.
    void undo_redo_round_trip_data()
    {
        QTest::addColumn<QKeySequence>("redo");
        QTest::newRow("Ctrl+Y") << QKeySequence(Qt::CTRL + Qt::Key_Y);
        QTest::newRow("Ctrl+Shift+Z") << QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_Z);
    }

    void undo_redo_round_trip()
    {
        QFETCH(QKeySequence, redo);
        const QKeySequence undo(Qt::CTRL + Qt::Key_Z);

        add_row(*w, "9", "33.3", "270");
        edit_cell(*w, 0, 1, "75");
        edit_cell(*w, 1, 0, "11");
        table_of(*w)->setCurrentIndex(w->harmonic_model->index(1, 0));
        QTest::mouseClick(w->findChild<QPushButton *>("del_signal"), Qt::LeftButton);
        QTest::mouseClick(w->findChild<QPushButton *>("clear_signal"), Qt::LeftButton);

        // The tables after each step, from the first Add on.
        const QList<QStringList> orders = {
            {"3"}, {"3", "5"}, {"3", "5", "9"}, {"3", "5", "9"}, {"3", "11", "9"}, {"3", "9"}, {}};
        const QList<QStringList> proportions = {
            {"50"}, {"50", "20"}, {"50", "20", "33.3"}, {"75", "20", "33.3"},
            {"75", "20", "33.3"}, {"75", "33.3"}, {}};

        for (int step = orders.size() - 1;; --step) {
            QCOMPARE(column_of(*w, 0), orders[step]);
            QCOMPARE(column_of(*w, 1), proportions[step]);
            VERIFY_TABLE(*w);
            QVERIFY(!w->saved);
            if (step == 0)
                break;
            keys(*w, undo);
        }
        keys(*w, undo); // the fundamental alone, as the window started
        QCOMPARE(w->harmonic_model->rowCount(), 0);
        VERIFY_TABLE(*w);
        QVERIFY(w->saved);
        keys(*w, undo); // nothing left to undo
        QVERIFY(w->saved);

        for (int step = 0; step < orders.size(); ++step) {
            keys(*w, redo);
            QCOMPARE(column_of(*w, 0), orders[step]);
            QCOMPARE(column_of(*w, 1), proportions[step]);
            VERIFY_TABLE(*w);
            QVERIFY(!w->saved);
        }
    }

    // A save marks the state it wrote; undoing or redoing back to it counts as
    // saved again.
    void undo_to_the_saved_state()
    {
        QVERIFY(w->write_wave_file(work_dir.file("two.wvt")));
        QVERIFY(w->saved);
        add_row(*w, "7", "10", "0");
        QVERIFY(!w->saved);
        keys(*w, QKeySequence(Qt::CTRL + Qt::Key_Z));
        QVERIFY(w->saved);
        keys(*w, QKeySequence(Qt::CTRL + Qt::Key_Z));
        QVERIFY(!w->saved);
        keys(*w, QKeySequence(Qt::CTRL + Qt::Key_Y));
        QVERIFY(w->saved);
    }

private:
    test_support::scratch_dir work_dir;
    std::unique_ptr<Widget> w;
};

QTEST_MAIN(tst_table_edits)
#include "tst_table_edits.moc"
