// A record of several periods opened in the real window: the label says what
// the plots show, the table menu extracts the period and fits it, Save writes
// what is shown and Ctrl+Z brings the record back.
#include "core/capture/period_extract.h"
#include "core/common/device.h"
#include "core/common/text_pair.h"
#include "core/files/wvt_format.h"
#include "gui/app/waveform_document.h"
#include "gui/app/widget.h"
#include "modal_script.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

using test_support::modal_script;

namespace {

// A record of `periods` periods of a fundamental with a third harmonic at a
// third of it, in volts, one value a line.
std::vector<double> record(double periods, int lines)
{
    std::vector<double> values(std::size_t(lines), 0.0);
    const double pi = 3.14159265358979323846;
    for (int i = 0; i < lines; ++i) {
        const double phase = 2 * pi * periods * i / lines;
        // As the file holds it, so that the core sees what the window reads.
        values[std::size_t(i)] =
            QByteArray::number(1.5 + std::sin(phase) + std::sin(3 * phase) / 3, 'f', 6).toDouble();
    }
    return values;
}

// Gives back the file's path, or an empty string if the file could not be opened. The QFile closes
// when the function returns, so the text is on disk before the window opens it. The six decimals
// match those of record(), so reading a line back gives the same double.
QString write_csv(const QTemporaryDir &dir, const QString &name, const std::vector<double> &values)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    for (double value : values)
        file.write(QByteArray::number(value, 'f', 6) + '\n');
    return path;
}

QLabel *record_label(Widget &w) { return w.findChild<QLabel *>(QStringLiteral("record_label")); }

// Opens the table's context menu and picks an entry (or none); gives back
// each entry's enabled state by object name.
QMap<QString, bool> use_table_menu(Widget &w, const QString &entry = QString())
{
    QMap<QString, bool> enabled;
    // Armed before the event is sent, because the menu runs inside sendEvent below and nothing
    // after that call executes until it closes. The map is filled by reference from within that
    // call, just before it is returned.
    QTimer::singleShot(50, [&enabled, entry] {
        // Without an open popup the map stays empty, and value() then reads as false for every
        // name.
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        QAction *chosen = nullptr;
        for (QAction *action : menu->actions()) {
            // States are taken before anything is clicked, so they describe the menu as it was
            // offered, not the state the chosen command leaves.
            enabled[action->objectName()] = action->isEnabled();
            if (!entry.isEmpty() && action->objectName() == entry)
                chosen = action;
        }
        // A real click at the entry's centre takes the same path as a user's. With no entry asked
        // for, or none of that name, the menu has to be closed here or sendEvent would not return.
        if (chosen)
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
        else
            menu->close();
    });
    // A fallback for a menu that is still open after the first timer; closing it lets the blocked
    // sendEvent return, so the test fails on its checks instead of hanging.
    QTimer::singleShot(modal_script::watchdog_ms, [] {
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
    });
    auto *view = w.findChild<QTableView *>(QStringLiteral("tableView"));
    const QPoint at = view->viewport()->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &event);
    return enabled;
}

// Drops each line that contains "date", since two files composed at different moments may differ
// there. The other lines keep their order and bytes, so they are still compared exactly.
QByteArray without_date(QByteArray bytes)
{
    QList<QByteArray> lines = bytes.split('\n');
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [](const QByteArray &line) { return line.contains("date"); }),
                lines.end());
    return lines.join('\n');
}

} // namespace

class tst_period_window : public QObject
{
    Q_OBJECT

private slots:
    // english_mode is a global that the tests change. This slot runs before each test and each
    // data row, so the Chinese row cannot leak into the next one.
    void init() { english_mode = true; }
    void cleanupTestCase() { english_mode = true; }

    void record_extracted_fitted_and_undone_data();
    void record_extracted_fitted_and_undone();
    void one_period_offers_nothing();
    void refusal_is_said();
};

void tst_period_window::record_extracted_fitted_and_undone_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("record_text");
    QTest::addColumn<QString>("period_text");
    QTest::addColumn<QString>("fit_text");
    QTest::newRow("English") << true << "Record: 2.71 periods found"
                             << "One period of the record (2.71 periods)"
                             << "The table's synthesis (fit of one period)";
    QTest::newRow("Chinese") << false << "记录：找到 2.71 个周期" << "记录中的一个周期（共 2.71 个周期）"
                             << "表格的合成（一个周期的拟合）";
}

void tst_period_window::record_extracted_fitted_and_undone()
{
    QFETCH(bool, english);
    QFETCH(QString, record_text);
    QFETCH(QString, period_text);
    QFETCH(QString, fit_text);
    QTemporaryDir dir;
    const std::vector<double> values = record(2.71, 6000);
    const QString csv = write_csv(dir, QStringLiteral("capture.csv"), values);

    Widget w;
    // Set after the window is constructed, because construction brings in the language last
    // chosen; apply_language() then puts the new choice into the window's texts.
    english_mode = english;
    w.apply_language();
    w.show();
    QVERIFY(!record_label(w)->isVisible());
    w.open_waveform(csv);
    QCOMPARE(w.waveform().source_kind(), waveform_source::kind::csv_samples);
    QVERIFY(record_label(w)->isVisible());
    QCOMPARE(record_label(w)->text(), record_text);
    // A copy, to be held against the plots' source after both steps are undone.
    const std::vector<double> record_drawn = w.waveform().source()->drawn;

    QMap<QString, bool> entries = use_table_menu(w, QStringLiteral("extract_period"));
    QVERIFY(entries.value(QStringLiteral("extract_period")));
    QVERIFY(entries.value(QStringLiteral("fit_period")));
    QCOMPARE(w.waveform().source_kind(), waveform_source::kind::one_period);
    QCOMPARE(record_label(w)->text(), period_text);
    QCOMPARE(int(w.waveform().source()->drawn.size()), tonara::sample_count);
    QVERIFY(!w.waveform().is_saved());

    // Save writes the period as a CSV file's samples: the core's values and range.
    const tonara::extracted_period period = tonara::extract_period(values.data(), int(values.size()));
    // The expected file is built from the core's own extraction of the same rounded values, so the
    // comparison covers what the window passes on rather than the extraction itself.
    QVERIFY(period.ok());
    tonara::csv_samples expected;
    expected.count = expected.present = tonara::sample_count;
    expected.count_text = std::to_string(tonara::sample_count);
    expected.samples = period.samples;
    tonara::wave_settings settings;
    const QString saved = dir.filePath(QStringLiteral("period.wvt"));
    QVERIFY(w.write_wave_file(saved));
    QFile file(saved);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const std::string bytes =
        tonara::compose_csv_sourced_wvt(settings, period.range_min, period.range_max, expected);
    QCOMPARE(without_date(file.readAll()), without_date(QByteArray::fromStdString(bytes)));

    // Extract is not offered again on the period; Fit is.
    entries = use_table_menu(w, QStringLiteral("fit_period"));
    QVERIFY(!entries.value(QStringLiteral("extract_period")));
    QVERIFY(entries.value(QStringLiteral("fit_period")));
    QCOMPARE(w.waveform().source_kind(), waveform_source::kind::table);
    QCOMPARE(record_label(w)->text(), fit_text);
    const QStandardItemModel *table = w.waveform().table();
    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(table->item(0, 0)->text(), QStringLiteral("3"));
    // The third harmonic is a third of the fundamental, so its proportion is 100 / 3 percent,
    // shown to three decimals. The fundamental and the 1.5 V offset get no row, hence the single
    // row above.
    QCOMPARE(table->item(0, 1)->text().toDouble(), 33.333);

    // One Ctrl+Z each: the fit, then the extraction.
    w.waveform().history().undo();
    QCOMPARE(table->rowCount(), 0);
    QCOMPARE(w.waveform().source_kind(), waveform_source::kind::one_period);
    w.waveform().history().undo();
    QCOMPARE(w.waveform().source_kind(), waveform_source::kind::csv_samples);
    QCOMPARE(w.waveform().source()->drawn, record_drawn);
    QCOMPARE(record_label(w)->text(), record_text);

    // An edit of the fitted table drops the mark: the label goes.
    w.waveform().history().redo();
    w.waveform().history().redo();
    QVERIFY(record_label(w)->isVisible());
    w.waveform().use_table();
    QVERIFY(!record_label(w)->isVisible());
}

void tst_period_window::one_period_offers_nothing()
{
    QTemporaryDir dir;
    const QString csv = write_csv(dir, QStringLiteral("one.csv"), record(1.0, 2000));
    Widget w;
    english_mode = true; // the window starts in the language last chosen
    w.apply_language();
    w.show();
    w.open_waveform(csv);
    QVERIFY(!record_label(w)->isVisible());
    const QMap<QString, bool> entries = use_table_menu(w);
    // value() gives false for a missing name too, so this proves that the entry is in the menu and
    // merely disabled.
    QVERIFY(entries.contains(QStringLiteral("extract_period")));
    QVERIFY(!entries.value(QStringLiteral("extract_period")));
    QVERIFY(!entries.value(QStringLiteral("fit_period")));
}

void tst_period_window::refusal_is_said()
{
    // A sweep repeats, but its periods differ too much to be averaged.
    QTemporaryDir dir;
    std::vector<double> sweep(8000);
    for (int i = 0; i < 8000; ++i) {
        const double t = i / 8000.0;
        // The phase in periods is 20t + 1.5t², so the rate climbs from 20 to 23 periods a record:
        // the first period is about 400 lines long, the last about 348, and 21.5 fit in all.
        sweep[std::size_t(i)] = QByteArray::number(
            std::sin(2 * 3.14159265358979323846 * (20 * t + 1.5 * t * t)), 'f', 6).toDouble();
    }
    const QString csv = write_csv(dir, QStringLiteral("sweep.csv"), sweep);
    Widget w;
    english_mode = true; // the window starts in the language last chosen
    w.apply_language();
    w.show();
    w.open_waveform(csv);
    const tonara::extracted_period period = tonara::extract_period(sweep.data(), int(sweep.size()));
    // The check below needs a refusal that comes after enough periods were found; if the core
    // accepts the sweep or finds too few, the test is skipped rather than failed.
    if (period.ok() || period.periods < tonara::least_periods)
        QSKIP("the sweep is not one the core refuses after finding periods");
    // Set up before the menu is used, since the message box opens while use_table_menu() is still
    // running and must be answered from there.
    modal_script script;
    script.press(QMessageBox::Ok);
    use_table_menu(w, QStringLiteral("extract_period"));
    QVERIFY(script.done());
    QCOMPARE(script.seen.size(), 1);
    QVERIFY2(script.seen.first().text.contains(tonara::period_problem_text(period, true)),
             qPrintable(script.seen.first().text));
    // A refused extraction changes nothing: the CSV record stays the source and no unsaved change
    // is counted.
    QCOMPARE(w.waveform().source_kind(), waveform_source::kind::csv_samples);
    QVERIFY(w.waveform().is_saved());
}

QTEST_MAIN(tst_period_window)
#include "tst_period_window.moc"
