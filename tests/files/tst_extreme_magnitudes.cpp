// Numbers at the ends of the double range through the writer and the readers:
// tiny header values must read back, huge CSV samples must stay inside the
// range the reader reports.
#include "core/files/csv_format.h"
#include "core/files/wvt_format.h"

#include <QtTest>

#include <cmath>
#include <limits>

using namespace tonara;

class tst_extreme_magnitudes : public QObject
{
    Q_OBJECT

private slots:
    void tiny_header_values_read_back_data();
    void tiny_header_values_read_back();
    void csv_range_holds_large_samples_data();
    void csv_range_holds_large_samples();
};

void tst_extreme_magnitudes::tiny_header_values_read_back_data()
{
    QTest::addColumn<double>("offset");
    QTest::addColumn<double>("read");
    QTest::addColumn<bool>("csv_sourced");
    // Written in plain decimal these ran to over 300 digits, the header grew
    // past what the reader accepts, and the saved file could not be opened.
    const double subnormal = std::numeric_limits<double>::denorm_min();
    QTest::newRow("smallest subnormal") << subnormal << 0.0 << false;
    QTest::newRow("negative, 1e-200") << -1e-200 << 0.0 << false;
    QTest::newRow("1e-200 in a CSV-sourced file") << 1e-200 << 0.0 << true;
    // The smallest value still written keeps its six digits, in both variants.
    QTest::newRow("1.23457e-100") << 1.23457e-100 << 1.23457e-100 << false;
    QTest::newRow("-1.23457e-100 in a CSV-sourced file") << -1.23457e-100 << -1.23457e-100
                                                         << true;
}

void tst_extreme_magnitudes::tiny_header_values_read_back()
{
    QFETCH(double, offset);
    QFETCH(double, read);
    QFETCH(bool, csv_sourced);
    wave_settings settings;
    settings.frequency = 0.00123457; // the longest texts the window's ranges give
    settings.amplitude = 0.00123457;
    settings.offset = offset;
    settings.date = "2024-05-17 14:03:09";
    const double samples[] = {8191, 16383};
    csv_samples csv;
    csv.count = csv.present = 2;
    csv.samples = {-999999999.99999, 999999999.99999};
    const std::string text =
        csv_sourced ? compose_csv_sourced_wvt(settings, -1000000000.00001, 1000000000.00001, csv)
                    : compose_synthesized_wvt(settings, samples, 2);

    const wvt_contents contents = read_wvt_text(text, 0);
    QVERIFY2(contents.accepted, text.substr(0, 600).c_str());
    QVERIFY(contents.offset.has_value());
    QCOMPARE(*contents.offset, read);
    QCOMPARE(*contents.frequency, 0.00123457);
}

void tst_extreme_magnitudes::csv_range_holds_large_samples_data()
{
    QTest::addColumn<QByteArray>("file");
    // Five-decimal steps on such magnitudes rounded the upper bound below the
    // sample, or overflowed to an infinity written as "0".
    QTest::newRow("3e29") << QByteArray("t,v\n1,,,,,2\n3e29\n");
    QTest::newRow("-3e29") << QByteArray("t,v\n-3e29,,,,,2\n1\n");
    QTest::newRow("between 1e11 and 2^52")
        << QByteArray("t,v\n278841618529020.91,,,,,2\n-278841618529020.91\n");
    QTest::newRow("1e305") << QByteArray("t,v\n1e305,,,,,2\n-1e305\n");
    QTest::newRow("largest double") << QByteArray("t,v\n1.7976931348623157e308,,,,,2\n0\n");
}

void tst_extreme_magnitudes::csv_range_holds_large_samples()
{
    QFETCH(QByteArray, file);
    const csv_samples csv =
        read_csv_text(std::string_view(file.constData(), std::size_t(file.size())));
    QVERIFY(std::isfinite(csv.range_min));
    QVERIFY(std::isfinite(csv.range_max));
    for (double sample : csv.samples) {
        QVERIFY2(csv.range_min <= sample && sample <= csv.range_max,
                 qPrintable(QString::number(sample, 'g', 17)));
    }
}

QTEST_GUILESS_MAIN(tst_extreme_magnitudes)
#include "tst_extreme_magnitudes.moc"
