// info shows what the window shows of a file, and the figures it does not.
#include "cli_run.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <cmath>

using namespace cli_test;

namespace {

// Each kind of failure gives an empty object: a run that did not finish, a status other than 0, or
// output that is not one JSON document. The caller therefore checks isEmpty() first. err is filled
// before the early return, so it can explain such a failure.
QJsonObject info_json(const QStringList &arguments, QByteArray *err = nullptr)
{
    const run_result r = run_cli(QStringList{"info", "--json"} << arguments);
    if (err)
        *err = r.err;
    if (!r.finished || r.status != 0)
        return {};
    QJsonParseError problem;
    const QJsonDocument document = QJsonDocument::fromJson(r.out, &problem);
    return problem.error == QJsonParseError::NoError ? document.object() : QJsonObject();
}

// NaN stands for two cases, a harmonic listed with a null level and an order that is not listed.
// The callers test it with std::isnan, because NaN compares unequal even to itself. The order is
// looked up by its field, not by its place in the array.
double level_of(const QJsonObject &info, int order)
{
    const QJsonArray harmonics = info["harmonics"].toArray();
    for (const QJsonValue &h : harmonics)
        if (h["order"].toInt() == order)
            return h["level_db"].isNull() ? std::nan("") : h["level_db"].toDouble();
    return std::nan("");
}

} // namespace

class tst_cli_info : public QObject
{
    Q_OBJECT

private slots:
    void fields_as_the_window_shows_them_data();
    void fields_as_the_window_shows_them();
    void levels_of_a_synthesised_file_data();
    void levels_of_a_synthesised_file();
    void figures_of_a_csv_file();
    void harmonics_option_data();
    void harmonics_option();
    void flat_file_has_no_levels();
    void text_report();
    void periods_warning_data();
    void periods_warning();
    void csv_layout_reported_data();
    void csv_layout_reported();
};

void tst_cli_info::fields_as_the_window_shows_them_data()
{
    QTest::addColumn<QString>("file");

    QTest::newRow("header values beyond the limits") << QFINDTESTDATA("fixtures/header.wvt");
    QTest::newRow("CSV file") << QFINDTESTDATA("fixtures/scope.csv");
    QTest::newRow("CSV file shorter than its count") << QFINDTESTDATA("fixtures/short.csv");
}

// The file is read twice, by the window's own reader inside this process and by the program, and
// the two results are compared. The texts of the fields and the numbers behind them are checked
// separately, since a text can agree through rounding where the number does not.
void tst_cli_info::fields_as_the_window_shows_them()
{
    QFETCH(QString, file);

    window w;
    const bool wvt = file.endsWith(".wvt");
    // The ending of the name picks the reader, and its result must be true, or the window's values
    // below would not be those of this file.
    QVERIFY(wvt ? w->read_wvt_file(file) : w->read_csv_file(file));

    QByteArray err;
    const QJsonObject info = info_json({file}, &err);
    QVERIFY2(!info.isEmpty(), err.constData());
    QCOMPARE(info["file"].toString(), file);
    QCOMPARE(info["reader"].toString(), QString(wvt ? "wvt" : "csv"));
    const QJsonObject fields = info["fields"].toObject();
    QCOMPARE(fields["frequency"].toString(), w->ui->line_freq->text());
    QCOMPARE(fields["amplitude"].toString(), w->ui->line_amp->text());
    QCOMPARE(fields["offset"].toString(), w->ui->line_offset->text());
    const QJsonObject settings = info["settings"].toObject();
    QCOMPARE(settings["frequency_hz"].toDouble(), w->frequency);
    QCOMPARE(settings["amplitude_v"].toDouble(), w->amplitude);
    QCOMPARE(settings["offset_v"].toDouble(), w->dc_offset);
    QCOMPARE(info["samples"].toInt(), w->file_length);
    // The data range is reported for CSV files; for a .wvt file the key has to be missing
    // altogether, not just null.
    if (wvt) {
        QVERIFY(!info.contains("data_range"));
    } else {
        const QJsonObject range = info["data_range"].toObject();
        QCOMPARE(range["minimum"].toDouble(), w->datarange_min);
        QCOMPARE(range["maximum"].toDouble(), w->datarange_max);
    }
}

void tst_cli_info::levels_of_a_synthesised_file_data()
{
    QTest::addColumn<QStringList>("harmonics");
    QTest::addColumn<QList<double>>("levels"); // dB of harmonics 1..5
    QTest::addColumn<double>("thd");           // per cent

    // The value is a marker, not an expected level. The test takes levels of -90 or less to mean
    // that level_db is null and below_noise is true.
    const double absent = -90; // a harmonic that the synthesis did not add: below the noise floor
    QTest::newRow("fundamental alone") << QStringList() << QList<double>{0, absent, absent, absent, absent} << 0.0;
    // A harmonic is given as order, per cent of the fundamental and phase. 50 per cent is 20
    // log10(0.5), about -6.02 dB, and as the one harmonic added it makes the distortion 50 per
    // cent too.
    QTest::newRow("third at half the fundamental")
        << QStringList{"3:50:0"} << QList<double>{0, absent, 20 * std::log10(0.5), absent, absent}
        << 50.0;
    // The harmonics add up as the root of their squares: 0.3 and 0.4 give sqrt(0.09 + 0.16) = 0.5,
    // hence 50 per cent and not 70.
    QTest::newRow("two harmonics, phases do not matter")
        << QStringList{"2:30:90", "5:40:270"}
        << QList<double>{0, 20 * std::log10(0.3), absent, absent, 20 * std::log10(0.4)} << 50.0;
}

void tst_cli_info::levels_of_a_synthesised_file()
{
    QFETCH(QStringList, harmonics);
    QFETCH(QList<double>, levels);
    QFETCH(double, thd);

    QTemporaryDir dir;
    const QString file = dir.filePath("made.wvt");
    QStringList synth{"synth", "-o", file};
    for (const QString &h : harmonics)
        synth << "--harmonic" << h;
    QCOMPARE(run_cli(synth).status, 0);

    QByteArray err;
    const QJsonObject info = info_json({file, "--harmonics", "5"}, &err);
    QVERIFY2(!info.isEmpty(), err.constData());
    // Without further options the synthesised wave has 32768 samples and fills the range from 0 to
    // 16383. Levels are relative to the fundamental, so this scaling does not change them.
    QCOMPARE(info["samples"].toInt(), 32768);
    QCOMPARE(info["minimum"].toDouble(), 0.0);
    QCOMPARE(info["maximum"].toDouble(), 16383.0);
    QCOMPARE(info["harmonics"].toArray().size(), 5);
    for (int k = 1; k <= 5; ++k) {
        const double level = level_of(info, k);
        // Entry k - 1 of the list belongs to harmonic k. A harmonic that was not added must still
        // be listed, so its below_noise flag is read from the same place in the array.
        if (levels[k - 1] <= -90)
            QVERIFY2(std::isnan(level) && info["harmonics"].toArray()[k - 1].toObject()["below_noise"].toBool(),
                     qPrintable(QString("harmonic %1: %2 dB").arg(k).arg(level)));
        else
            QVERIFY2(std::abs(level - levels[k - 1]) < 0.01,
                     qPrintable(QString("harmonic %1: %2 dB").arg(k).arg(level)));
    }
    if (thd == 0) {
        // Only the truncation's distortion, every harmonic of it below the
        // noise floor: counted all the same, and all of it said to be noise.
        QVERIFY(info["thd_percent"].toDouble() < 0.1);
        QCOMPARE(info["thd_below_noise_percent"].toDouble(), info["thd_percent"].toDouble());
        QVERIFY(info["thd_below_noise"].toBool());
    } else {
        QVERIFY2(std::abs(info["thd_percent"].toDouble() - thd) < 0.01,
                 qPrintable(QString::number(info["thd_percent"].toDouble())));
        QVERIFY(!info["thd_below_noise"].toBool());
    }
    // The distortion takes in orders up to 99 although five harmonics were asked for: the option
    // limits the list, not the sum.
    QCOMPARE(info["thd_highest_order"].toInt(), 99);
}

void tst_cli_info::figures_of_a_csv_file()
{
    // sin x + 0.25 sin 2x at eight points
    QByteArray err;
    const QJsonObject info = info_json({QFINDTESTDATA("fixtures/sine8.csv")}, &err);
    QVERIFY2(!info.isEmpty(), err.constData());
    QCOMPARE(info["samples"].toInt(), 8);
    // The extremes lie at 90 and 270 degrees, where the second harmonic is zero. At 45 degrees the
    // sum is 0.707 + 0.25 = 0.957, still below 1.
    QCOMPARE(info["minimum"].toDouble(), -1.0);
    QCOMPARE(info["maximum"].toDouble(), 1.0);
    QVERIFY(std::abs(info["mean"].toDouble()) < 1e-12);
    // A sine of amplitude a adds a * a / 2 to the mean square, so the two give 0.5 + 0.03125 =
    // 0.53125 and an rms of about 0.7289. With a peak of 1 the crest factor is then about 1.372.
    const double rms = std::sqrt(0.5 + 0.25 * 0.25 / 2);
    QVERIFY(std::abs(info["rms"].toDouble() - rms) < 1e-8);
    QVERIFY(std::abs(info["rms_total"].toDouble() - rms) < 1e-8); // no DC part
    QVERIFY(std::abs(info["crest_factor"].toDouble() - 1 / rms) < 1e-8);

    // Eight samples hold harmonics 1..4; harmonics 3 and 4 are absent.
    const QJsonArray harmonics = info["harmonics"].toArray();
    QCOMPARE(harmonics.size(), 4);
    QVERIFY(std::abs(level_of(info, 2) - 20 * std::log10(0.25)) < 1e-6);
    QVERIFY(std::isnan(level_of(info, 3)));
    QVERIFY(std::isnan(level_of(info, 4)));
    // With one harmonic present, the distortion equals its level: 0.25 of the fundamental is 25
    // per cent, or about -12.04 dB.
    QVERIFY(std::abs(info["thd_percent"].toDouble() - 25) < 1e-5);
    QVERIFY(std::abs(info["thd_db"].toDouble() - 20 * std::log10(0.25)) < 1e-6);
}

void tst_cli_info::harmonics_option_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("wanted"); // empty: the default
    QTest::addColumn<int>("reported");

    const QString scope = QFINDTESTDATA("fixtures/scope.csv"); // 16 samples
    const QString header = QFINDTESTDATA("fixtures/header.wvt"); // 8 samples
    QTest::newRow("default") << scope << "" << 8;
    QTest::newRow("fewer") << scope << "3" << 3;
    // The number reported is the smaller of the number wanted and half the samples: 100 wanted of
    // 8 samples gives 4, while 3 wanted of 16 gives 3.
    QTest::newRow("no more than half the samples") << header << "100" << 4;
}

void tst_cli_info::harmonics_option()
{
    QFETCH(QString, file);
    QFETCH(QString, wanted);
    QFETCH(int, reported);

    QStringList arguments{file};
    if (!wanted.isEmpty())
        arguments << "--harmonics" << wanted;
    QByteArray err;
    const QJsonObject info = info_json(arguments, &err);
    QVERIFY2(!info.isEmpty(), err.constData());
    const QJsonArray harmonics = info["harmonics"].toArray();
    QCOMPARE(harmonics.size(), reported);
    // The list starts at the fundamental and leaves out no order, so entry k holds harmonic k + 1.
    for (int k = 0; k < reported; ++k)
        QCOMPARE(harmonics[k]["order"].toInt(), k + 1);
}

void tst_cli_info::flat_file_has_no_levels()
{
    // No fundamental to compare with and no deviation from the mean.
    QTemporaryDir dir;
    const QString file = dir.filePath("flat.csv");
    // Field 6 of the second line gives the count, 4 samples of value 3. Half of that is why two
    // harmonics are listed below.
    QVERIFY(write_bytes(file, "heading\n3,,,,,4\n3\n3\n3\n"));

    QByteArray err;
    const QJsonObject info = info_json({file}, &err);
    QVERIFY2(!info.isEmpty(), err.constData());
    // The samples are all 3, yet this rms is 0, because the JSON field "rms" measures the
    // deviation from the mean. The crest factor would divide by it and is therefore null.
    QCOMPARE(info["rms"].toDouble(), 0.0);
    QVERIFY(info["crest_factor"].isNull());
    QCOMPARE(info["harmonics"].toArray().size(), 2);
    for (const QJsonValue &h : info["harmonics"].toArray())
        QVERIFY(h["level_db"].isNull());
    QVERIFY(info["thd_percent"].isNull());

    const run_result text = run_cli({"info", file});
    QCOMPARE(text.status, 0);
    QVERIFY2(text.out.contains("crest factor: n/a\n"), text.out.constData());
    // The leading newline and the unbroken run of lines fix the order as well: both harmonics and
    // then the distortion, with nothing between them.
    QVERIFY2(text.out.contains("\nharmonic 1: n/a\nharmonic 2: n/a\nthd: n/a\n"), text.out.constData());
}

// The report is compared as a whole, so a change to a label, the order or the rounding shows up
// here. The distortion can be traced from the levels: 8.25 dB and 0.41 dB are about 2.585 and
// 1.048 times the fundamental, and the root of their squares is about 2.79, or 279 per cent.
// Harmonic 4 is too small to matter.
void tst_cli_info::text_report()
{
    const QString file = QFINDTESTDATA("fixtures/header.wvt");
    const run_result r = run_cli({"info", file, "--harmonics", "4"});
    QVERIFY(r.finished);
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(r.status, 0);
    // In this text "rms" includes the mean and "ac rms" does not, whereas the JSON form calls them
    // "rms_total" and "rms". The figures hang together: the root of 6310.38 squared plus 5520.94
    // squared is 8384.6. The crest factor is the largest distance from the mean over the ac rms,
    // (16383 - 6310.38) / 5520.94 = 1.82444.
    QCOMPARE(QString::fromUtf8(r.out), QString("file: " + file + "\n"
                                               "reader: wvt\n"
                                               "frequency: 1.5 KHz\n"
                                               "amplitude: 1 mV\n"
                                               "offset: -5 V\n"
                                               "samples: 8\n"
                                               "minimum: 0\n"
                                               "maximum: 16383\n"
                                               "mean: 6310.38\n"
                                               "rms: 8384.6\n"
                                               "ac rms: 5520.94\n"
                                               "crest factor: 1.82444\n"
                                               "periods: 1\n"
                                               "periods estimate: 1\n"
                                               "noise floor: -62.22 dB (20 dB above the quantisation noise of steps of 1)\n"
                                               "harmonic 1: 0.00 dB\n"
                                               "harmonic 2: 8.25 dB\n"
                                               "harmonic 3: 0.41 dB\n"
                                               // the bin at n/2, halved
                                               "harmonic 4: -32.80 dB\n"
                                               "thd: 278.889 % (8.91 dB) over harmonics 2..4\n"
                                               "thd below noise: 0 %\n"));
}

void tst_cli_info::periods_warning_data()
{
    QTest::addColumn<double>("held"); // periods of a sine in the file
    QTest::addColumn<QString>("stated");
    QTest::addColumn<bool>("warns");

    // An empty "stated" leaves out --periods, and the program then takes the record as one period.
    // The warning is due when the record itself seems to hold another number.
    QTest::newRow("2.5 periods taken as one") << 2.5 << "" << true;
    QTest::newRow("three periods taken as one") << 3.0 << "" << true;
    QTest::newRow("three periods stated") << 3.0 << "3" << false;
    QTest::newRow("one period") << 1.0 << "" << false;
}

void tst_cli_info::periods_warning()
{
    QFETCH(double, held);
    QFETCH(QString, stated);
    QFETCH(bool, warns);

    QTemporaryDir dir;
    const QString file = dir.filePath("wave.csv");
    QByteArray text = "Volt\n";
    for (int i = 0; i < 200; ++i) {
        // The phase runs through "held" whole turns over the 200 samples, so 2.5 ends the record
        // in the middle of a period. The first sample's line also carries the count, five commas
        // on from field 1 and so in field 6.
        text += QByteArray::number(std::sin(6.283185307179586 * held * i / 200), 'f', 5);
        text += i == 0 ? ",,,,,200\n" : "\n";
    }
    QVERIFY(write_bytes(file, text));
    QStringList arguments{"info", file};
    if (!stated.isEmpty())
        arguments << "--periods" << stated;

    const run_result plain = run_cli(arguments);
    QCOMPARE(plain.status, 0);
    QCOMPARE(plain.err.contains("warning: the record holds about"), warns);
    // Without a warning stderr must be empty, so another message cannot slip by unnoticed.
    QCOMPARE(plain.err.isEmpty(), !warns);
    // The report gives the number of periods that was used, not the estimate: with 2.5 periods
    // held and none stated it still says 1.
    QVERIFY(plain.out.contains("periods: " + (stated.isEmpty() ? QByteArray("1") : stated.toLatin1()) + "\n"));

    QByteArray err;
    // The first argument is dropped because info_json puts "info" in front itself.
    const QJsonObject info = info_json(arguments.mid(1), &err);
    QVERIFY2(!info.isEmpty(), err.constData());
    QCOMPARE(err, QByteArray()); // the JSON form carries the warning itself
    QCOMPARE(!info["periods_warning"].isNull(), warns);
    // The estimate may be off by one per cent of the true number, which is 0.025 for 2.5 periods.
    QVERIFY2(std::abs(info["periods_estimate"].toDouble() - held) < 0.01 * held,
             qPrintable(QString::number(info["periods_estimate"].toDouble())));
    // The warning has to name the number of periods in its shortest form: QString::number gives
    // "2.5" and "3", not "3.0".
    if (warns)
        QVERIFY(info["periods_warning"].toString().contains(QString::number(held)));
    else
        QVERIFY(std::abs(level_of(info, 1)) < 1e-9); // the stated fundamental is bin `stated`
}

void tst_cli_info::csv_layout_reported_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("layout");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("samples");
    QTest::addColumn<double>("maximum");

    const QString written = QFINDTESTDATA("fixtures/scope.csv");
    const QString channels = QFINDTESTDATA("fixtures/two_channels.csv");
    QTest::newRow("count in field 6") << QStringList{written} << "written" << 1 << 16 << 1.0;
    // Field 1 of this file is an index, so the detected layout takes its samples from column 2,
    // the first channel. The maximum tells the channels apart: 3.28 here against 0.96 in column 3.
    QTest::newRow("index and two channels") << QStringList{channels} << "detected" << 2 << 8 << 3.28;
    QTest::newRow("the second channel asked for")
        << QStringList{channels, "--column", "3"} << "detected" << 3 << 8 << 0.96;
    // Every line whose field 1 is a number belongs to the block, up to the
    // last line, which the count leaves out.
    QTest::newRow("plain, though line 2 holds a count")
        << QStringList{written, "--layout", "plain", "--column", "1"} << "plain" << 1 << 17 << 9.0;
    // The layout asked for is kept even where the file does not fit it: with no count to go by, 2
    // samples are reported in place of the 8 found by detection.
    QTest::newRow("written, though line 2 holds no count")
        << QStringList{channels, "--layout", "written", "--column", "2"} << "written" << 2 << 2 << 3.28;
}

void tst_cli_info::csv_layout_reported()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, layout);
    QFETCH(int, column);
    QFETCH(int, samples);
    QFETCH(double, maximum);

    QByteArray err;
    const QJsonObject info = info_json(arguments, &err);
    QVERIFY2(!info.isEmpty(), err.constData());
    QCOMPARE(info["layout"].toString(), layout);
    QCOMPARE(info["column"].toInt(), column);
    QCOMPARE(info["samples"].toInt(), samples);
    QCOMPARE(info["maximum"].toDouble(), maximum);

    const run_result text = run_cli(QStringList{"info"} << arguments);
    QCOMPARE(text.status, 0);
    // In the text report the layout and the column come straight after the reader. They belong to
    // CSV files; the report of a .wvt file goes on with the frequency there.
    const QString expected = QString("reader: csv\nlayout: %1\ncolumn: %2\n").arg(layout).arg(column);
    QVERIFY2(QString::fromUtf8(text.out).contains(expected), text.out.constData());
}

// The tests also build the program's window and read its fields, and widgets need the application
// object that QTEST_MAIN creates.
QTEST_MAIN(tst_cli_info)
#include "tst_cli_info.moc"
