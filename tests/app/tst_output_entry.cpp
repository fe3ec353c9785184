// The frequency, amplitude and offset fields: what a typed text stores and
// shows, with the process in a German locale, and through the real fields.
#include "core/output/output_entry.h"
#include "gui/app/widget.h"

#include "german_locale.h"
#include "scratch_dir.h"

#include <QLineEdit>
#include <QtTest>

using namespace tonara;

// Runs typed texts and stored numbers through the entry functions for the three output fields,
// then repeats a few typed texts on a real window. Qt Test calls each _data slot first, and its
// rows feed the slot of the same name, so column names and types must match the QFETCH lines. The
// first two tables call the functions directly and need no window, while the third goes through
// the line edits of a Widget. The German locale is set once, before the first table, and stays in
// force throughout, so a row such as "2.5 V" passes only if the dot still counts as the decimal
// sign.
class tst_output_entry : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { test_support::use_german_locale(); }
    void typed_texts_data();
    void typed_texts();
    void values_read_from_files_data();
    void values_read_from_files();
    void fields_store_and_rewrite_data();
    void fields_store_and_rewrite();
};

void tst_output_entry::typed_texts_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("again"); // after a second editingFinished
    QTest::newRow("1 KHz") << "freq" << "1 KHz" << 1000.0 << "1 KHz" << "1 KHz";
    QTest::newRow("1 kHz") << "freq" << "1 kHz" << 1000.0 << "1 KHz" << "1 KHz";
    QTest::newRow("1khz") << "freq" << "1khz" << 1000.0 << "1 KHz" << "1 KHz";
    QTest::newRow("1000") << "freq" << "1000" << 1000.0 << "1 KHz" << "1 KHz";
    QTest::newRow("1 MHz") << "freq" << "1 MHz" << 1000000.0 << "1 MHz" << "1 MHz";
    // The case of m matters here: "1 MHz" gives 1000000, whereas "1 mHz" leaves the number
    // unscaled at 1.
    QTest::newRow("lower-case m is not mega") << "freq" << "1 mHz" << 1.0 << "1 Hz" << "1 Hz";
    // Both factors multiply: 0.001 × 1000000 × 1000 = 1000000, which is still below the 2 MHz
    // limit.
    QTest::newRow("M and k both apply") << "freq" << "0.001 Mk" << 1000000.0 << "1 MHz" << "1 MHz";
    QTest::newRow("2.5 MHz") << "freq" << "2.5 MHz" << 2000000.0 << "2 MHz" << "2 MHz";
    // Limits apply after the unit: 3000 × 1000 = 3000000 is cut to 2000000.
    QTest::newRow("3000 k") << "freq" << "3000 k" << 2000000.0 << "2 MHz" << "2 MHz";
    QTest::newRow("2000000") << "freq" << "2000000" << 2000000.0 << "2 MHz" << "2 MHz";
    QTest::newRow("zero") << "freq" << "0" << 0.001 << "0.001 Hz" << "0.001 Hz";
    QTest::newRow("negative") << "freq" << "-7" << 0.001 << "0.001 Hz" << "0.001 Hz";
    QTest::newRow("empty") << "freq" << "" << 0.001 << "0.001 Hz" << "0.001 Hz";
    QTest::newRow("letters") << "freq" << "abc" << 0.001 << "0.001 Hz" << "0.001 Hz";
    QTest::newRow("exponent") << "freq" << "1e3" << 1000.0 << "1 KHz" << "1 KHz";
    // The stored value keeps 999.9999, but six significant digits print it as "1000 Hz". Reading
    // that text back gives exactly 1000, which is shown in the next unit as "1 KHz", so this is
    // the one row where shown and again differ.
    QTest::newRow("six digits shown, all kept") << "freq" << "999.9999" << 999.9999 << "1000 Hz" << "1 KHz";
    QTest::newRow("1.5 KHz") << "freq" << "1500" << 1500.0 << "1.5 KHz" << "1.5 KHz";
    QTest::newRow("rounded display") << "freq" << "1234.5678" << 1234.5678 << "1.23457 KHz" << "1.23457 KHz";
    // Reading stops at the comma and drops the 5, yet the K behind it still applies: 1 × 1000 =
    // 1000.
    QTest::newRow("comma ends the number") << "freq" << "1,5 KHz" << 1000.0 << "1 KHz" << "1 KHz";
    QTest::newRow("overflow to the top") << "freq" << "1e999" << 2000000.0 << "2 MHz" << "2 MHz";
    QTest::newRow("hexadecimal is not a number") << "freq" << "0x10" << 0.001 << "0.001 Hz" << "0.001 Hz";
    QTest::newRow("500 mV") << "amp" << "500 mV" << 0.5 << "500 mV" << "500 mV";
    QTest::newRow("0.5") << "amp" << "0.5" << 0.5 << "500 mV" << "500 mV";
    QTest::newRow("12") << "amp" << "12" << 10.0 << "10 V" << "10 V";
    QTest::newRow("amplitude zero") << "amp" << "0" << 0.001 << "1 mV" << "1 mV";
    // Unlike in the frequency field, a capital M divides by 1000 here, so 5 becomes 0.005.
    QTest::newRow("MV counts as millivolts") << "amp" << "5 MV" << 0.005 << "5 mV" << "5 mV";
    QTest::newRow("amplitude in volts") << "amp" << "2.5 V" << 2.5 << "2.5 V" << "2.5 V";
    QTest::newRow("negative overflow") << "amp" << "-1e999" << 0.001 << "1 mV" << "1 mV";
    // Offsets run from -5 to 5, so zero is an ordinary value here and is not raised to 0.001 as in
    // the other two fields.
    QTest::newRow("offset zero") << "offset" << "0" << 0.0 << "0 mV" << "0 mV";
    QTest::newRow("-0.25") << "offset" << "-0.25" << -0.25 << "-250 mV" << "-250 mV";
    QTest::newRow("-1") << "offset" << "-1" << -1.0 << "-1 V" << "-1 V";
    QTest::newRow("2.5 V") << "offset" << "2.5 V" << 2.5 << "2.5 V" << "2.5 V";
    QTest::newRow("7") << "offset" << "7" << 5.0 << "5 V" << "5 V";
    QTest::newRow("-7000 mV") << "offset" << "-7000 mV" << -5.0 << "-5 V" << "-5 V";
    QTest::newRow("offset letters") << "offset" << "volts" << 0.0 << "0 mV" << "0 mV";
    // An overflowing number keeps its sign and lands on the nearer limit, even with a unit behind
    // it.
    QTest::newRow("offset overflow") << "offset" << "-1e999 mv" << -5.0 << "-5 V" << "-5 V";
}

void tst_output_entry::typed_texts()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(double, value);
    QFETCH(QString, shown);
    QFETCH(QString, again);
    // Any name other than "freq" or "amp" selects the offset function, so a misspelt field in a
    // row would be tested against the offset rules.
    const auto entry = field == "freq" ? frequency_entry : field == "amp" ? amplitude_entry : offset_entry;
    const output_setting first = entry(typed);
    // QCOMPARE on doubles allows a tiny relative difference, so 0.005 need not match to the last
    // bit. Against an expected 0.0 that margin vanishes and the result must be exactly zero.
    QCOMPARE(first.value, value);
    QCOMPARE(first.text, shown);
    // Reading the rewritten text again keeps its unit; only a value that
    // rounded up to the next unit moves on to it.
    QCOMPARE(entry(first.text).text, again);
}

// These rows start from a number instead of a text, so no unit is parsed, but the same limits and
// display units are expected: 9e9 becomes 2000000 and "2 MHz".
void tst_output_entry::values_read_from_files_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<double>("read");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("shown");
    QTest::newRow("1500 Hz") << "freq" << 1500.0 << 1500.0 << "1.5 KHz";
    QTest::newRow("2 MHz") << "freq" << 2000000.0 << 2000000.0 << "2 MHz";
    QTest::newRow("above 2 MHz") << "freq" << 9e9 << 2000000.0 << "2 MHz";
    QTest::newRow("0 Hz") << "freq" << 0.0 << 0.001 << "0.001 Hz";
    QTest::newRow("0.0005 V") << "amp" << 0.0005 << 0.001 << "1 mV";
    QTest::newRow("offset 0.25") << "offset" << 0.25 << 0.25 << "250 mV";
    QTest::newRow("offset -7") << "offset" << -7.0 << -5.0 << "-5 V";
}

void tst_output_entry::values_read_from_files()
{
    QFETCH(QString, field);
    QFETCH(double, read);
    QFETCH(double, value);
    QFETCH(QString, shown);
    const auto setting = field == "freq" ? frequency_setting : field == "amp" ? amplitude_setting : offset_setting;
    QCOMPARE(setting(read).value, value);
    QCOMPARE(setting(read).text, shown);
}

void tst_output_entry::fields_store_and_rewrite_data()
{
    // The field column holds the object name of the line edit, which findChild looks up and which
    // also selects the member to compare.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("frequency") << "line_freq" << "1.5k" << 1500.0 << "1.5 KHz";
    QTest::newRow("amplitude") << "line_amp" << "500 mV" << 0.5 << "500 mV";
    QTest::newRow("offset") << "line_offset" << "-7000 mV" << -5.0 << "-5 V";
}

void tst_output_entry::fields_store_and_rewrite()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(double, stored);
    QFETCH(QString, shown);
    // Declared before the window, the folder is destroyed after it and so outlasts anything the
    // window does while closing.
    test_support::scratch_dir scratch; // the window keeps its settings file in the working directory
    QVERIFY(scratch.valid());
    Widget window;
    // Set by hand so that the last check can notice a handler that clears it.
    window.saved = true;
    auto *edit = window.findChild<QLineEdit *>(field);
    QVERIFY(edit);
    edit->setText(typed);
    // setText does not emit editingFinished, so the signal is raised by name. Sender and receiver
    // share a thread, so directly connected slots have finished when the call returns, and a wrong
    // signal name makes it return false.
    QVERIFY(QMetaObject::invokeMethod(edit, "editingFinished"));
    const double member = field == "line_freq"  ? window.frequency
                          : field == "line_amp" ? window.amplitude
                                                : window.dc_offset;
    QCOMPARE(member, stored);
    QCOMPARE(edit->text(), shown);
    QVERIFY(window.saved); // new output settings alone leave the waveform saved
}

QTEST_MAIN(tst_output_entry)
#include "tst_output_entry.moc"
