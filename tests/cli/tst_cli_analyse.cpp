// analyse gives back the table of a synthesised file, and synth --table
// composes the same file from it.
#include "cli_run.h"

#include <QtTest>

#include <random>
#include <set>

using namespace cli_test;

namespace {

const QString fixed_date = QStringLiteral("2024-05-17 14:03:09");

// Runs tonara-cli with bytes on its standard input.
run_result run_with_input(const QStringList &arguments, const QByteArray &input)
{
    QProcess process;
    process.start(QStringLiteral(TONARA_CLI), arguments);
    run_result result;
    if (!process.waitForStarted(60000))
        return result;
    process.write(input);
    process.closeWriteChannel();
    return wait_for(process);
}

constexpr int slow_analysis_ms = 10 * 60 * 1000;
// The search's own limit, far beyond the test's: a busy machine or the
// sanitizers must not turn a slow search into a refusal.
const QString no_time_limit = QStringLiteral("100000");

// A random table in ascending order with proportions of up to three decimals,
// none below lowest thousandths of a per cent.
QStringList random_table(std::mt19937 &random, int rows, int lowest = 100)
{
    std::uniform_int_distribution<int> order(2, 99), thousandths(lowest, 100000), phase(0, 719);
    std::set<int> orders;
    while (int(orders.size()) < rows)
        orders.insert(order(random));
    QStringList table;
    for (int o : orders)
        table << QString("%1:%2:%3").arg(o).arg(thousandths(random) / 1000.0, 0, 'g', 10).arg(phase(random));
    return table;
}

} // namespace

class tst_cli_analyse : public QObject
{
    Q_OBJECT

private slots:
    void round_trip_data();
    void round_trip();
    void cases_data();
    void cases();
    void table_errors_data();
    void table_errors();
};

void tst_cli_analyse::round_trip_data()
{
    QTest::addColumn<QStringList>("table");

    QTest::newRow("fundamental alone") << QStringList();
    QTest::newRow("smallest and largest proportions, phases past a turn")
        << QStringList{"2:0.1:0", "3:100:359", "50:12.345:400", "99:0.125:720"};
    std::mt19937 random(20240517);
    for (int rows : {1, 3, 8, 15, 25, 60})
        QTest::addRow("random, %d rows", rows) << random_table(random, rows);
    // Full tables leave the fundamental small beside the rest, so that a row a
    // thousandth off moves only a few samples across a cell's edge; the first
    // of these is one where stepping a single row at a time stops short.
    std::mt19937 full_random(4);
    for (int table = 1; table <= 2; ++table)
        QTest::addRow("random, full table %d", table) << random_table(full_random, 98);
    // Proportions of 50 % or more leave the fundamental a hundredth of the sum:
    // a thousandth on a row moves a sample by a few thousandths of a unit.
    // These once came back with 2, 13, 78 and 55 rows a thousandth off.
    const struct
    {
        int seed;
        int lowest; // thousandths of a per cent
    } large[] = {{5, 50000}, {6, 50000}, {11, 50000}, {17, 90000}};
    for (const auto &l : large) {
        std::mt19937 large_random(l.seed);
        QTest::addRow("random, full table of proportions from %d %%, seed %d", l.lowest / 1000, l.seed)
            << random_table(large_random, 98, l.lowest);
    }
}

void tst_cli_analyse::round_trip()
{
    QFETCH(QStringList, table);

    QTemporaryDir dir;
    const QString first = dir.filePath("first.wvt");
    QStringList synth{"synth", "--date", fixed_date, "-o", first};
    for (const QString &row : table)
        synth << "--harmonic" << row;
    QCOMPARE(run_cli(synth).status, 0);

    // The hardest full tables take seconds in a release build and minutes
    // under the sanitizers.
    const run_result analysed = run_cli({"analyse", first, "--max-seconds", no_time_limit},
                                        QProcessEnvironment::systemEnvironment(), QString(), slow_analysis_ms);
    QVERIFY2(analysed.status == 0, analysed.err.constData());
    QCOMPARE(analysed.err, QByteArray());
    const QStringList lines = QString::fromUtf8(analysed.out).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), table.size());
    int previous = 1;
    for (const QString &line : lines) {
        const QStringList parts = line.split(':');
        QCOMPARE(parts.size(), 3);
        QVERIFY2(parts[0].toInt() > previous, qPrintable(line));
        previous = parts[0].toInt();
        QVERIFY2(!parts[1].contains('.') || parts[1].section('.', 1).size() <= 3, qPrintable(line));
        QVERIFY2(parts[2].toInt() >= 0 && parts[2].toInt() < 360, qPrintable(line));
    }

    const QString second = dir.filePath("second.wvt");
    const run_result again = run_with_input({"synth", "--table", "-", "--date", fixed_date, "-o", second},
                                            analysed.out);
    QVERIFY2(again.status == 0, again.err.constData());
    QVERIFY(file_bytes(second) == file_bytes(first));
}

// What analyse does with files that one table of three decimals reproduces,
// and with those none does: its exit status, what it prints and the one line
// on stderr. A table is never printed without saying when it is not exact.
void tst_cli_analyse::cases_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("rows");      // lines printed
    QTest::addColumn<QString>("error"); // the start of the line on stderr after "tonara-cli: analyse: "; %1 the file

    const QString refused = "%1 is not a harmonic sum of one period: no table reproduces it exactly; the "
                            "nearest table found writes ";
    QTest::newRow("exact") << "exact" << QStringList() << 0 << 1 << QString();
    QTest::newRow("exact, --nearest: no warning") << "exact" << QStringList{"--nearest"} << 0 << 1 << QString();
    // A square wave of 100/n per cent typed with four decimals.
    QTest::newRow("more decimals") << "decimals" << QStringList() << 1 << 0 << refused;
    QTest::newRow("more decimals, --nearest") << "decimals" << QStringList{"--nearest"} << 0 << 9
                                              << "warning: %1: the table printed is not exact: it writes ";
    QTest::newRow("one sample one unit off") << "one unit" << QStringList() << 1 << 0 << refused;
    QTest::newRow("one sample five units off") << "five units" << QStringList() << 1 << 0 << refused;
    QTest::newRow("noise") << "noise" << QStringList() << 1 << 0 << refused;
    QTest::newRow("eight samples")
        << "short" << QStringList() << 1 << 0 << "%1 is not a harmonic sum of one period: it holds 8 samples, not 32768";
    QTest::newRow("eight samples, --nearest: nothing to print")
        << "short" << QStringList{"--nearest"} << 1 << 0 << "%1 is not a harmonic sum of one period: it holds 8";
    QTest::newRow("out of time") << "decimals" << QStringList{"--max-seconds", "0.001"} << 1 << 0
                                 << "%1: no exact table found within 0.001 s (--max-seconds): the nearest table";
    QTest::newRow("out of time, --nearest")
        << "decimals" << QStringList{"--max-seconds", "1e-3", "--nearest"} << 0 << 9
        << "warning: %1: the table printed is not exact";
    QTest::newRow("no time at all") << "exact" << QStringList{"--max-seconds", "0"} << 2 << 0
                                    << "--max-seconds takes a number of seconds above 0, not \"0\"";
    // Once "differs from it by 0 units at sample -1".
    QTest::newRow("one level throughout")
        << "constant" << QStringList() << 1 << 0 << "%1 is not a harmonic sum of one period: every sample is 8191";
}

void tst_cli_analyse::cases()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, options);
    QFETCH(int, status);
    QFETCH(int, rows);
    QFETCH(QString, error);

    QTemporaryDir dir;
    QString file = dir.filePath("x.wvt");
    if (kind == "short") {
        file = QFINDTESTDATA("fixtures/header.wvt");
    } else if (kind == "decimals") {
        QStringList synth{"synth", "--date", fixed_date, "-o", file};
        for (int n = 3; n <= 19; n += 2)
            synth << "--harmonic" << QString("%1:%2:0").arg(n).arg(100.0 / n, 0, 'f', 4);
        QCOMPARE(run_cli(synth).status, 0);
    } else {
        QCOMPARE(run_cli({"synth", "--harmonic", "3:30:0", "--date", fixed_date, "-o", file}).status, 0);
        QByteArray bytes = file_bytes(file);
        const int data = bytes.indexOf("[data] =") + 11; // after its CR CR LF
        QList<QByteArray> values = bytes.mid(data).split(',');
        if (kind == "one unit" || kind == "five units") {
            values[1000] = QByteArray::number(values[1000].toInt() + (kind == "one unit" ? 1 : 5));
        } else if (kind == "constant") {
            for (int i = 0; i < 32768; ++i)
                values[i] = "8191";
        } else if (kind == "noise") {
            std::mt19937 random(7);
            for (int i = 0; i < 32768; ++i)
                values[i] = QByteArray::number(int(random() % 16384));
        }
        QVERIFY(write_bytes(file, bytes.left(data) + values.join(',')));
    }

    if (!options.contains("--max-seconds"))
        options << "--max-seconds" << no_time_limit;
    const run_result r = run_cli(QStringList{"analyse", file} << options, QProcessEnvironment::systemEnvironment(),
                                 QString(), slow_analysis_ms);
    QVERIFY(r.finished);
    QCOMPARE(r.status, status);
    QCOMPARE(int(r.out.count('\n')), rows);
    if (kind == "exact")
        QCOMPARE(r.out, status == 0 ? QByteArray("3:30:0\n") : QByteArray());
    if (error.isEmpty()) {
        QCOMPARE(r.err, QByteArray());
    } else {
        const QString prefix = "tonara-cli: analyse: " + (error.contains("%1") ? error.arg(file) : error);
        QVERIFY2(QString::fromUtf8(r.err).startsWith(prefix), r.err.constData());
        QCOMPARE(r.err.count('\n'), 1);
        // A refusal says how far the nearest table lies and how to get it anyway.
        if (status == 1 && error.contains("nearest table"))
            QVERIFY2(r.err.contains(" differently, by up to ") && r.err.endsWith(" (--nearest prints it)\n"),
                     r.err.constData());
    }
}

void tst_cli_analyse::table_errors_data()
{
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<QStringList>("more"); // further arguments
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message"); // after "tonara-cli: "; %1 the table's path

    QTest::newRow("blank lines and comments") << QByteArray("# made by hand\n\n3:10:0\r\n  5:20:90  \n")
                                              << QStringList() << 0 << QString();
    QTest::newRow("wrong proportion") << QByteArray("3:10:0\n5:0.05:0\n") << QStringList() << 2
                                      << "synth: bad harmonic \"5:0.05:0\" on line 2 of %1: Amplitude data error !";
    QTest::newRow("order in the table and on the line")
        << QByteArray("3:10:0\n") << QStringList{"--harmonic", "3:20:0"} << 2
        << "synth: bad harmonic \"3:20:0\": order 3 is given more than once";
    QTest::newRow("missing table") << QByteArray() << QStringList() << 1
                                   << "cannot read %1: No such file or directory";
}

void tst_cli_analyse::table_errors()
{
    QFETCH(QByteArray, table);
    QFETCH(QStringList, more);
    QFETCH(int, status);
    QFETCH(QString, message);

    QTemporaryDir dir;
    const QString path = dir.filePath("table.txt");
    if (!table.isEmpty())
        QVERIFY(write_bytes(path, table));
    const QString output = dir.filePath("out.wvt");
    const run_result r = run_cli(QStringList{"synth", "--table", path, "-o", output} << more);
    QVERIFY(r.finished);
    QCOMPARE(r.status, status);
    if (status == 0) {
        QCOMPARE(r.err, QByteArray());
        // The same file as the rows given on the command line.
        const QString direct = dir.filePath("direct.wvt");
        QCOMPARE(run_cli({"synth", "--harmonic", "3:10:0", "--harmonic", "5:20:90", "-o", direct}).status, 0);
        QCOMPARE(with_date(file_bytes(output), "2000-01-01 00:00:00"),
                 with_date(file_bytes(direct), "2000-01-01 00:00:00"));
    } else {
        QCOMPARE(QString::fromUtf8(r.err),
                 "tonara-cli: " + (message.contains("%1") ? message.arg(path) : message) + "\n");
        QVERIFY(!QFile::exists(output));
    }
}

QTEST_MAIN(tst_cli_analyse)
#include "tst_cli_analyse.moc"
