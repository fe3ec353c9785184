// The number conversions behind the dialog's checks, and where a returned
// order goes back into the list.
#include "core/harmonics/harmonic_rules.h"

#include <QtTest>

using namespace tonara;

Q_DECLARE_METATYPE(tonara::entry_problem)

class tst_harmonic_rules : public QObject
{
    Q_OBJECT

private slots:
    void entry_conversions_data();
    void entry_conversions();
    void restore_position_data();
    void restore_position();
};

// The boundary values themselves are driven through the dialog; these rows
// pin how unusual but plausible texts convert.
void tst_harmonic_rules::entry_conversions_data()
{
    QTest::addColumn<QString>("phase");
    QTest::addColumn<QString>("proportion");
    QTest::addColumn<entry_problem>("expected");

    const auto none = entry_problem::none;
    const auto phase_format = entry_problem::phase_format;
    const auto phase_range = entry_problem::phase_range;
    const auto proportion_format = entry_problem::proportion_format;
    const auto proportion_range = entry_problem::proportion_range;

    QTest::newRow("phase: blanks around") << " 90 " << "10" << none;
    QTest::newRow("phase: plus sign") << "+5" << "10" << none;
    QTest::newRow("phase: minus zero") << "-0" << "10" << none;
    QTest::newRow("phase: largest int") << "2147483647" << "10" << none;
    QTest::newRow("phase: one past the largest int") << "2147483648" << "10" << phase_format;
    QTest::newRow("phase: smallest int") << "-2147483648" << "10" << phase_range;
    QTest::newRow("phase: hexadecimal") << "0x10" << "10" << phase_format;
    QTest::newRow("phase: exponent") << "1e2" << "10" << phase_format;
    QTest::newRow("phase: full-width digits") << QString::fromUtf8("９０") << "10" << phase_format;

    QTest::newRow("proportion: exponent of 100") << "0" << "1e2" << none;
    QTest::newRow("proportion: no leading zero") << "0" << ".1" << none;
    QTest::newRow("proportion: blanks around") << "0" << " 50 " << none;
    QTest::newRow("proportion: just below 0.1") << "0" << "0.0999999999" << proportion_range;
    QTest::newRow("proportion: just above 100") << "0" << "100.0000000000001" << proportion_range;
    QTest::newRow("proportion: decimal comma") << "0" << "0,5" << proportion_format;
    QTest::newRow("proportion: beyond double") << "0" << "1e400" << proportion_format;
    QTest::newRow("proportion: infinity") << "0" << "inf" << proportion_range;
    QTest::newRow("proportion: minus infinity") << "0" << "-inf" << proportion_range;
    // Not a number is not between 0.1 and 100, so it is refused rather than
    // reaching the synthesis.
    QTest::newRow("proportion: not a number") << "0" << "nan" << proportion_range;

    QTest::newRow("negative phase before bad proportion") << "-1" << "abc" << phase_range;
    QTest::newRow("bad phase before bad proportion") << "x" << "0" << phase_format;
}

void tst_harmonic_rules::entry_conversions()
{
    QFETCH(QString, phase);
    QFETCH(QString, proportion);
    QFETCH(entry_problem, expected);
    QCOMPARE(check_harmonic_entry(phase, proportion), expected);
}

void tst_harmonic_rules::restore_position_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("order");
    QTest::addColumn<int>("expected");

    // Only the first 255 entries are searched: an order whose place lies
    // beyond them goes to the end.
    const QStringList smaller_254 = QVector<QString>(254, "3").toList();
    QTest::newRow("place at the last searched entry") << (smaller_254 + QStringList{"9", "1"}) << "5"
                                                      << 254;
    QTest::newRow("place at the first entry not searched")
        << (smaller_254 + QStringList{"3", "9", "1"}) << "5" << 257;

    // The first entry not below the order decides, sorted or not.
    QTest::newRow("in front of an equal entry") << QStringList{"3", "5", "9"} << "5" << 1;
    QTest::newRow("unsorted list") << QStringList{"3", "9", "5"} << "6" << 1;
    QTest::newRow("texts that are not numbers count as 0")
        << QStringList{"", "abc", "7"} << "4" << 2;
    QTest::newRow("order that is not a number goes first") << QStringList{"2", "3"} << "x" << 0;
}

void tst_harmonic_rules::restore_position()
{
    QFETCH(QStringList, entries);
    QFETCH(QString, order);
    QFETCH(int, expected);
    QCOMPARE(tonara::restore_position(entries, order), expected);
}

QTEST_APPLESS_MAIN(tst_harmonic_rules)
#include "tst_harmonic_rules.moc"
