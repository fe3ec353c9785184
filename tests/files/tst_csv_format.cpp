// Reading CSV sample files: the count, the samples and the data range, also
// from files a spreadsheet or a damaged transfer may produce.
#include "core/files/csv_format.h"

#include <QtTest>

#include <vector>

using namespace tonara;

// Feeds small CSV texts to read_csv_text and sample lists to widen_range, and compares the results
// with hand-worked values. Each slot ending in _data fills a table, and Qt Test then runs the slot
// of the same name once per row, where QFETCH takes the values out by column name. The vector type
// has to be declared to the meta type system before it can serve as a table column.
Q_DECLARE_METATYPE(std::vector<double>)

class tst_csv_format : public QObject
{
    Q_OBJECT

private slots:
    void count_and_samples_data();
    void count_and_samples();
    void data_range_data();
    void data_range();
};

void tst_csv_format::count_and_samples_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("present");
    QTest::addColumn<std::vector<double>>("first_samples");
    // Two lines supply values, so present is 2 while count stays 1000; the third expected sample
    // is the first one left at 0.
    QTest::newRow("count in field 6") << QByteArray("h\n0.5,,,,,1000\n1\n") << 1000 << 2
                                      << std::vector<double>{0.5, 1, 0};
    // The count is cut to 32768, the size of a full waveform, not refused.
    QTest::newRow("count above the array") << QByteArray("h\n0.5,,,,,40000\n") << 32768 << 1
                                           << std::vector<double>{0.5, 0};
    // Without field 6 the count falls back to 2, so the 9 on the fourth line is left out.
    QTest::newRow("no count field") << QByteArray("h\n0.5\n7\n9\n") << 2 << 2
                                    << std::vector<double>{0.5, 7};
    QTest::newRow("count 1 becomes 2") << QByteArray("h\n3,a,b,c,d,1\n4\n") << 2 << 2
                                       << std::vector<double>{3, 4};
    QTest::newRow("negative count") << QByteArray("h\n3,,,,,-9\n") << 2 << 1
                                    << std::vector<double>{3, 0};
    QTest::newRow("count with blanks") << QByteArray("h\n1,,,,, 3 \n2\n3\n4\n") << 3 << 3
                                       << std::vector<double>{1, 2, 3};
    QTest::newRow("CR LF line ends") << QByteArray("h\r\n1,,,,,3\r\n2\r\n3\r\n") << 3 << 3
                                     << std::vector<double>{1, 2, 3};
    QTest::newRow("lines beyond the count are not read")
        << QByteArray("h\n1,,,,,2\n2\n3\n") << 2 << 2 << std::vector<double>{1, 2};
    QTest::newRow("no second line") << QByteArray("only a heading") << 2 << 0
                                    << std::vector<double>{0, 0};
    QTest::newRow("empty file") << QByteArray() << 2 << 0 << std::vector<double>{0, 0};
    // A field that gives no finite number still counts as present and becomes 0, so later samples
    // keep their places: -25 stays the fifth.
    QTest::newRow("fields that are not finite numbers")
        << QByteArray("h\nnan,,,,,5\ninf\n1e999\nabc\n-2.5e1, x\n") << 5 << 5
        << std::vector<double>{0, 0, 0, 0, -25};
    QTest::newRow("German decimal comma splits the field")
        << QByteArray("h\n1,5,,,,3\n2,25\n") << 3 << 2 << std::vector<double>{1, 2, 0};
    QTest::newRow("CR-only line ends make one line")
        << QByteArray("h\r1,,,,,3\r2\r") << 2 << 0 << std::vector<double>{0, 0};
    // The length 12 is needed because QByteArray would otherwise end the text at the NUL.
    QTest::newRow("NUL bytes") << QByteArray("h\n\x00,,,,,3\n1\n", 12) << 3 << 2
                               << std::vector<double>{0, 1, 0};
}

void tst_csv_format::count_and_samples()
{
    QFETCH(QByteArray, file);
    QFETCH(int, count);
    QFETCH(int, present);
    QFETCH(std::vector<double>, first_samples);
    const csv_samples csv = read_csv_text(std::string_view(file.constData(), std::size_t(file.size())));
    QCOMPARE(csv.count, count);
    QCOMPARE(csv.present, present);
    // Must come before the copy below: QCOMPARE leaves the slot on a mismatch, so head never
    // reaches past the end of samples.
    QCOMPARE(int(csv.samples.size()), count);
    const std::vector<double> head(csv.samples.begin(),
                                   csv.samples.begin() + std::ptrdiff_t(first_samples.size()));
    QCOMPARE(head, first_samples);
}

void tst_csv_format::data_range_data()
{
    QTest::addColumn<std::vector<double>>("samples");
    QTest::addColumn<double>("range_min");
    QTest::addColumn<double>("range_max");
    // 0.123456 is cut to 0.12345 and raised by 0.00001 to 0.12346; -0.5 is lowered by the same
    // step.
    QTest::newRow("truncated, then widened") << std::vector<double>{0.123456, -0.5} << -0.50001
                                             << 0.12346;
    // The search for the minimum starts at 16383, which 20000 does not lower, so the result is
    // 16383 - 0.00001.
    QTest::newRow("all above the start of the minimum")
        << std::vector<double>{20000, 20000} << 16382.99999 << 20000.00001;
    // A 32-bit integer in between would overflow beyond 21474.83647.
    QTest::newRow("large magnitudes stay exact")
        << std::vector<double>{-123456.789019, 98765.432109} << -123456.78902 << 98765.43211;
}

void tst_csv_format::data_range()
{
    QFETCH(std::vector<double>, samples);
    QFETCH(double, range_min);
    QFETCH(double, range_max);
    double low = 0, high = 0;
    widen_range(samples, low, high);
    // QCOMPARE allows doubles a relative difference of about 1e-12, which is still far finer than
    // a step of 0.00001 at 123456.
    QCOMPARE(low, range_min);
    QCOMPARE(high, range_max);
}

QTEST_GUILESS_MAIN(tst_csv_format)
#include "tst_csv_format.moc"
