// shape, formula and fit: the table printed feeds synth --table, -o writes
// the same file, --json carries the figures, and refusals are one line.
#include "cli_run.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace cli_test;

namespace {

// Given to each run that writes a file here, so that byte comparisons do not depend on when the
// two files were made.
const QString fixed_date = QStringLiteral("2024-05-17 14:03:09");

// Runs the command with the given bytes on its standard input, as a shell pipe would. If the
// process does not start within a minute, the caller gets a default run_result.
run_result run_with_input(const QStringList &arguments, const QByteArray &input)
{
    QProcess process;
    process.start(QStringLiteral(TONARA_CLI), arguments);
    if (!process.waitForStarted(60000))
        return run_result();
    process.write(input);
    // Ends the input once the bytes are written; a child reading to the end of its input would
    // otherwise wait for more.
    process.closeWriteChannel();
    return wait_for(process);
}

} // namespace

// Chains the commands the way a user would and checks that the results agree. A table printed by
// shape or formula is piped into synth, and a file made by synth is handed to fit. Since tables
// travel on stdout, the figures and remarks meant for people are expected on stderr.
class tst_cli_shapes : public QObject
{
    Q_OBJECT

private slots:
    void table_feeds_synth_data();
    void table_feeds_synth();
    void json_figures();
    void fit_of_files();
    void refused_period();
};

void tst_cli_shapes::table_feeds_synth_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("square") << QStringList{"shape", "square"};
    QTest::newRow("pulse, smoothed") << QStringList{"shape", "pulse", "--duty", "10", "--orders", "40", "--sigma"};
    QTest::newRow("falling sawtooth") << QStringList{"shape", "sawtooth", "--falling"};
    QTest::newRow("formula") << QStringList{"formula", "t < 0.5 ? 1 : -1"};
}

void tst_cli_shapes::table_feeds_synth()
{
    // shape | synth --table - writes what shape -o writes.
    QFETCH(QStringList, arguments);
    QTemporaryDir dir;
    const run_result table = run_cli(arguments);
    QCOMPARE(table.status, 0);
    QVERIFY(table.err.contains("table:        RMS"));
    const QString piped = dir.filePath("piped.wvt"), direct = dir.filePath("direct.wvt");
    // The "-" after --table makes synth read the table from standard input, which here is exactly
    // what the first run printed.
    const run_result synth =
        run_with_input({"synth", "--table", "-", "--date", fixed_date, "-o", piped}, table.out);
    QCOMPARE(synth.status, 0);
    const run_result written = run_cli(arguments + QStringList{"--date", fixed_date, "-o", direct});
    QCOMPARE(written.status, 0);
    QCOMPARE(written.out, QByteArray()); // the table goes into the file
    QCOMPARE(file_bytes(direct), file_bytes(piped));
}

void tst_cli_shapes::json_figures()
{
    const run_result r = run_cli({"shape", "triangle", "--json"});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.err, QByteArray());
    // Output that is not valid JSON yields an empty object, so the first key looked up below then
    // fails by name.
    const QJsonObject all = QJsonDocument::fromJson(r.out).object();
    for (const char *key : {"table_rms", "table_largest", "band_rms", "band_largest", "rotation_degrees",
                            "rotation_samples"})
        QVERIFY2(all.value(key).isDouble(), key);
    QCOMPARE(all.value("rotation_degrees").toDouble(), 270.0);
    const QJsonObject third = all.value("table").toArray().at(0).toObject();
    QCOMPARE(third.value("order").toInt(), 3);
    // A triangle has only odd harmonics, falling with the square of the order, so the first entry
    // after the fundamental is order 3 at 100 / 9 = 11.111 percent. The figure is expected rounded
    // to three decimals, since QCOMPARE would not accept 11.1111.
    QCOMPARE(third.value("proportion").toDouble(), 11.111);
    QCOMPARE(third.value("phase").toInt(), 180);
}

void tst_cli_shapes::fit_of_files()
{
    // A synthesised file gives a table that writes it again; a CSV period of
    // four samples (a triangle once joined by lines) gives the triangle's table.
    QTemporaryDir dir;
    const QString made = dir.filePath("made.wvt");
    QCOMPARE(run_cli({"synth", "--harmonic", "3:30:40", "--harmonic", "8:2.5:300", "--date", fixed_date, "-o", made})
                 .status,
             0);
    const run_result fitted = run_cli({"fit", made});
    QCOMPARE(fitted.status, 0);
    // Each line has the ORDER:PROPORTION:PHASE form that --harmonic takes, so the values given to
    // synth must come back unchanged.
    QCOMPARE(fitted.out, QByteArray("3:30:40\n8:2.5:300\n"));
    QVERIFY(fitted.err.contains("a synthesised period"));

    const QString csv = dir.filePath("four.csv");
    QVERIFY(write_bytes(csv, "0\n1\n0\n-1\n"));
    const run_result four = run_cli({"fit", csv});
    QCOMPARE(four.status, 0);
    QCOMPARE(four.out, run_cli({"shape", "triangle"}).out);
}

// abs(sin(2*pi*t)) repeats twice within the period, so it holds a constant part and even harmonics
// but no fundamental to express proportions against. The formula itself parses, hence status 1 and
// not the 2 used for wrong arguments.
void tst_cli_shapes::refused_period()
{
    const run_result r = run_cli({"formula", "abs(sin(2*pi*t))"});
    QCOMPARE(r.status, 1);
    QCOMPARE(r.out, QByteArray());
    QVERIFY(r.err.startsWith("tonara-cli: formula: the fundamental is zero or too small"));
    // Exactly one line break means the refusal is a single line with nothing after it.
    QCOMPARE(r.err.count('\n'), 1);
}

QTEST_GUILESS_MAIN(tst_cli_shapes)
#include "tst_cli_shapes.moc"
