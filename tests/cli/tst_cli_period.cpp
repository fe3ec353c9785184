// period and fit --periods: one period out of a CSV capture of many, written
// as the window writes CSV samples, or fitted; what does not repeat is
// refused with one line and nothing written.
#include "cli_run.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <random>

using namespace cli_test;

namespace {

constexpr double pi = 3.14159265358979323846;
// Given as --date wherever two output files are compared byte for byte.
const QString fixed_date = QStringLiteral("2024-05-17 14:03:09");

// A scope's export: a time column and the samples, 2 V of the fundamental
// with 30 % of the third harmonic at 40 degrees, 0.5 V DC.
QByteArray capture(int lines, double periods, double start = 0.37)
{
    QByteArray text = "Time,CH1\n";
    for (int i = 0; i < lines; ++i) {
        // Counted in turns of the fundamental. The division is by lines, not lines - 1, so the
        // record ends one step short of start + periods and covers exactly that many periods as
        // sampled.
        const double turns = start + periods * i / lines;
        // 0.6 is 30 % of 2. writes_one_period() repeats this formula and fits_the_period() expects
        // 3:30:40 from it, so a change here has to be made there too.
        const double v = 2 * std::sin(2 * pi * turns) + 0.6 * std::sin(6 * pi * turns + 40 * pi / 180) + 0.5;
        // Six decimals round a sample by at most 0.0000005 V, far below the tolerance the tests
        // allow.
        text += QByteArray::number(i * 1e-6, 'g', 8) + ',' + QByteArray::number(v, 'f', 6) + '\n';
    }
    return text;
}

// Gives a record of 8000 lines that holds no usable period; any kind other than the three named
// below gives the constant one.
QByteArray record_of(const QString &kind)
{
    const int lines = 8000;
    // The fixed seed makes the noise the same on each run, so the verdict on it cannot change by
    // chance.
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0.0, 1.0);
    QByteArray text = "Time,CH1\n";
    for (int i = 0; i < lines; ++i) {
        const double t = double(i) / lines;
        double v = 0.0;
        // The chirp's rate is the derivative of its phase, 5 + 55 t, so it climbs from 5 to 60
        // turns per record and no stretch matches the next. The short kind holds one period and a
        // fifth of another.
        if (kind == QLatin1String("noise"))
            v = noise(random);
        else if (kind == QLatin1String("chirp"))
            v = std::sin(2 * pi * (5 * t + 27.5 * t * t));
        else if (kind == QLatin1String("short"))
            v = std::sin(2 * pi * 1.2 * t);
        else
            v = 1.25;
        text += QByteArray::number(i) + ',' + QByteArray::number(v, 'f', 6) + '\n';
    }
    return text;
}

QList<double> data_values(const QByteArray &wvt)
{
    QList<double> values;
    // 11 is the length of the marker, eight characters and the three of its line end, so the data
    // begins right after it.
    const QByteArray data = wvt.mid(wvt.indexOf("[data] =\r\r\n") + 11);
    for (const QByteArray &field : data.split(',')) {
        // An empty field, such as one after a closing comma, would otherwise be read as 0 and
        // counted as a sample.
        if (!field.isEmpty())
            values << field.toDouble();
    }
    return values;
}

} // namespace

// The records are computed here from known formulas, written as CSV files and given to the
// program, so the expected periods, harmonics and samples come from the formula and not from an
// earlier run. The cases go from clean captures through records that must be refused to noisy
// exports and several files at once.
class tst_cli_period : public QObject
{
    Q_OBJECT

private slots:
    void writes_one_period();
    void refuses_what_does_not_repeat_data();
    void refuses_what_does_not_repeat();
    void fits_the_period();
    void instrument_exports_data();
    void instrument_exports();
    void many_files();
    void wrong_periods_option();
};

void tst_cli_period::writes_one_period()
{
    QTemporaryDir dir;
    const QString csv = dir.filePath("cap.csv"), out = dir.filePath("cap.wvt");
    // 20000 lines over 7.31 periods is about 2735.98 lines a period, so the period does not fall
    // on whole lines and has to be found between them.
    QVERIFY(write_bytes(csv, capture(20000, 7.31)));
    const run_result r = run_cli({"period", csv, "--date", fixed_date, "--frequency", "50", "-o", out});
    QCOMPARE(r.status, 0);
    QVERIFY2(r.err.startsWith("7.3100 periods found"), r.err.constData());
    // The remaining 0.31 of a period is not counted as a whole one.
    QVERIFY(r.err.contains("7 whole periods averaged"));

    const QByteArray wvt = file_bytes(out);
    QVERIFY(wvt.contains("[frequency] = 50;\r\r\n"));
    QVERIFY(wvt.contains("[length] = 32768;\r\r\n"));
    const QList<double> values = data_values(wvt);
    QCOMPARE(values.size(), 32768);
    // The period starts where the record starts, in the record's volts.
    double worst = 0.0, low = 1e9, high = -1e9;
    for (int i = 0; i < values.size(); ++i) {
        // Sample i lies i/32768 of a turn after the record's own start at 0.37, so a period
        // written from a zero crossing instead would fail.
        const double turns = 0.37 + double(i) / values.size();
        const double v = 2 * std::sin(2 * pi * turns) + 0.6 * std::sin(6 * pi * turns + 40 * pi / 180) + 0.5;
        worst = std::max(worst, std::abs(values[i] - v));
        low = std::min(low, values[i]);
        high = std::max(high, values[i]);
    }
    QVERIFY2(worst < 2e-4, qPrintable(QString::number(worst)));
    // The range is cut to five decimals and widened by one step, so it encloses the samples: a low
    // of -1.834567 becomes -1.83456 and then -1.83457, a high of 2.123456 becomes 2.12345 and then
    // 2.12346.
    const QByteArray range = "[datarange] = " + QByteArray::number(std::trunc(low * 1e5) / 1e5 - 1e-5, 'g', 6) + ','
                             + QByteArray::number(std::trunc(high * 1e5) / 1e5 + 1e-5, 'g', 6) + ";\r\r\n";
    QVERIFY2(wvt.contains(range), range.constData());

    // What info reads back is the file the window would read.
    const run_result info = run_cli({"info", out, "--json"});
    QCOMPARE(info.status, 0);
    QCOMPARE(QJsonDocument::fromJson(info.out).object().value("samples").toInt(), 32768);

    // Same input, date and frequency as the first run; --json may change what is reported but not
    // a byte of the file, as the last comparison checks.
    const run_result json = run_cli({"period", csv, "--json", "-o", dir.filePath("again.wvt"), "--date", fixed_date,
                                     "--frequency", "50"});
    QCOMPARE(json.status, 0);
    const QJsonObject figures = QJsonDocument::fromJson(json.out).object();
    QVERIFY(std::abs(figures.value("periods").toDouble() - 7.31) < 1e-5);
    QCOMPARE(figures.value("whole_periods").toInt(), 7);
    QVERIFY(figures.value("confidence").toDouble() > 0.999);
    QVERIFY(figures.value("spread_percent").toDouble() < 0.05);
    QCOMPARE(file_bytes(dir.filePath("again.wvt")), wvt);
}

void tst_cli_period::refuses_what_does_not_repeat_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("reason");
    QTest::newRow("noise") << "noise" << QByteArray("nothing in the record repeats");
    QTest::newRow("chirp") << "chirp" << QByteArray("nothing in the record repeats");
    // One period and 0.2 of the next is too little to count as repeating, though the curve itself
    // is a clean sine.
    QTest::newRow("1.2 periods") << "short" << QByteArray("nothing in the record repeats");
    QTest::newRow("constant") << "constant" << QByteArray("the record is constant");
}

void tst_cli_period::refuses_what_does_not_repeat()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, reason);
    QTemporaryDir dir;
    const QString csv = dir.filePath(kind + ".csv"), out = dir.filePath("out.wvt");
    QVERIFY(write_bytes(csv, record_of(kind)));
    QVERIFY(write_bytes(out, "kept"));
    // Both commands must refuse with the same reason. The older content of out is at stake for
    // period, which is given it as its output.
    for (const QStringList &arguments : {QStringList{"period", csv, "-o", out}, QStringList{"fit", csv, "--periods", "auto"}}) {
        const run_result r = run_cli(arguments);
        QCOMPARE(r.status, 1);
        QCOMPARE(r.out, QByteArray());
        QCOMPARE(r.err.count('\n'), 1);
        QVERIFY2(r.err.contains(reason), r.err.constData());
        QCOMPARE(file_bytes(out), QByteArray("kept"));
    }
}

void tst_cli_period::fits_the_period()
{
    QTemporaryDir dir;
    const QString csv = dir.filePath("cap.csv");
    // Again no whole number of lines to a period: 12345 / 10.4 is about 1187.02.
    QVERIFY(write_bytes(csv, capture(12345, 10.4)));
    const run_result r = run_cli({"fit", csv, "--periods", "auto"});
    QCOMPARE(r.status, 0);
    // The phase comes out as 40 although the record starts 0.37 of a turn in, so it is counted
    // from the fundamental's own zero and not from the first line. The DC part does not appear.
    QCOMPARE(r.out, QByteArray("3:30:40\n"));
    QVERIFY(r.err.startsWith("10.4000 periods found"));
    // The table goes to the error stream, which leaves standard output with nothing but the
    // harmonic in the form synth takes.
    QVERIFY(r.err.contains("table:"));

    // Stated roughly, the count still finds the same period.
    const run_result stated = run_cli({"fit", csv, "--periods", "10", "--json"});
    QCOMPARE(stated.status, 0);
    const QJsonObject all = QJsonDocument::fromJson(stated.out).object();
    QVERIFY(std::abs(all.value("period").toObject().value("periods").toDouble() - 10.4) < 1e-5);
    QCOMPARE(all.value("table").toArray().size(), 1);

    // Without --periods the record is one period, as before.
    const run_result whole = run_cli({"fit", csv});
    QVERIFY(!whole.err.contains("periods found"));
}

// Exports as instruments write them: a scope's sequence, two channels and
// settings beside the data, values in steps of its resolution; a logger's
// semicolons and a unit in the heading. Noisy, not a whole number of periods.
void tst_cli_period::instrument_exports_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<double>("periods");
    QTest::addColumn<double>("third");  // the 3rd harmonic, % of the fundamental
    QTest::addColumn<double>("fifth");

    // One generator serves both rows in turn, so a change to the scope's loop also changes the
    // logger's noise.
    std::mt19937 random(11);
    std::normal_distribution<double> noise(0.0, 1.0);
    QByteArray scope = "X,CH1,CH2,Start,Increment,\nSequence,Volt,Volt,-3e-07,5e-10\n";
    for (int i = 0; i < 12000; ++i) {
        const double t = 3.62 * i / 12000;
        // t counts periods, so 6 pi t is the third harmonic and 10 pi t the fifth. The noise has a
        // deviation of 3 against an amplitude of 325, a little under 1 %.
        double v = 325 * (std::sin(2 * pi * t) + 0.08 * std::sin(6 * pi * t + 0.3) + 0.05 * std::sin(10 * pi * t + 1.1))
            + 3 * noise(random);
        v = std::round(v / 0.4) * 0.4;
        // Two decimals in exponent form leave three digits, 325.2 being written 3.25e+02, which is
        // coarser than the 0.4 steps for values of 100 and more. The second channel is constant,
        // so the fit succeeds only on the first.
        scope += QByteArray::number(i) + ',' + QByteArray::number(v, 'e', 2) + ",9.6e-01,\n";
    }
    QTest::newRow("scope, 3.62 periods") << scope << 3.62 << 8.0 << 5.0;

    QByteArray logger = "Time;Current [A]\n";
    for (int i = 0; i < 30000; ++i) {
        const double t = 41.3 * i / 30000;
        // 0.168 / 2.1 is 8 % and 0.042 / 2.1 is 2 %, the shares expected in the row below.
        const double v = 2.1 * std::sin(2 * pi * t) + 0.168 * std::sin(6 * pi * t + 0.5)
            + 0.042 * std::sin(10 * pi * t) + 0.3 + 0.05 * noise(random);
        logger += QByteArray::number(i * 2e-6, 'f', 6) + ';' + QByteArray::number(v, 'f', 4) + '\n';
    }
    QTest::newRow("logger, 41.3 periods") << logger << 41.3 << 8.0 << 2.0;
}

void tst_cli_period::instrument_exports()
{
    QFETCH(QByteArray, file);
    QFETCH(double, periods);
    QFETCH(double, third);
    QFETCH(double, fifth);
    QTemporaryDir dir;
    const QString csv = dir.filePath("export.csv");
    QVERIFY(write_bytes(csv, file));
    const run_result r = run_cli({"fit", csv, "--periods", "auto", "--json"});
    QCOMPARE(r.status, 0);
    const QJsonObject all = QJsonDocument::fromJson(r.out).object();
    const QJsonObject period = all.value("period").toObject();
    // Wider than the 0.00001 asked of clean captures, since noise and rounding shift the estimate.
    QVERIFY(std::abs(period.value("periods").toDouble() - periods) < 2e-3);
    QVERIFY(period.value("confidence").toDouble() > 0.99);
    QVERIFY(period.value("spread_percent").toDouble() < 2);
    QMap<int, double> shares;
    for (const QJsonValue row : all.value("table").toArray())
        shares[row.toObject().value("order").toInt()] = row.toObject().value("proportion").toDouble();
    // An order missing from the table reads as 0 from the map, so a harmonic that was not found
    // fails here as well.
    QVERIFY2(std::abs(shares.value(3) - third) < 0.1, qPrintable(QString::number(shares.value(3))));
    QVERIFY2(std::abs(shares.value(5) - fifth) < 0.1, qPrintable(QString::number(shares.value(5))));
    // Noise may bring other orders into the table, but each has to stay below 0.2 %.
    for (auto it = shares.cbegin(); it != shares.cend(); ++it)
        QVERIFY2(it.key() == 3 || it.key() == 5 || it.value() < 0.2, qPrintable(QString::number(it.key())));
}

void tst_cli_period::many_files()
{
    QTemporaryDir dir;
    QVERIFY(write_bytes(dir.filePath("a.csv"), capture(9000, 3.5)));
    QVERIFY(write_bytes(dir.filePath("b.csv"), capture(15000, 20.25)));
    QVERIFY(write_bytes(dir.filePath("n.csv"), record_of("noise")));
    QVERIFY(QDir(dir.path()).mkdir("out"));
    const QString out = dir.filePath("out");
    // The file that is refused stands between the two good ones, so the run must go on after a
    // failure. The status is then 1 even though two files were written.
    const run_result r = run_cli({"period", dir.filePath("a.csv"), dir.filePath("n.csv"), dir.filePath("b.csv"),
                                  "--date", fixed_date, "--out-dir", out, "-j", "2"});
    QCOMPARE(r.status, 1);
    QVERIFY(r.err.contains("n.csv"));
    QVERIFY(QFile::exists(dir.filePath("out/a.wvt")));
    QVERIFY(QFile::exists(dir.filePath("out/b.wvt")));
    QVERIFY(!QFile::exists(dir.filePath("out/n.wvt")));
    // Each file as it would be alone.
    const run_result alone = run_cli({"period", dir.filePath("b.csv"), "--date", fixed_date, "-o", dir.filePath("b.wvt")});
    QCOMPARE(alone.status, 0);
    // Running beside other files on two jobs must not change a byte of the result.
    QCOMPARE(file_bytes(dir.filePath("out/b.wvt")), file_bytes(dir.filePath("b.wvt")));

    const run_result fits = run_cli({"fit", dir.filePath("a.csv"), dir.filePath("b.csv"), "--periods", "auto", "--json"});
    QCOMPARE(fits.status, 0);
    // With several files each line is a JSON object of its own; trimming drops the last line end,
    // which would otherwise split off an empty third entry.
    const QList<QByteArray> lines = fits.out.trimmed().split('\n');
    QCOMPARE(lines.size(), 2);
    for (const QByteArray &line : lines)
        QCOMPARE(QJsonDocument::fromJson(line).object().value("table").toArray().size(), 1);

    // One -o cannot hold the tables of several files.
    const run_result one_output = run_cli({"fit", dir.filePath("a.csv"), dir.filePath("b.csv"), "--periods", "auto",
                                           "-o", dir.filePath("x.wvt")});
    QCOMPARE(one_output.status, 2);
    QCOMPARE(one_output.err, QByteArray("tonara-cli: fit: -o names the output of one file\n"));
    QVERIFY(!QFile::exists(dir.filePath("x.wvt")));
}

void tst_cli_period::wrong_periods_option()
{
    QTemporaryDir dir;
    const QString csv = dir.filePath("cap.csv");
    // The capture holds five clean periods, so a refusal can only come from the option: a single
    // period, a text that is no number, a negative count.
    QVERIFY(write_bytes(csv, capture(4000, 5)));
    for (const char *bad : {"1", "x", "-3"}) {
        const run_result r = run_cli({"period", csv, "--periods", bad, "-o", dir.filePath("o.wvt")});
        QCOMPARE(r.status, 2);
        QCOMPARE(r.err.count('\n'), 1);
        QVERIFY(!QFile::exists(dir.filePath("o.wvt")));
    }
}

// No window is used here, so a core application without a display is enough.
QTEST_GUILESS_MAIN(tst_cli_period)
#include "tst_cli_period.moc"
