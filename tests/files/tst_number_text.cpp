// Number reading and writing, with the process in a German locale so that
// any dependence on the C library's locale shows.
#include "core/common/number_text.h"

#include "german_locale.h"

#include <QtTest>

#include <cmath>
#include <limits>

using namespace tonara;

// Qt Test runs each _data slot first and then calls the slot of the same name once per row, so a
// new case is one more newRow. The rows hold text and the expected value: the readers get the text
// as a string_view, and the formatters' strings are turned into QByteArray for the comparison.
// Doubles are compared with Qt's relative tolerance, under which an expected 0 matches nothing but
// zero.
class tst_number_text : public QObject
{
    Q_OBJECT

private slots:
    // This runs once before the first test. With a decimal comma in force, a conversion that
    // follows the locale would read "1.5" as 1 and write 2.5 as "2,5", so the plain rows would
    // already fail.
    void initTestCase() { test_support::use_german_locale(); }
    void leading_number_data();
    void leading_number();
    void whole_number_data();
    void whole_number();
    void whole_int_data();
    void whole_int();
    void plain_g_data();
    void plain_g();
    void fixed5_data();
    void fixed5();
};

namespace {
// The expected result of the overflow rows of leading_number. The whole-text reader answers 0 in
// the same case.
constexpr double inf = std::numeric_limits<double>::infinity();
}

void tst_number_text::leading_number_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<double>("value");
    QTest::newRow("plain") << QByteArray("1.5") << 1.5;
    // The leading blank and tab are skipped, -2e3 gives -2000, and reading stops at the x.
    QTest::newRow("blanks, sign, exponent, rest") << QByteArray(" \t-2e3xyz") << -2000.0;
    QTest::newRow("comma ends the number") << QByteArray("1,5 KHz") << 1.0;
    QTest::newRow("plus and bare fraction") << QByteArray("+.5") << 0.5;
    QTest::newRow("trailing point") << QByteArray("5.") << 5.0;
    // An e without digits after it does not belong to the number, so the 1 before it still counts.
    QTest::newRow("exponent without digits") << QByteArray("1e+k") << 1.0;
    // The 0 is read and the x ends the number. strtod would take the whole text as 16.
    QTest::newRow("hexadecimal is not a number") << QByteArray("0x10") << 0.0;
    QTest::newRow("inf is not a number") << QByteArray("inf") << 0.0;
    QTest::newRow("nan is not a number") << QByteArray("nan") << 0.0;
    QTest::newRow("empty") << QByteArray("") << 0.0;
    QTest::newRow("letters") << QByteArray("abc") << 0.0;
    // At least one digit must stand before or after the point. The digit of the exponent does not
    // make up for it.
    QTest::newRow("point alone") << QByteArray(".e1") << 0.0;
    QTest::newRow("overflow") << QByteArray("1e400") << inf;
    QTest::newRow("negative overflow") << QByteArray("-99999e99999") << -inf;
    // 400 nines are about 1e400, so the digits alone pass the largest double, near 1.8e308,
    // without any exponent.
    QTest::newRow("long digits overflow") << QByteArray(400, '9') << inf;
    QTest::newRow("underflow") << QByteArray("1e-400") << 0.0;
    // The zeros after the point and the exponent add up to 1e-1005, far below the smallest double.
    QTest::newRow("small fraction underflow") << QByteArray("0.000001e-999") << 0.0;
}

void tst_number_text::leading_number()
{
    QFETCH(QByteArray, text);
    QFETCH(double, value);
    QCOMPARE(read_leading_number(std::string_view(text.constData(), std::size_t(text.size()))),
             value);
}

void tst_number_text::whole_number_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<double>("value");
    QTest::newRow("blanks and line ends around") << QByteArray(" 12.5 \r\n") << 12.5;
    QTest::newRow("negative") << QByteArray("-3") << -3.0;
    QTest::newRow("exponent") << QByteArray("2.5E-1") << 0.25;
    // Here the text must be a number from end to end. read_leading_number would give 12 for this
    // text.
    QTest::newRow("trailing text") << QByteArray("12abc") << 0.0;
    QTest::newRow("German decimal comma") << QByteArray("1,5") << 0.0;
    QTest::newRow("two points") << QByteArray("1.2.3") << 0.0;
    // Overflow counts as unreadable and gives 0, where read_leading_number gives infinity.
    QTest::newRow("too large") << QByteArray("1e999") << 0.0;
    QTest::newRow("inf") << QByteArray("inf") << 0.0;
    QTest::newRow("nan") << QByteArray("-nan") << 0.0;
    QTest::newRow("empty") << QByteArray("") << 0.0;
    QTest::newRow("point") << QByteArray(".") << 0.0;
    QTest::newRow("sign alone") << QByteArray("-") << 0.0;
}

void tst_number_text::whole_number()
{
    QFETCH(QByteArray, text);
    QFETCH(double, value);
    QCOMPARE(read_whole_number(std::string_view(text.constData(), std::size_t(text.size()))),
             value);
}

void tst_number_text::whole_int_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("blank before") << QByteArray(" 1000") << 1000;
    QTest::newRow("negative") << QByteArray("-5") << -5;
    QTest::newRow("largest") << QByteArray("2147483647") << 2147483647;
    // In C++ -2147483648 is a minus applied to 2147483648, which does not fit in int. The literal
    // would have a wider type than the int column, hence numeric_limits.
    QTest::newRow("smallest") << QByteArray("-2147483648") << std::numeric_limits<int>::min();
    // One past the largest int gives 0. It is neither clamped to 2147483647 nor wrapped to a
    // negative number.
    QTest::newRow("beyond int") << QByteArray("2147483648") << 0;
    QTest::newRow("far beyond int") << QByteArray("99999999999999999999999") << 0;
    QTest::newRow("fraction") << QByteArray("1.0") << 0;
    QTest::newRow("letters after") << QByteArray("12a") << 0;
    QTest::newRow("empty") << QByteArray("") << 0;
}

void tst_number_text::whole_int()
{
    QFETCH(QByteArray, text);
    QFETCH(int, value);
    QCOMPARE(read_whole_int(std::string_view(text.constData(), std::size_t(text.size()))), value);
}

void tst_number_text::plain_g_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("1000") << 1000.0 << QByteArray("1000");
    QTest::newRow("5") << 5.0 << QByteArray("5");
    QTest::newRow("0") << 0.0 << QByteArray("0");
    QTest::newRow("0.001") << 0.001 << QByteArray("0.001");
    QTest::newRow("rounded to six digits") << 123456.789 << QByteArray("123457");
    QTest::newRow("999999.4") << 999999.4 << QByteArray("999999");
    // Six digits of 999999.5 round up to a seventh place. %g would change to 1e+06 here, while the
    // text must stay free of an exponent.
    QTest::newRow("999999.5 rounds up") << 999999.5 << QByteArray("1000000");
    QTest::newRow("a million") << 1000000.0 << QByteArray("1000000");
    QTest::newRow("1.5 million") << 1500000.0 << QByteArray("1500000");
    QTest::newRow("2 million") << 2000000.0 << QByteArray("2000000");
    QTest::newRow("0.00001") << 0.00001 << QByteArray("0.00001");
    QTest::newRow("negative small") << -0.000025 << QByteArray("-0.000025");
    QTest::newRow("0.0001") << 0.0001 << QByteArray("0.0001");
    // The zeros after the point are not counted as digits: 1.23457e-7 is written out with six of
    // them before 123457.
    QTest::newRow("tiny keeps six digits") << 1.23456789e-7 << QByteArray("0.000000123457");
    QTest::newRow("widened range low") << -0.50001 << QByteArray("-0.50001");
    // Six digits give 16383.0, and the zero and the point are then dropped.
    QTest::newRow("just below 16383") << 16382.99999 << QByteArray("16383");
    QTest::newRow("just above 20000") << 20000.00001 << QByteArray("20000");
    QTest::newRow("fraction") << 2.5 << QByteArray("2.5");
}

void tst_number_text::plain_g()
{
    QFETCH(double, value);
    QFETCH(QByteArray, text);
    QCOMPARE(QByteArray::fromStdString(format_plain_g(value)), text);
}

void tst_number_text::fixed5_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("rounded") << 0.123456 << QByteArray("0.12346");
    QTest::newRow("negative whole") << -1.0 << QByteArray("-1.00000");
    QTest::newRow("zero") << 0.0 << QByteArray("0.00000");
    QTest::newRow("large") << 16383.0 << QByteArray("16383.00000");
    // Where the value times 100000 as computed cannot decide the rounding
    // alone, the exact value does.
    QTest::newRow("exact half rounds to even") << 0.015625 << QByteArray("0.01562");
    // 0.015625 is exactly 1/64, or 1562.5 hundred-thousandths. The tie goes to the even 1562, with
    // either sign.
    QTest::newRow("negative exact half") << -0.015625 << QByteArray("-0.01562");
    // A true tie would go to the even 1.00000. The double nearest to 1.000005 lies slightly above
    // it, so it must round up.
    QTest::newRow("just above a half") << 1.000005 << QByteArray("1.00001");
    QTest::newRow("1.5e-5, just above a half") << 0.000015 << QByteArray("0.00002");
    // The sign stays although the digits round to zero, as printf's %.5f does.
    QTest::newRow("negative, rounded to zero") << -1e-7 << QByteArray("-0.00000");
    QTest::newRow("negative zero") << -0.0 << QByteArray("-0.00000");
    QTest::newRow("rounded up to eleven digits") << 9999999999.999996 << QByteArray("10000000000.00000");
    QTest::newRow("beyond ten digits") << 123456789012.345 << QByteArray("123456789012.34500");
    // A value that is not a number is written as zero, so the text always holds digits.
    QTest::newRow("not a number") << std::nan("") << QByteArray("0.00000");
}

void tst_number_text::fixed5()
{
    QFETCH(double, value);
    QFETCH(QByteArray, text);
    QCOMPARE(QByteArray::fromStdString(format_fixed5(value)), text);
}

QTEST_GUILESS_MAIN(tst_number_text)
#include "tst_number_text.moc"
