// tonara-cli with many files in one run: each file's output is the one a
// run of that file alone gives, in the order the files were named, and a
// file that fails is named and leaves the others' outputs whole.
#include "cli_run.h"

#include <QtTest>

#include <algorithm>
#include <cmath>

using namespace cli_test;

namespace {

const QStringList date{"--date", "2024-05-06 07:08:09"};

// A CSV file of a sine with a harmonic; each k gives other samples.
QByteArray sine_csv(int k)
{
    QByteArray text;
    for (int i = 0; i < 256; ++i)
        text += QByteArray::number(std::sin(2 * M_PI * i / 256) + 0.1 * k * std::sin(6 * M_PI * i / 256), 'f', 5)
            + '\n';
    return text;
}

class tst_cli_batch : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir_;
    QStringList inputs_; // several CSV files and a .wvt file

    QString path(const QString &name) const { return dir_.filePath(name); }

    QString fresh_dir(const QString &name) const
    {
        QDir(dir_.path()).mkpath(name);
        return path(name);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        for (int k = 0; k < 5; ++k) {
            inputs_ << path(QStringLiteral("s%1.csv").arg(k));
            QVERIFY(write_bytes(inputs_.last(), sine_csv(k)));
        }
        inputs_ << QFINDTESTDATA("fixtures/header.wvt");
    }

    // What each file alone writes or prints, against the batch on several
    // threads (drawing too: the images must be the ones drawn one at a time).
    void batch_matches_single_runs_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("suffix"); // of the outputs; empty: printed

        QTest::newRow("convert") << "convert" << (date + QStringList{"--amplitude", "2 V"}) << ".wvt";
        QTest::newRow("render") << "render" << QStringList{"--scale", "2"} << ".png";
        QTest::newRow("info") << "info" << QStringList{"--harmonics", "4"} << "";
        QTest::newRow("info --json") << "info" << QStringList{"--json"} << "";
    }

    void batch_matches_single_runs()
    {
        QFETCH(QString, command);
        QFETCH(QStringList, options);
        QFETCH(QString, suffix);
        QStringList inputs = inputs_;
        if (command == "convert")
            inputs.removeLast(); // convert takes CSV files only

        const QString out_dir = fresh_dir(QTest::currentDataTag() + QStringLiteral("-batch"));
        QStringList batch = QStringList{command} + inputs + options + QStringList{"-j", "3"};
        if (!suffix.isEmpty())
            batch << "--out-dir" << out_dir;
        const run_result all = run_cli(batch);
        QVERIFY(all.finished);
        QCOMPARE(all.status, 0);

        QList<QByteArray> printed;
        for (const QString &input : inputs) {
            QStringList alone = QStringList{command, input} + options;
            const QString single_output = path(QStringLiteral("alone") + suffix);
            if (!suffix.isEmpty())
                alone << "-o" << single_output;
            const run_result one = run_cli(alone);
            QVERIFY(one.finished);
            QCOMPARE(one.status, 0);
            if (suffix.isEmpty()) {
                printed << one.out;
                continue;
            }
            const QString name = QFileInfo(input).completeBaseName() + suffix;
            const QByteArray expected = file_bytes(single_output);
            QVERIFY(!expected.isEmpty());
            QVERIFY2(file_bytes(QDir(out_dir).filePath(name)) == expected, qPrintable(name));
        }
        if (options.contains("--json")) {
            // One compact document a line, in the order the files were named.
            QList<QByteArray> lines = all.out.split('\n');
            QCOMPARE(lines.takeLast(), QByteArray());
            QCOMPARE(lines.size(), printed.size());
            for (int i = 0; i < lines.size(); ++i)
                QCOMPARE(lines[i], QJsonDocument::fromJson(printed[i]).toJson(QJsonDocument::Compact));
        } else if (suffix.isEmpty()) {
            QCOMPARE(all.out, printed.join('\n'));
        } else {
            QCOMPARE(all.out, QByteArray());
        }
    }

    // A file that cannot be read or written is named on stderr, the run goes
    // on, and the status says that something failed.
    void failing_file_leaves_others_whole_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("broken"); // how the failing file fails
        QTest::addColumn<QString>("suffix");

        QTest::newRow("convert, no samples") << "convert" << "no samples" << ".wvt";
        QTest::newRow("convert, missing") << "convert" << "missing" << ".wvt";
        QTest::newRow("convert, output not writable") << "convert" << "unwritable" << ".wvt";
        QTest::newRow("render, no samples") << "render" << "no samples" << ".png";
        QTest::newRow("render, output not writable") << "render" << "unwritable" << ".png";
        QTest::newRow("info, no samples") << "info" << "no samples" << "";
    }

    void failing_file_leaves_others_whole()
    {
        QFETCH(QString, command);
        QFETCH(QString, broken);
        QFETCH(QString, suffix);
        const QString out_dir = fresh_dir(QTest::currentDataTag() + QStringLiteral("-out"));
        const QString bad = path(QStringLiteral("bad.csv"));
        QFile::remove(bad);
        if (broken == "no samples")
            QVERIFY(write_bytes(bad, "time,volts\n"));
        else if (broken == "unwritable")
            QVERIFY(write_bytes(bad, sine_csv(9))
                    && QDir(out_dir).mkpath(QStringLiteral("bad") + suffix)); // a directory in the way

        const QStringList good{inputs_[0], inputs_[1], inputs_[2]};
        QStringList arguments{command, good[0], bad, good[1], good[2], "-j", "2"};
        if (command == "convert")
            arguments << date;
        if (command == "info")
            arguments << "--json";
        else
            arguments << "--out-dir" << out_dir;
        const run_result run = run_cli(arguments);
        QVERIFY(run.finished);
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(bad.toUtf8()), run.err.constData());

        if (suffix.isEmpty()) {
            // The documents of the files that were read, in their order.
            const QList<QByteArray> lines = run.out.trimmed().split('\n');
            QCOMPARE(lines.size(), good.size());
            for (int i = 0; i < good.size(); ++i)
                QCOMPARE(QJsonDocument::fromJson(lines[i]).object().value("file").toString(), good[i]);

            // As text, the blocks of the others, from the first line on.
            const run_result text = run_cli({command, bad, good[0], good[1]});
            QCOMPARE(text.status, 1);
            QCOMPARE(text.out, run_cli({command, good[0]}).out + '\n' + run_cli({command, good[1]}).out);
            return;
        }
        for (const QString &input : good) {
            QStringList alone{command, input, "-o", path("alone" + suffix)};
            if (command == "convert")
                alone << date;
            QCOMPARE(run_cli(alone).status, 0);
            const QString name = QFileInfo(input).completeBaseName() + suffix;
            QVERIFY2(file_bytes(QDir(out_dir).filePath(name)) == file_bytes(path("alone" + suffix)),
                     qPrintable(name));
        }
        QVERIFY(!QFileInfo(QDir(out_dir).filePath("bad" + suffix)).isFile());
    }

    // A line that cannot work as a whole is refused before any file is
    // touched.
    void refused_lines_data()
    {
        QTest::addColumn<QStringList>("arguments"); // after the command and two inputs
        QTest::addColumn<QString>("message");

        QTest::newRow("no --out-dir") << QStringList{} << "several files need --out-dir";
        QTest::newRow("-o with several") << QStringList{"-o", "x.wvt"} << "-o names the output of one file";
        QTest::newRow("-o and --out-dir") << QStringList{"-o", "x.wvt", "--out-dir", "OUT"}
                                          << "give -o or --out-dir, not both";
        QTest::newRow("--out-dir missing") << QStringList{"--out-dir", "OUT/none"} << "is not a directory";
        QTest::newRow("-j 0") << QStringList{"--out-dir", "OUT", "-j", "0"} << "bad -j \"0\"";
        QTest::newRow("-j word") << QStringList{"--out-dir", "OUT", "-j", "two"} << "bad -j \"two\"";
        QTest::newRow("-j twice") << QStringList{"--out-dir", "OUT", "-j", "1", "-j", "2"}
                                  << "-j given more than once";
        QTest::newRow("same output twice") << QStringList{"--out-dir", "OUT", "SAME"}
                                           << "would both be written to";
        QTest::newRow("unknown option") << QStringList{"--out-dir", "OUT", "--bogus"} << "Unknown option";
    }

    void refused_lines()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        const QString out_dir = fresh_dir(QStringLiteral("refused-") + QTest::currentDataTag());
        const QString twin_dir = fresh_dir(QStringLiteral("twin"));
        QVERIFY(QFile::copy(inputs_[0], QDir(twin_dir).filePath(QFileInfo(inputs_[0]).fileName()))
                || QFileInfo::exists(QDir(twin_dir).filePath(QFileInfo(inputs_[0]).fileName())));
        arguments.replaceInStrings("OUT", out_dir);
        arguments.replaceInStrings("SAME", QDir(twin_dir).filePath(QFileInfo(inputs_[0]).fileName()));
        const run_result run = run_cli(QStringList{"convert", inputs_[0], inputs_[1]} + date + arguments);
        QVERIFY(run.finished);
        QCOMPARE(run.status, 2);
        QVERIFY2(run.err.contains(message.toUtf8()), run.err.constData());
        QCOMPARE(run.err.count('\n'), 1);
        QCOMPARE(QDir(out_dir).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
        QVERIFY(!QFileInfo::exists(path("x.wvt")));
    }

    // One file with -j or --out-dir is still that file's run.
    void one_file_with_batch_options()
    {
        const QString out_dir = fresh_dir("one");
        const run_result run = run_cli(QStringList{"convert", inputs_[1], "-j", "4", "--out-dir", out_dir} + date);
        QVERIFY(run.finished);
        QCOMPARE(run.status, 0);
        QCOMPARE(run_cli(QStringList{"convert", inputs_[1], "-o", path("one.wvt")} + date).status, 0);
        QCOMPARE(file_bytes(QDir(out_dir).filePath("s1.wvt")), file_bytes(path("one.wvt")));

        const run_result info = run_cli({"info", inputs_[1], "-j", "2"});
        QCOMPARE(info.status, 0);
        QCOMPARE(info.out, run_cli({"info", inputs_[1]}).out);
    }

    // SIGKILL at any moment of a run: every output is whole or absent, and
    // no temporary file stays for a user to see once the next run is over
    // (the killed runs' own count is printed).
    void killed_runs_leave_nothing_behind_data()
    {
        QTest::addColumn<bool>("batch");
        QTest::newRow("single synth -o") << false;
        QTest::newRow("batch convert --out-dir") << true;
    }

    void killed_runs_leave_nothing_behind()
    {
        QFETCH(bool, batch);
        const QString out_dir = fresh_dir(QTest::currentDataTag() + QStringLiteral("-killed"));
        QStringList arguments;
        QStringList outputs;
        if (batch) {
            arguments << "convert";
            for (int i = 0; i < 40; ++i) {
                arguments << inputs_[i % 5];
                const QString copy = path(QStringLiteral("k%1.csv").arg(i));
                QFile::remove(copy);
                QVERIFY(QFile::copy(inputs_[i % 5], copy));
                arguments.last() = copy;
                outputs << QStringLiteral("k%1.wvt").arg(i);
            }
            arguments << "-j" << "2" << "--out-dir" << out_dir;
        } else {
            arguments << "synth" << "--harmonic" << "3:10:0" << "-o" << QDir(out_dir).filePath("wave.wvt");
            outputs << "wave.wvt";
        }
        arguments << date;

        // What a whole run writes, and how long it takes.
        const QString whole_dir = fresh_dir(QTest::currentDataTag() + QStringLiteral("-whole"));
        QStringList whole_arguments = arguments;
        whole_arguments.replaceInStrings(out_dir, whole_dir);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(run_cli(whole_arguments).status, 0);
        const int run_ms = int(std::max<qint64>(clock.elapsed(), 5));

        const QDir out(out_dir);
        QSet<QString> left;
        for (int kill = 0; kill < 40; ++kill) {
            QProcess process;
            process.start(TONARA_CLI, arguments);
            QVERIFY(process.waitForStarted());
            QThread::usleep(ulong(QRandomGenerator::global()->bounded(run_ms * 1000)));
            process.kill();
            process.waitForFinished();
            for (const QString &name : out.entryList(QDir::Files | QDir::Hidden)) {
                if (!outputs.contains(name)) {
                    left.insert(name);
                    continue;
                }
                QVERIFY2(file_bytes(out.filePath(name)) == file_bytes(QDir(whole_dir).filePath(name)),
                         qPrintable(name + " is torn"));
            }
        }
        qInfo("40 kills over a run of %d ms left %d temporary file(s) until the next run", run_ms,
              int(left.size()));
        QCOMPARE(run_cli(arguments).status, 0);
        QStringList expected = outputs;
        expected.sort();
        QCOMPARE(out.entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
    }
};

} // namespace

QTEST_GUILESS_MAIN(tst_cli_batch)
#include "tst_cli_batch.moc"
