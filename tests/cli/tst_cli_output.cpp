// synth and convert write the bytes the window writes from the same inputs,
// and an output file is written whole or left alone.
#include "cli_run.h"

#include "core/files/wvt_format.h"
#include "core/signal/synthesis.h"

#include <QtTest>

using namespace cli_test;

namespace {

// Both sides need one date for their bytes to be equal: the command gets this one through --date,
// and with_date() puts it into the bytes the window wrote.
const QByteArray fixed_date = "2024-05-17 14:03:09";

} // namespace

// The slots run the real command line program and look at its exit status, its two streams and the
// files it leaves. Where the window has the same function, the window is driven in this process
// with the same texts and its file is the expected result. Qt Test pairs a slot with the one of
// the same name ending in _data and runs it once per row of that table.
class tst_cli_output : public QObject
{
    Q_OBJECT

private slots:
    void synth_matches_window_data();
    void synth_matches_window();
    void convert_matches_window_data();
    void convert_matches_window();
    void date_defaults_to_now();
    void failed_command_leaves_output_alone_data();
    void failed_command_leaves_output_alone();
    void unwritable_output_is_reported_data();
    void unwritable_output_is_reported();
    void lines_not_read_are_named_data();
    void lines_not_read_are_named();
};

void tst_cli_output::synth_matches_window_data()
{
    // Each harmonic is written order:proportion:phase, the proportion in percent of the
    // fundamental and the phase in degrees.
    QTest::addColumn<QStringList>("harmonics");
    QTest::addColumn<QString>("frequency"); // empty: option not given
    QTest::addColumn<QString>("amplitude");
    QTest::addColumn<QString>("offset");

    QTest::newRow("fundamental alone, start-up settings") << QStringList() << "" << "" << "";
    QTest::newRow("two harmonics, settings with units")
        << QStringList{"3:33.3:0", "5:20:90"} << "1.5k" << "500 mV" << "-250 mV";
    // 720 degrees is two whole turns and 361 is one turn and one degree, so a difference in how
    // phases are brought into range would show here.
    QTest::newRow("phases beyond a turn, settings beyond their limits")
        << QStringList{"7:100:720", "2:50:361"} << "3 MHz" << "12" << "-7000 mV";
    QTest::newRow("proportion and order at their edges")
        << QStringList{"2:0.1:0", "99:100:359"} << "999.9999" << "0" << "0.0000001";
    QTest::newRow("many orders, every sample above the start bounds")
        << QStringList{"2:100:0", "3:100:0", "4:100:0", "5:100:0", "6:100:0", "7:100:0",
                       "8:100:0", "9:100:0", "10:100:0", "11:100:0", "12:100:0", "13:100:0",
                       "14:100:0", "15:100:0", "16:100:0"}
        << "1 mHz" << "5 MV" << "7";
    // With its usual six significant digits %g turns 1500000 into 1.5e+06, so both sides have to
    // write the seven digits out.
    QTest::newRow("frequency written in full where %g would use an exponent")
        << QStringList{"4:12.5:45"} << "1.5M" << "0.5" << "1e-5";
}

void tst_cli_output::synth_matches_window()
{
    QFETCH(QStringList, harmonics);
    QFETCH(QString, frequency);
    QFETCH(QString, amplitude);
    QFETCH(QString, offset);

    window w;
    w.add_harmonics(harmonics);
    QStringList arguments{"synth"};
    for (const QString &h : harmonics)
        arguments << "--harmonic" << h;
    // An empty column is neither typed nor passed, so such a row compares the values the window
    // starts with against the defaults of the command.
    if (!frequency.isEmpty()) {
        // The same text, unit included, goes to both sides, which puts the reading of units under
        // test along with the synthesis.
        window::type(w->ui->line_freq, frequency);
        arguments << "--frequency" << frequency;
    }
    if (!amplitude.isEmpty()) {
        window::type(w->ui->line_amp, amplitude);
        arguments << "--amplitude" << amplitude;
    }
    if (!offset.isEmpty()) {
        window::type(w->ui->line_offset, offset);
        arguments << "--offset" << offset;
    }
    QVERIFY(w->write_wave_file(w.file("window.wvt")));

    const QString made = w.file("cli.wvt");
    // The << appends to arguments itself, after the harmonics and settings collected above.
    const run_result r = run_cli(arguments << "--date" << QString::fromLatin1(fixed_date) << "-o" << made);
    QVERIFY(r.finished);
    // Settings beyond the device's range are written limited, with a warning each.
    for (const QByteArray &said : r.err.split('\n'))
        QVERIFY2(said.isEmpty() || said.contains("synth: warning: --"), r.err.constData());
    // Warnings do not count as failure: the status stays 0 even in rows whose settings were
    // limited.
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, QByteArray());

    // The window stamps its own time of writing, which is replaced before comparing. The check for
    // emptiness keeps two empty results from passing as equal.
    const QByteArray expected = with_date(file_bytes(w.file("window.wvt")), fixed_date);
    QVERIFY(!expected.isEmpty());
    QCOMPARE(file_bytes(made), expected);
}

void tst_cli_output::convert_matches_window_data()
{
    QTest::addColumn<QString>("csv");
    // A flat list of option and value in turn; convert_matches_window() reads it in pairs, so an
    // option without a value would be dropped on the window's side.
    QTest::addColumn<QStringList>("settings"); // options as given to the command

    QTest::newRow("scope export, CR LF, extra fields and lines")
        << QFINDTESTDATA("fixtures/scope.csv") << QStringList();
    QTest::newRow("shorter than its count, blank before the count")
        << QFINDTESTDATA("fixtures/short.csv")
        << QStringList{"--frequency", "20 kHz", "--offset", "1.25"};
    QTest::newRow("index and two channels under their names")
        << QFINDTESTDATA("fixtures/two_channels.csv") << QStringList{"--offset", "-1.5"};
    QTest::newRow("eight samples, amplitude in millivolts") << QFINDTESTDATA("fixtures/sine8.csv")
                                          << QStringList{"--amplitude", "250mv"};
}

void tst_cli_output::convert_matches_window()
{
    QFETCH(QString, csv);
    QFETCH(QStringList, settings);
    // QFINDTESTDATA gives an empty string when the fixture is not found, and this stops the row
    // there instead of in a confusing later failure.
    QVERIFY(!csv.isEmpty());

    window w;
    for (int i = 0; i + 1 < settings.size(); i += 2) {
        // Whatever is not --frequency or --amplitude lands in the offset field, so a row with
        // another option needs a branch of its own here.
        QLineEdit *field = settings[i] == "--frequency" ? w->ui->line_freq
                           : settings[i] == "--amplitude" ? w->ui->line_amp
                                                          : w->ui->line_offset;
        window::type(field, settings[i + 1]);
    }
    // What Open does for a CSV file, then Save.
    w->open_path = csv;
    // The test calls the reader directly, so the state that goes with opening is set by hand. If
    // opening a CSV file comes to set more, it has to be added here for the comparison to hold.
    w->csv_loaded = true;
    QVERIFY(w->read_csv_file(csv));
    QVERIFY(w->write_wave_file(w.file("window.wvt")));

    const QString made = w.file("cli.wvt");
    const run_result r = run_cli(QStringList{"convert", csv} << settings << "--date"
                                 << QString::fromLatin1(fixed_date) << "-o" << made);
    QVERIFY(r.finished);
    // Stricter than for synth: no warning is let through, so the rows must keep to settings and
    // fixtures that cause none.
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(r.status, 0);

    const QByteArray expected = with_date(file_bytes(w.file("window.wvt")), fixed_date);
    QVERIFY(!expected.isEmpty());
    QCOMPARE(file_bytes(made), expected);
}

void tst_cli_output::date_defaults_to_now()
{
    QTemporaryDir dir;
    const QString made = dir.filePath("now.wvt");
    // A second of slack on either side keeps the test from failing when the clock ticks over
    // during the run.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    const run_result r = run_cli({"synth", "-o", made});
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);
    QVERIFY(r.finished);
    QCOMPARE(r.status, 0);

    // The header line ends in CR CR LF, and the date is whatever stands before the semicolon.
    const QRegularExpressionMatch date =
        QRegularExpression("\\[date\\] = ([^;]*);\r\r\n").match(QString::fromLatin1(file_bytes(made)));
    QVERIFY(date.hasMatch());
    const QDateTime written = QDateTime::fromString(date.captured(1), "yyyy-MM-dd hh:mm:ss");
    QVERIFY2(written.isValid(), qPrintable(date.captured(1)));
    // The file holds whole seconds, so the milliseconds of the lower bound are dropped as well:
    // 14:03:09.700 less a second is 14:03:08.700, compared as 14:03:08.000.
    QVERIFY(written >= before.addMSecs(-before.time().msec()));
    QVERIFY(written <= after);
}

void tst_cli_output::failed_command_leaves_output_alone_data()
{
    QTest::addColumn<QStringList>("arguments"); // -o follows
    QTest::addColumn<QString>("name");          // of the output file
    QTest::addColumn<int>("status");

    // Status 2 stands for arguments that are refused, here a proportion of 150 %, and status 1 for
    // an input that cannot be used.
    QTest::newRow("synth with a refused harmonic")
        << QStringList{"synth", "--harmonic", "3:150:0"} << "kept.wvt" << 2;
    QTest::newRow("convert of a missing file")
        << QStringList{"convert", "/nonexistent/none.csv"} << "kept.wvt" << 1;
    QTest::newRow("render of a refused file")
        << QStringList{"render", QFINDTESTDATA("fixtures/long_value.wvt")} << "kept.png" << 1;
}

void tst_cli_output::failed_command_leaves_output_alone()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, name);
    QFETCH(int, status);

    QTemporaryDir dir;
    const QString target = dir.filePath(name);
    QVERIFY(write_bytes(target, "an older file\n"));
    const run_result r = run_cli(arguments << "-o" << target);
    QVERIFY(r.finished);
    QCOMPARE(r.status, status);
    QCOMPARE(file_bytes(target), QByteArray("an older file\n"));
    // The target has to be the one file listed, so a partly written file left beside it under a
    // visible name fails the test too.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{name});
}

void tst_cli_output::unwritable_output_is_reported_data()
{
    QTest::addColumn<QStringList>("arguments"); // -o follows

    QTest::newRow("synth") << QStringList{"synth"};
    QTest::newRow("convert") << QStringList{"convert", QFINDTESTDATA("fixtures/scope.csv")};
    QTest::newRow("render") << QStringList{"render", "--harmonic", "2:50:0"};
}

void tst_cli_output::unwritable_output_is_reported()
{
    QFETCH(QStringList, arguments);

    QTemporaryDir dir;
    // A directory where the file should go, and a directory that is missing.
    QVERIFY(QDir(dir.path()).mkdir("taken.png"));
    for (const QString &target : {dir.filePath("taken.png"), dir.filePath("missing/out.png")}) {
        // The list is copied because << changes it in place; otherwise the second turn would carry
        // two -o options.
        const run_result r = run_cli(QStringList(arguments) << "-o" << target);
        QVERIFY(r.finished);
        QCOMPARE(r.status, 1);
        // The text after the last colon is left open and shown on failure; the path and the
        // wording before it are fixed.
        QVERIFY2(r.err.startsWith("tonara-cli: cannot write " + target.toUtf8() + ": "), r.err.constData());
        QCOMPARE(r.err.count('\n'), 1);
    }
    // Neither the missing directory nor a leftover file may have appeared, and the next check
    // makes sure the directory was not replaced by a file.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"taken.png"});
    QVERIFY(QFileInfo(dir.filePath("taken.png")).isDir());
}

void tst_cli_output::lines_not_read_are_named_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("warning"); // after "tonara-cli: FILE: "
    QTest::addColumn<int>("samples");        // in the .wvt file written

    // One heading and 40000 data lines, 7232 more than the 32768 that are read.
    QByteArray long_file = "Time,Volt\n";
    for (int i = 0; i < 40000; ++i)
        long_file += QByteArray::number(i) + ",0." + QByteArray::number(i % 10) + '\n';
    QTest::newRow("more data lines than a waveform")
        << long_file << QByteArray("more than 32768 data lines; only the first 32768 are read")
        << tonara::sample_count;
    QTest::newRow("more sample lines than the count")
        << QByteArray("h\n1,,,,,3\n2\n3\n4\n5\n")
        << QByteArray("2 sample lines after the 3 that the count in field 6 of line 2 takes are not read")
        << 3;
}

void tst_cli_output::lines_not_read_are_named()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, warning);
    QFETCH(int, samples);

    QTemporaryDir dir;
    const QString csv = dir.filePath("in.csv");
    QVERIFY(write_bytes(csv, file));
    // The whole of the error output is compared, and the line names no command, so info and
    // convert must give the very same warning.
    const QByteArray line = "tonara-cli: " + csv.toUtf8() + ": " + warning + "\n";

    const run_result info = run_cli({"info", csv});
    QCOMPARE(info.status, 0);
    QCOMPARE(info.err, line);

    const run_result convert = run_cli({"convert", csv, "-o", dir.filePath("out.wvt")});
    QCOMPARE(convert.status, 0);
    QCOMPARE(convert.err, line);
    // Reading the written file back shows that the count in the warning is also the number of
    // samples that were kept.
    const tonara::wvt_contents back =
        tonara::read_wvt_text(file_bytes(dir.filePath("out.wvt")).toStdString(), 0);
    QVERIFY(back.accepted);
    QCOMPARE(int(back.samples.size()), samples);
}

// The window class needs a GUI application object, which this macro creates. The generated moc
// file is included below because the class is declared in a source file.
QTEST_MAIN(tst_cli_output)
#include "tst_cli_output.moc"
