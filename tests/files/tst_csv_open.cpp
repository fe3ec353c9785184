// Opening and saving CSV exports of other instruments in the window: what is
// drawn and saved, the warning for a file longer than a waveform, the reason
// for a file without samples, in both languages.
#include "core/language/language.h"
#include "gui/app/widget.h"
#include "core/files/wvt_format.h"
#include "core/signal/synthesis.h"

#include "modal_script.h"
#include "scratch_dir.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QtTest>

#include <memory>

using test_support::modal_script;

namespace {

// Both steps count: the file must open and take each byte. WriteOnly empties an existing file, and
// the QFile closes when the function returns, so the contents are on disk before the window reads
// them.
bool write_file(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A file that cannot be opened gives an empty array, as an empty file does; callers compare with
// text that is not empty, so either case fails their check.
QByteArray read_file(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class tst_csv_open : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void detected_file_opens_and_saves_without_a_box();
    void longer_than_a_waveform_data();
    void longer_than_a_waveform();
    void file_without_samples_data();
    void file_without_samples();

private:
    // Usable only between init() and cleanup(), while scratch holds a directory.
    QString path(const QString &name) const { return scratch->file(name); }

    // Declared before window so that member destruction, which runs in reverse, also takes the
    // window down first.
    std::unique_ptr<test_support::scratch_dir> scratch;
    std::unique_ptr<Widget> window;
};

// QtTest calls this before each test function and each data row, so no row sees a window or files
// left by another. The language is set before the window is built.
void tst_csv_open::init()
{
    english_mode = true;
    scratch = std::make_unique<test_support::scratch_dir>();
    QVERIFY(scratch->valid());
    window = std::make_unique<Widget>();
}

// The window goes before the directory that its open_path may point into. english_mode is a global
// that the Chinese rows turn off, so it is set back here.
void tst_csv_open::cleanup()
{
    window.reset();
    scratch.reset();
    english_mode = true;
}

void tst_csv_open::detected_file_opens_and_saves_without_a_box()
{
    // Two heading lines, then an index column and two channels. Only the first channel is expected
    // as samples: 3.28, 3.24 and -0.123456.
    QVERIFY(write_file(path("scope.csv"), "X,CH1,CH2,Start,Increment,\r\n"
                                          "Sequence,Volt,Volt,-3e-07,5e-10\r\n"
                                          "0,3.28e+00,9.6e-01,\r\n1,3.24e+00,9.6e-01,\r\n"
                                          "2,-0.123456,9.4e-01,\r\n"));
    // The answers are queued before the click, because click() does not return until the dialog it
    // opens has been dealt with.
    modal_script script;
    script.choose(path("scope.csv"));
    window->findChild<QPushButton *>("open_file")->click();
    QVERIFY(script.done());
    QCOMPARE(script.seen.size(), 1); // the file dialog, and no box
    QVERIFY(window->csv_loaded);
    QCOMPARE(window->file_length, 3);
    // The bounds have five decimals and must enclose the samples: -0.123456 rounds to -0.12346,
    // just below it, and 3.28 gets a bound one step higher, 3.28001.
    QCOMPARE(window->datarange_min, -0.12346);
    QCOMPARE(window->datarange_max, 3.28001);

    QVERIFY(window->write_wave_file(path("scope.wvt")));
    const QByteArray saved = read_file(path("scope.wvt"));
    // The helpers open files without the Text flag, so the CR CR LF line ends are compared byte
    // for byte.
    QVERIFY(saved.contains("[datarange] = -0.12346,3.28001;\r\r\n[length] = 3;\r\r\n"));
    // Each value has five decimals and a comma after it, the last one too. Nothing of the second
    // channel (0.96, 0.94) may appear.
    QVERIFY(saved.endsWith("[data] =\r\r\n3.28000,3.24000,-0.12346,"));
}

void tst_csv_open::longer_than_a_waveform_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::newRow("English") << true << "warning"
                             << "The file holds more than 32768 data lines; only the first 32768 are read.";
    QTest::newRow("Chinese") << false << "警告" << "文件中有 超过 32768 行数据，只读取了前 32768 行。";
}

void tst_csv_open::longer_than_a_waveform()
{
    QFETCH(bool, english);
    QFETCH(QString, title);
    QFETCH(QString, text);
    // init() built the window in English, so the Chinese row passes only if the warning picks its
    // language when it is shown.
    english_mode = english;
    // One heading line and 40000 data lines, 7232 more than fit. The voltage repeats every ten
    // lines, so line i holds 0.(i % 10).
    QByteArray file = "Time,Volt\n";
    for (int i = 0; i < 40000; ++i)
        file += QByteArray::number(i) + ",0." + QByteArray::number(i % 10) + '\n';
    QVERIFY(write_file(path("long.csv"), file));

    modal_script script;
    script.press(QMessageBox::Ok);
    // A file that is too long is cut, not refused: the call returns true after the warning.
    QVERIFY(window->read_csv_file(path("long.csv")));
    QVERIFY(script.done());
    QCOMPARE(script.seen.size(), 1);
    QCOMPARE(script.seen[0].title, title);
    QCOMPARE(script.seen[0].text, text);
    QCOMPARE(window->file_length, tonara::sample_count);

    // The save writes the samples shown, without asking again.
    window->csv_loaded = true;
    // read_csv_file() was called directly here, not through the Open button, so the test names the
    // source of the save itself.
    window->open_path = path("long.csv");
    QVERIFY(window->write_wave_file(path("long.wvt")));
    QVERIFY(script.done());
    const tonara::wvt_contents back = tonara::read_wvt_text(read_file(path("long.wvt")).toStdString(), 0);
    QVERIFY(back.accepted);
    QCOMPARE(int(back.samples.size()), tonara::sample_count);
    QCOMPARE(back.samples[tonara::sample_count - 1], 0.7); // line 32769 holds 32767,0.7
}

void tst_csv_open::file_without_samples_data()
{
    // The reason has no full stop, since the reader's box adds one and the save's box does not.
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("reason");
    QTest::newRow("English")
        << true << "no column holds samples: every numeric column is an index or time axis";
    QTest::newRow("Chinese") << false << "没有采样值列：每个数字列都是序号或时间轴";
}

void tst_csv_open::file_without_samples()
{
    QFETCH(bool, english);
    QFETCH(QString, reason);
    english_mode = english;
    // Both columns only count upwards, one as index and one as time, which leaves no column to
    // draw.
    QVERIFY(write_file(path("axes.csv"), "Index,Time\n0,0\n1,0.001\n2,0.002\n"));
    // A deep copy, so the later comparison is with the pixels as they were before the refused
    // file.
    const QImage plots_before = window->plot_area.image.copy();
    const QString open_path_before = window->open_path;

    // Through the Open button: the reader's box with the reason, then the
    // command's own.
    modal_script script;
    script.choose(path("axes.csv"));
    script.press(QMessageBox::Ok);
    script.press(QMessageBox::Ok);
    window->findChild<QPushButton *>("open_file")->click();
    QVERIFY(script.done());
    QCOMPARE(script.seen.size(), 3);
    // The reader's box speaks the window's language, as its reason does.
    QCOMPARE(script.seen[1].title, english ? QString("read file") : QString("读取文件"));
    // The two-argument arg() fills both places in one pass, so a percent sign in the path cannot
    // be taken for a place marker.
    QCOMPARE(script.seen[1].text, (english ? QString("can't read file %1:\n%2.")
                                           : QString("无法读取文件 %1:\n%2."))
                                      .arg(path("axes.csv"), reason));
    QCOMPARE(script.seen[2].text, QString("\n file error! \n"));
    QVERIFY(window->plot_area.image == plots_before);

    // The refused file is not the source: Save still writes the table.
    QVERIFY(!window->csv_loaded);
    QCOMPARE(window->open_path, open_path_before);

    // A CSV source that shows no samples by the time of a Save (the file
    // changed since it was opened) keeps the old file.
    window->csv_loaded = true;
    window->open_path = path("axes.csv");
    QVERIFY(write_file(path("old.wvt"), "old"));
    // The same script goes on, so its record keeps growing: the save's box is entry 3, after the
    // dialog and the two boxes.
    script.press(QMessageBox::Ok);
    QVERIFY(!window->write_wave_file(path("old.wvt")));
    QVERIFY(script.done());
    QCOMPARE(script.seen[3].title, QString("file is not exist"));
    QCOMPARE(script.seen[3].text, QString("can't open file %1:\n %2").arg(path("axes.csv"), reason));
    // A failed save must leave the target as it was, neither emptied nor half written.
    QCOMPARE(read_file(path("old.wvt")), QByteArray("old"));
    window->csv_loaded = false;
}

// The window needs a QApplication, which this macro creates. The moc output is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(tst_csv_open)
#include "tst_csv_open.moc"
