// The copy of unsaved work: it follows every change within its delay, each
// window keeps its own, a save or a clean end removes it, and after a window
// is killed the next start restores the same samples to the bit.
#include "gui/app/recovery.h"
#include "gui/app/widget.h"
#include "gui/app/widget_ui.h"

#include "modal_script.h"
#include "scratch_dir.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QStandardItemModel>
#include <QtTest>

#include <memory>

using test_support::modal_script;
using test_support::scratch_dir;

namespace {

// Exercises the recovery copy both inside one process and across a killed one. For the second case
// the test starts its own executable again with "--killed-window": that child edits a window,
// flushes the copy, saves its samples and plot as reference files, reports "ready" and waits to be
// killed. The parent then opens a new window, answers the recovery question and compares the
// result with the reference files. The cases share one recovery folder, which is emptied before
// each of them. Copies are written with a delay, so flush comes before a check that counts or
// reads them.
const QList<QStringList> square_rows{{"3", "33.3", "0"}, {"5", "20", "90"}, {"7", "14.3", "359"}};

// Finds the keeper among the window's child objects. Callers use the result without a null check,
// so a Widget has to own one.
tonara::recovery_keeper *keeper_of(Widget &window)
{
    return window.findChild<tonara::recovery_keeper *>();
}

// A folder that does not exist gives an empty list, which is the state right after init has
// removed it.
QStringList copies(const QString &folder)
{
    return QDir(folder).entryList({"*.recovery"}, QDir::Files);
}

// A missing or unreadable copy gives an empty object, so the caller's comparison fails on a
// missing value instead of stopping here.
QJsonObject copy_of(Widget &window)
{
    QFile in(keeper_of(window)->file());
    if (!in.open(QIODevice::ReadOnly))
        return QJsonObject();
    return QJsonDocument::fromJson(in.readAll()).object();
}

// Compares storage rather than numbers: QCOMPARE on doubles would let tiny differences pass, while
// equal bytes mean equal bits. The bytes are copied, so the result stays valid when the window
// changes.
QByteArray samples_bytes(const Widget &window)
{
    return QByteArray(reinterpret_cast<const char *>(window.wave_data.data()),
                      int(window.wave_data.size() * sizeof(double)));
}

QByteArray plot_bytes(const Widget &window)
{
    const QImage &image = window.plot_area.image;
    return QByteArray(reinterpret_cast<const char *>(image.constBits()), int(image.sizeInBytes()));
}

// The window a killed process leaves: edits made, its copy on disk, what it
// shows written beside it; then it waits to be killed.
int run_killed_window(const QString &scratch, const QString &how)
{
    Widget window;
    window.show();
    if (how == "wvt") {
        // The parent wrote opened.wvt into this folder before starting the process.
        window.open_waveform(scratch + "/opened.wvt");
        window.ui->line_amp->setFocus();
    } else {
        window.replace_table(square_rows, "test rows");
    }
    // With the old text selected, the typed "2k" replaces it instead of being added to it.
    window.ui->line_freq->selectAll();
    QTest::keyClicks(window.ui->line_freq, "2k");
    // Typing alone does not finish the edit, as no Return is pressed. The signal makes the field
    // take 2000 and show "2 KHz", which the parent later expects.
    emit window.ui->line_freq->editingFinished();
    keeper_of(window)->flush();
    QFile samples(scratch + "/samples.bin"), plots(scratch + "/plots.bin");
    // Leaving without printing "ready" makes the parent's wait fail, so the error shows up there.
    if (!samples.open(QIODevice::WriteOnly) || !plots.open(QIODevice::WriteOnly))
        return 1;
    samples.write(samples_bytes(window));
    plots.write(plot_bytes(window));
    // Closing hands the buffered bytes to the system before the parent is told to kill this
    // process; otherwise they could be lost.
    samples.close();
    plots.close();
    std::printf("ready\n");
    // Output to a pipe is buffered, so without this the parent would wait its full 30 seconds for
    // a line that never arrives.
    std::fflush(stdout);
    // Returning would destroy the window, and a clean end removes its copy. Waiting with qWait
    // also keeps events running.
    for (;;)
        QTest::qWait(1000);
}

} // namespace

class tst_recovery : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function and each data row, so copies left by an earlier failure
    // cannot change the counts or be offered.
    void init()
    {
        QDir(tonara::recovery_folder()).removeRecursively();
    }

    void copy_follows_edits_until_saved()
    {
        scratch_dir dir;
        Widget window;
        const QString folder = tonara::recovery_folder();
        QVERIFY(copies(folder).isEmpty());
        window.replace_table(square_rows, "test rows");
        // Within the delay, without being asked.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(keeper_of(window)->file()), 2000);
        keeper_of(window)->flush();
        QCOMPARE(copy_of(window).value("table").toVariant().toList().size(), 3);

        QTest::keyClicks(window.ui->line_amp, "0");
        keeper_of(window)->flush();
        // No editingFinished was sent, so the copy has to hold the text as it stands in the middle
        // of an edit.
        QCOMPARE(copy_of(window).value("amplitude_text").toString(), window.ui->line_amp->text());

        QVERIFY(window.write_wave_file(dir.file("saved.wvt")));
        // With nothing unsaved left, flush removes the copy instead of writing one.
        keeper_of(window)->flush();
        QCOMPARE(copies(folder), QStringList());

        // Undoing past the save is unsaved work again.
        window.harmonic_model->removeRow(0);
        window.replace_table({{"9", "10", "0"}}, "more");
        keeper_of(window)->flush();
        QCOMPARE(copies(folder).size(), 1);
    }

    void windows_keep_their_own_copies()
    {
        const QString folder = tonara::recovery_folder();
        // Held by pointer so that each window can be closed at a chosen moment. The different row
        // counts, one and two, show which copy belongs to which window.
        auto first = std::make_unique<Widget>();
        auto second = std::make_unique<Widget>();
        first->replace_table({{"3", "10", "0"}}, "first");
        second->replace_table({{"5", "20", "0"}, {"7", "1", "0"}}, "second");
        keeper_of(*first)->flush();
        keeper_of(*second)->flush();
        QCOMPARE(copies(folder).size(), 2);
        QCOMPARE(copy_of(*first).value("table").toVariant().toList().size(), 1);
        QCOMPARE(copy_of(*second).value("table").toVariant().toList().size(), 2);
        // A running window's copy is never offered to another.
        {
            Widget third;
            modal_script guard;
            QVERIFY(!tonara::offer_recovery(third));
            QCOMPARE(guard.titles_and_texts(), QStringList());
        }
        // A clean end removes each window's own copy, not the other's.
        first.reset();
        QCOMPARE(copies(folder).size(), 1);
        second.reset();
        QCOMPARE(copies(folder), QStringList());
    }

    void killed_window_restores_to_the_bit_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("restore");
        QTest::newRow("table and a field, restored") << "table" << true;
        QTest::newRow("opened .wvt file and a field, restored") << "wvt" << true;
        QTest::newRow("table, declined") << "table" << false;
    }

    void killed_window_restores_to_the_bit()
    {
        QFETCH(QString, how);
        QFETCH(bool, restore);
        scratch_dir dir;
        if (how == "wvt") {
            Widget maker;
            maker.replace_table({{"2", "50", "45"}, {"11", "3.5", "200"}}, "rows");
            QVERIFY(maker.write_wave_file(dir.file("opened.wvt")));
        }
        // Clears whatever the maker window may have left, so that the count after the kill covers
        // the child's copy alone.
        QDir(tonara::recovery_folder()).removeRecursively();

        QProcess child;
        // The child's error messages go to the test's own output, which keeps its standard output
        // to exactly the "ready" line compared below.
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {"--killed-window", dir.path(), how});
        QVERIFY(child.waitForStarted());
        QVERIFY2(child.waitForReadyRead(30000), "the window to be killed did not get ready");
        QCOMPARE(child.readAllStandardOutput(), QByteArray("ready\n"));
        child.kill(); // SIGKILL: no handler, no destructor runs
        // The process must be gone before the offer, because a running window's copy is not
        // offered.
        QVERIFY(child.waitForFinished());
        QCOMPARE(copies(tonara::recovery_folder()).size(), 1);

        {
            Widget window;
            modal_script script;
            // The answer is arranged first because offer_recovery blocks in its dialog until a
            // button is pressed.
            script.press(restore ? QMessageBox::Yes : QMessageBox::No);
            // True means the question was asked, whatever the answer; the declined row expects it
            // too.
            QVERIFY(tonara::offer_recovery(window));
            QVERIFY(script.done());
            QCOMPARE(script.seen.first().text,
                     QString("Tonara did not end normally last time. Restore the unsaved waveform?"));
            if (restore) {
                QCOMPARE(window.ui->line_freq->text(), QString("2 KHz"));
                QCOMPARE(window.frequency, 2000.0);
                QVERIFY(!window.saved);
                QCOMPARE(samples_bytes(window), dir.read("samples.bin"));
                QCOMPARE(plot_bytes(window), dir.read("plots.bin"));
                // The opened file brings no table rows, so its restored samples cannot come from
                // the table.
                QCOMPARE(window.harmonic_model->rowCount(), how == "table" ? 3 : 0);
            } else {
                QVERIFY(window.saved);
                QCOMPARE(window.harmonic_model->rowCount(), 0);
            }
            // Offered once: the killed window's copy is gone.
            keeper_of(window)->flush();
            // Restored work is still unsaved, so this window now keeps a copy of its own; after
            // declining there is nothing to keep.
            QCOMPARE(copies(tonara::recovery_folder()).size(), restore ? 1 : 0);
            QVERIFY(!tonara::offer_recovery(window));
        }
        // A clean end leaves nothing.
        QCOMPARE(copies(tonara::recovery_folder()), QStringList());
    }
};

int main(int argc, char *argv[])
{
    // Created before the branch because both the child and the tests build widgets.
    QApplication app(argc, argv);
    // Four arguments are the program name, the option, the scratch folder and the kind of edit.
    // The option is caught here so that it does not reach Qt Test's own argument parser.
    if (argc == 4 && QByteArray(argv[1]) == "--killed-window")
        return run_killed_window(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    tst_recovery test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_recovery.moc"
