// The .wvt text: the bytes the writer composes and how the reader takes a
// file apart, including files the writer would never make.
#include "core/files/waveform_file.h"
#include "core/files/wvt_format.h"

#include "german_locale.h"

#include <QtTest>

#include <optional>
#include <vector>

using namespace tonara;

namespace {

// The view does not own the bytes, so the array must outlive it. The size is passed along, which
// keeps zero bytes inside a file from ending it early.
std::string_view view(const QByteArray &bytes)
{
    return std::string_view(bytes.constData(), std::size_t(bytes.size()));
}

QByteArray bytes_of(const std::string &text)
{
    return QByteArray::fromStdString(text);
}

// The date is fixed, so the writer's whole output can be stated in advance.
wave_settings settings(double frequency, double amplitude, double offset)
{
    wave_settings s;
    s.frequency = frequency;
    s.amplitude = amplitude;
    s.offset = offset;
    s.date = "2024-05-17 14:03:09";
    return s;
}

// The first lines of every file the writer composes. Each ends in two CR and one LF, as the
// expected bytes of the other lines do.
const QByteArray header_start = "; This file is for generate harmonic waveform .\r\r\n"
                                "; Created by Dravik .\r\r\n"
                                "; The version is 1.10 .\r\r\n";

// A header the reader accepts, then the given data line.
QByteArray file_with(const QByteArray &header_lines, const QByteArray &data)
{
    // Ends in a plain CR LF, unlike the writer's own lines, so the tests cover files with either
    // line end.
    return header_lines + "[data] =\r\n" + data;
}

} // namespace

// Needed to pass the expected samples through a test data column and QFETCH.
Q_DECLARE_METATYPE(std::vector<double>)

class tst_wvt_format : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { test_support::use_german_locale(); }
    void synthesized_file_bytes();
    void synthesized_samples_are_truncated();
    void csv_sourced_file_bytes();
    void csv_sourced_without_second_line_still_reads_back();
    void header_values_data();
    void header_values();
    void rejected_files_data();
    void rejected_files();
    void data_section_data();
    void data_section();
    void length_is_cut_to_the_sample_array();
    void missing_length_uses_the_previous_one();
    void written_files_read_back_data();
    void written_files_read_back();
    void value_line_cut_off_by_the_end_data();
    void value_line_cut_off_by_the_end();
    void csv_samples_too_long_for_a_value_data();
    void csv_samples_too_long_for_a_value();
    void save_dates_data();
    void save_dates();
    void opened_files_write_back_data();
    void opened_files_write_back();
};

// Compares the output byte for byte. The header lines have a fixed order, and every sample has a
// comma after it, the last one included.
void tst_wvt_format::synthesized_file_bytes()
{
    // 8191.9 must come out as 8191 and 8193.2 as 8193: the fraction is cut off, not rounded.
    const double samples[] = {8191.9, 8193.2, 16383.0, 0.0};
    const QByteArray expected = header_start +
                                "[frequency] = 1000;\r\r\n"
                                "[amplitude] = 5;\r\r\n"
                                "[offset] = 0;\r\r\n"
                                "[date] = 2024-05-17 14:03:09;\r\r\n"
                                "[datarange] = 0,16383;\r\r\n"
                                "[length] = 4;\r\r\n"
                                "[data] =\r\r\n"
                                "8191,8193,16383,0,";
    QCOMPARE(bytes_of(compose_synthesized_wvt(settings(1000, 5, 0), samples, 4)), expected);
}

void tst_wvt_format::synthesized_samples_are_truncated()
{
    // Large frequencies and tiny offsets are written without an exponent.
    const std::vector<double> samples(32768, 16382.999);
    const QByteArray text =
        bytes_of(compose_synthesized_wvt(settings(1500000, 0.5, -0.000025), samples.data(), 32768));
    QVERIFY(text.contains("[frequency] = 1500000;\r\r\n"));
    QVERIFY(text.contains("[amplitude] = 0.5;\r\r\n"));
    QVERIFY(text.contains("[offset] = -0.000025;\r\r\n"));
    QVERIFY(text.contains("[length] = 32768;\r\r\n"));
    // Rounding would give 16383 here. The text must end with exactly 32768 values, each followed
    // by its comma.
    QVERIFY(text.endsWith("[data] =\r\r\n" + QByteArray("16382,").repeated(32768)));
}

void tst_wvt_format::csv_sourced_file_bytes()
{
    // The sixth field of the first sample line announces 3 samples, but only two lines follow the
    // heading. The file is therefore written with the length 2, the number present.
    const csv_samples csv = read_csv_text("time,volts\n0.123456,,,,, 3\n-0.5\n");
    QCOMPARE(csv.present, 2);
    const QByteArray expected = header_start +
                                "[frequency] = 1000000;\r\r\n"
                                "[amplitude] = 10;\r\r\n"
                                "[offset] = -2.5;\r\r\n"
                                "[date] = 2024-05-17 14:03:09;\r\r\n"
                                "[datarange] = -0.50001,0.12346;\r\r\n"
                                "[length] = 2;\r\r\n"
                                "[data] =\r\r\n"
                                "0.12346,-0.50000,";
    QCOMPARE(bytes_of(compose_csv_sourced_wvt(settings(1000000, 10, -2.5), csv.range_min,
                                              csv.range_max, csv)),
             expected);
}

// A CSV file with nothing below its heading still gives one sample of 0, because the reader
// refuses a file with the length 0.
void tst_wvt_format::csv_sourced_without_second_line_still_reads_back()
{
    const csv_samples csv = read_csv_text("heading only\n");
    const std::string text = compose_csv_sourced_wvt(settings(1000, 5, 0), 0, 0, csv);
    QVERIFY(bytes_of(text).endsWith("[length] = 1;\r\r\n[data] =\r\r\n0.00000,"));
    const wvt_contents back = read_wvt_text(text, 0);
    QVERIFY(back.accepted);
    QCOMPARE(back.samples, std::vector<double>{0.0});
}

// The value -1 marks a line that must be skipped. It cannot be confused with a result, since the
// rows for the frequency and the amplitude expect no negative one.
void tst_wvt_format::header_values_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("key");
    QTest::addColumn<double>("value");
    QTest::newRow("any letter case") << QByteArray("[Frequency] = 50;") << "frequency" << 50.0;
    // The unit is not interpreted: the letters go and 1 is left, not 1000.
    QTest::newRow("letters dropped, no unit") << QByteArray("[frequency] = 1 kHz;") << "frequency" << 1.0;
    // Without the e and the plus, "1.5e+06" becomes "1.506". This is why the writer must put out
    // numbers without an exponent.
    QTest::newRow("exponent letters dropped") << QByteArray("[frequency] = 1.5e+06;") << "frequency" << 1.506;
    QTest::newRow("amplitude loses its sign") << QByteArray("[amplitude] = -2.5;") << "amplitude" << 2.5;
    QTest::newRow("offset keeps its sign") << QByteArray("[OFFSET] = -2.5;") << "offset" << -2.5;
    // Both points get past the filter, and "1.2.3" then fails as a number, which gives 0.
    QTest::newRow("two points do not convert") << QByteArray("[frequency] = 1.2.3;") << "frequency" << 0.0;
    QTest::newRow("empty value") << QByteArray("[amplitude] = ;") << "amplitude" << 0.0;
    // The comma is dropped and the digits on either side of it join up, so "1,5" becomes 15.
    QTest::newRow("German comma is dropped") << QByteArray("[offset] = 1,5;") << "offset" << 15.0;
    QTest::newRow("later line wins") << QByteArray("[frequency] = 5;\r\n[frequency] = 7;") << "frequency" << 7.0;
    QTest::newRow("blanks in the key: skipped") << QByteArray("[ frequency ] = 50;") << "frequency" << -1.0;
}

void tst_wvt_format::header_values()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, key);
    QFETCH(double, value);
    // The length and the two samples are valid, so the file is accepted whatever the tested line
    // holds. A skipped line thus shows as a missing value, not as a refusal.
    const QByteArray file = file_with(header_start + line + "\r\n[length] = 2;\r\n", "1,2,");
    const wvt_contents contents = read_wvt_text(view(file), 0);
    QVERIFY(contents.accepted);
    const std::optional<double> read = key == "frequency"   ? contents.frequency
                                       : key == "amplitude" ? contents.amplitude
                                                            : contents.offset;
    // Only the offset may really be negative. For the other keys a negative entry is the mark for
    // a skipped line.
    if (value < 0 && key != "offset")
        QVERIFY(!read.has_value());
    else
        QCOMPARE(read.value(), value);
}

// The second column tells whether the frequency line was read whole before the file was refused.
// Its value then stays in the result, and it is up to the caller not to apply it.
void tst_wvt_format::rejected_files_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("keeps_frequency");
    const QByteArray frequency = "[frequency] = 50;\r\n";
    // Each comment line has 154 bytes, so three of them make 462 and pass the limit of 400, while
    // two would not.
    const QByteArray long_comment = "; " + QByteArray(150, 'c') + "\r\n";
    QTest::newRow("length 0") << file_with(frequency + "[length] = 0;\r\n", "1,") << true;
    QTest::newRow("length without digits") << file_with(frequency + "[length] = ;\r\n", "1,") << true;
    QTest::newRow("length beyond int") << file_with(frequency + "[length] = 99999999999;\r\n", "1,") << true;
    QTest::newRow("no = after [data]")
        << QByteArray(frequency + "[length] = 1;\r\n[data]" + QByteArray(20, ' ') + "=1,") << true;
    // One character more than the longest value accepted in data_section_data.
    QTest::newRow("value of 19 characters")
        << file_with(frequency + "[length] = 2;\r\n", "1," + QByteArray(19, '1') + ",") << true;
    // The last value lacks its comma, so it may have been cut short. Data that stop right after a
    // comma are accepted instead, and the missing samples become 0.
    QTest::newRow("data ends on a digit") << file_with(frequency + "[length] = 3;\r\n", "1,2") << true;
    QTest::newRow("comment block past 400 bytes")
        << QByteArray(frequency + long_comment.repeated(3) + "[length] = 1;\r\n[data] =\r\n1,") << true;
    QTest::newRow("empty file") << QByteArray() << false;
    QTest::newRow("ends inside a key") << QByteArray(frequency + "[len") << true;
    QTest::newRow("ends inside a value line") << QByteArray(frequency + "[length] = 5") << true;
    QTest::newRow("ends inside a comment") << QByteArray(frequency + "; no line end") << true;
    QTest::newRow("ends after the header") << QByteArray(frequency) << true;
    QTest::newRow("ends right after [data] =") << QByteArray(frequency + "[length] = 1;\r\n[data] =") << true;
    // The first value line runs to the end of the file, so it was never read
    // whole and its value is not applied.
    QTest::newRow("CR-only line ends: the first value line never ends")
        << QByteArray("[frequency] = 50;\r[length] = 2;\r[data] =\r5,6,") << false;
    // The 6 is needed because the literal contains a zero byte, at which the length would
    // otherwise end.
    QTest::newRow("binary bytes")
        << QByteArray("[\x00\xff]\x01\x02", 6) + QByteArray(1000, '\x7f') << false;
}

void tst_wvt_format::rejected_files()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, keeps_frequency);
    // The previous length of 100 could stand in for a missing one, so no row is refused merely for
    // having no length line.
    const wvt_contents contents = read_wvt_text(view(file), 100);
    QVERIFY(!contents.accepted);
    QVERIFY(contents.samples.empty());
    QCOMPARE(contents.frequency.has_value(), keeps_frequency);
}

// opened_files_write_back_data calls this as well, so each row must also keep its samples through
// a save and a second read.
void tst_wvt_format::data_section_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<std::vector<double>>("samples");
    QTest::newRow("value of 18 characters")
        << file_with("[length] = 2;\r\n", "1," + QByteArray(18, '2') + ",")
        << std::vector<double>{1, 222222222222222222.0};
    // Three of the five samples are missing. As the data end after a comma, the rest is filled
    // with 0.
    QTest::newRow("short data ending in a comma gives zeros")
        << file_with("[length] = 5;\r\n", "1,2,") << std::vector<double>{1, 2, 0, 0, 0};
    QTest::newRow("one value per line")
        << file_with("[length] = 3;\r\n", "7,\r\n8,\r\n9,") << std::vector<double>{7, 8, 9};
    QTest::newRow("rest after the last value is not read")
        << file_with("[length] = 2;\r\n", "1,2,garbage\x00\xff") << std::vector<double>{1, 2};
    // The minus is dropped as it is for the amplitude, so -5 asks for five samples.
    QTest::newRow("length sign dropped")
        << file_with("[length] = -5;\r\n", "1,2,3,4,5,") << std::vector<double>{1, 2, 3, 4, 5};
    // Without a [data] line, the empty line is what separates the header from the samples.
    QTest::newRow("empty line ends the header")
        << QByteArray("[length] = 2;\r\n\r\n1,2,") << std::vector<double>{1, 2};
    QTest::newRow("no [data]: first other line starts the data")
        << QByteArray("[length] = 2;\r\n;comment\r\n3,4,") << std::vector<double>{3, 4};
    // A value that cannot be used becomes 0 and keeps its place, so the 4 remains the fourth
    // sample.
    QTest::newRow("unconvertible and infinite values are 0")
        << file_with("[length] = 4;\r\n", "x,1e999,nan,4,") << std::vector<double>{0, 0, 0, 4};
    QTest::newRow("Chinese text in a comment")
        << QByteArray("; 波形文件\r\n[length] = 1;\r\n[data] =\r\n3,") << std::vector<double>{3};
    // The limit of 400 bytes covers the header only up to the last skipped line, here the short
    // comment at the top. The offset line of more than 500 bytes comes after it and does no harm.
    QTest::newRow("the same lines after the last skipped one may exceed 400 bytes")
        << QByteArray("; c\r\n[offset] = " + QByteArray(500, '1') + ";\r\n[length] = 1;\r\n[data] =\r\n3,")
        << std::vector<double>{3};
}

void tst_wvt_format::data_section()
{
    QFETCH(QByteArray, file);
    QFETCH(std::vector<double>, samples);
    const wvt_contents contents = read_wvt_text(view(file), 0);
    QVERIFY(contents.accepted);
    // Vectors are compared element by element with ==, so there is no tolerance here as there is
    // for single doubles.
    QCOMPARE(contents.samples, samples);
}

// A length of 1000000 is lowered to 32768 and not refused. The single value is followed by zeros
// up to that size.
void tst_wvt_format::length_is_cut_to_the_sample_array()
{
    const QByteArray file = file_with("[length] = 1000000;\r\n", "1,");
    const wvt_contents contents = read_wvt_text(view(file), 0);
    QVERIFY(contents.accepted);
    QCOMPARE(contents.length.value(), 32768);
    QCOMPARE(contents.samples.size(), std::size_t(32768));
    QCOMPARE(contents.samples.back(), 0.0);
}

// The second argument is the length known before the file was read. It decides how many samples
// are taken, but contents.length stays empty because the file did not state one. With 0 there is
// no length at all and the file is refused.
void tst_wvt_format::missing_length_uses_the_previous_one()
{
    const QByteArray file = file_with("[frequency] = 5;\r\n", "1,2,3,");
    QCOMPARE(read_wvt_text(view(file), 2).samples, (std::vector<double>{1, 2}));
    QVERIFY(!read_wvt_text(view(file), 2).length.has_value());
    QVERIFY(!read_wvt_text(view(file), 0).accepted); // nothing to go by
}

void tst_wvt_format::written_files_read_back_data()
{
    QTest::addColumn<double>("frequency");
    QTest::addColumn<double>("amplitude");
    QTest::addColumn<double>("offset");
    QTest::newRow("start-up values") << 1000.0 << 5.0 << 0.0;
    QTest::newRow("top of every range") << 2000000.0 << 10.0 << 5.0;
    QTest::newRow("bottom of every range") << 0.001 << 0.001 << -5.0;
    // %g would write these as 1.5e+06 and -1e-05. The reader drops the letters, so neither would
    // come back as it was.
    QTest::newRow("values %g writes with an exponent") << 1500000.0 << 0.5 << -0.00001;
}

void tst_wvt_format::written_files_read_back()
{
    QFETCH(double, frequency);
    QFETCH(double, amplitude);
    QFETCH(double, offset);
    std::vector<double> samples(32768);
    // 7919 is odd, so i * 7919 modulo 16384 runs through every value from 0 to 16383, and does so
    // twice over the 32768 samples. All are whole numbers, so cutting off fractions loses nothing
    // and the comparison can be exact.
    for (int i = 0; i < 32768; ++i)
        samples[std::size_t(i)] = (i * 7919) % 16384;
    const std::string text =
        compose_synthesized_wvt(settings(frequency, amplitude, offset), samples.data(), 32768);
    const wvt_contents back = read_wvt_text(text, 0);
    QVERIFY(back.accepted);
    QCOMPARE(back.frequency.value(), frequency);
    QCOMPARE(back.amplitude.value(), amplitude);
    QCOMPARE(back.offset.value(), offset);
    QCOMPARE(back.samples, samples);
}

// The keys are those whose values the window would apply. The last row has blanks only, which must
// not count as an empty value either.
void tst_wvt_format::value_line_cut_off_by_the_end_data()
{
    QTest::addColumn<QByteArray>("last_line"); // without a line end
    QTest::newRow("frequency") << QByteArray("[frequency] = 15");
    QTest::newRow("amplitude") << QByteArray("[amplitude] = 2");
    QTest::newRow("offset") << QByteArray("[offset] = -0.3");
    QTest::newRow("length") << QByteArray("[length] = 9");
    QTest::newRow("value line of blanks") << QByteArray("[frequency] =   ");
}

void tst_wvt_format::value_line_cut_off_by_the_end()
{
    // The last byte of such a line was once read twice ("15" as 155) and the
    // value applied, although the file was refused.
    QFETCH(QByteArray, last_line);
    // A whole line for each of the four keys. The cut-off line then repeats one of them, and the
    // earlier value must survive: "[frequency] = 15" at the end leaves 50 in place.
    const QByteArray before = "[frequency] = 50;\r\n[amplitude] = 3;\r\n[offset] = -1;\r\n[length] = 7;\r\n";
    // Each last line is tried twice: after four good lines, where their values remain, and alone,
    // where none may be set.
    for (const QByteArray &file : {before + last_line, last_line}) {
        const bool has_before = file.startsWith(before);
        const wvt_contents contents = read_wvt_text(view(file), 4);
        QVERIFY(!contents.accepted);
        QCOMPARE(contents.frequency, has_before ? std::optional<double>(50) : std::nullopt);
        QCOMPARE(contents.amplitude, has_before ? std::optional<double>(3) : std::nullopt);
        QCOMPARE(contents.offset, has_before ? std::optional<double>(-1) : std::nullopt);
        QCOMPARE(contents.length, has_before ? std::optional<int>(7) : std::nullopt);
    }
}

// The samples are written with five decimals, so 99999999999 takes 17 characters and a minus makes
// it 18. The rows lie on either side of the limits: 17 characters for the first sample and 18 for
// those after it.
void tst_wvt_format::csv_samples_too_long_for_a_value_data()
{
    QTest::addColumn<int>("at");
    QTest::addColumn<double>("sample");
    QTest::addColumn<int>("unwritable"); // -1: the file is written
    // The first value shares its bytes with the line end of [data].
    QTest::newRow("first, 17 characters") << 0 << 99999999999.0 << -1;
    QTest::newRow("first, 18 characters") << 0 << -99999999999.0 << 0;
    QTest::newRow("second, 18 characters") << 1 << -99999999999.0 << -1;
    QTest::newRow("second, 18 characters, positive") << 1 << 100000000000.0 << -1;
    QTest::newRow("second, 19 characters") << 1 << -100000000000.0 << 1;
    QTest::newRow("last, 1e13") << 2 << 1e13 << 2;
    QTest::newRow("huge") << 1 << 1e300 << 1;
}

void tst_wvt_format::csv_samples_too_long_for_a_value()
{
    QFETCH(int, at);
    QFETCH(double, sample);
    QFETCH(int, unwritable);
    // Filled by hand, so that one sample can be replaced without finding a CSV text for it. The
    // count, its text and the number present must agree.
    csv_samples csv;
    csv.count = 3;
    csv.present = 3;
    csv.count_text = "3";
    csv.samples = {1.5, -2.25, 0.125};
    csv.samples[std::size_t(at)] = sample;
    // The answer is the index of the first sample that does not fit, or -1 when all of them do.
    QCOMPARE(first_unwritable_sample(csv), unwritable);
    if (unwritable >= 0)
        return;
    // What is written reads back whole.
    const wvt_contents back = read_wvt_text(compose_csv_sourced_wvt(settings(1000, 5, 0), 0, 1, csv), 0);
    QVERIFY(back.accepted);
    // The other samples have at most three decimals, so writing them with five loses nothing and
    // the vectors can be compared exactly.
    QCOMPARE(back.samples, csv.samples);
}

// An opened file saved again reads back to the same values, and saving that
// one gives the same bytes: nothing drifts from save to save.
void tst_wvt_format::opened_files_write_back_data()
{
    // This also adds the two columns, so they must not be added again below.
    data_section_data();
    // The room for the first value depends on the line end before it: 19 characters right after
    // the =, 18 after CR LF, and 17 after the writer's CR CR LF. The writer must therefore not put
    // a line end of its own before such a value.
    QTest::newRow("first value right after the = , 19 characters")
        << QByteArray("[length] = 2;\r\n[data] =0.10000000000000000,5,")
        << std::vector<double>{0.1, 5};
    QTest::newRow("first value of 18 characters after a CR LF")
        << file_with("[length] = 2;\r\n", "-0.123456789012345,5,")
        << std::vector<double>{-0.123456789012345, 5};
    // The blanks inside the range are kept, but the one before the semicolon goes, as the test
    // below expects.
    QTest::newRow("data range kept")
        << QByteArray("[datarange] = -3.5,  12 ;\r\n[length] = 2;\r\n[data] =\r\n1,2,")
        << std::vector<double>{1, 2};
    // The range has 150 characters. The file is still accepted, and the usual 0,16383 is written
    // instead.
    QTest::newRow("data range too long to write back")
        << QByteArray("[datarange] = " + QByteArray(150, '9') + ";\r\n[length] = 1;\r\n[data] =\r\n1,")
        << std::vector<double>{1};
}

void tst_wvt_format::opened_files_write_back()
{
    QFETCH(QByteArray, file);
    QFETCH(std::vector<double>, samples);
    const wvt_contents first = read_wvt_text(view(file), 0);
    QVERIFY(first.accepted);
    // The settings are not taken from the opened file, as the user may have changed them since.
    const wave_settings header = settings(2000000, 10, -5);
    // The range and the samples are passed on as the text that was read, not as numbers. That
    // keeps values such as -0.123456789012345, which five decimals would cut short.
    const std::string saved = compose_wvt_sourced_wvt(header, first.range_text,
                                                      int(first.samples.size()), first.data_text);
    const wvt_contents second = read_wvt_text(saved, 0);
    QVERIFY(second.accepted);
    QCOMPARE(second.samples, samples);
    QCOMPARE(second.length.value(), int(samples.size()));
    QCOMPARE(second.samples.size(), samples.size());
    // Composing from the second read must give the same bytes as the first save. Comparing samples
    // alone would miss line ends or blanks added with each save.
    QCOMPARE(compose_wvt_sourced_wvt(header, second.range_text, int(second.samples.size()),
                                     second.data_text),
             saved);
    const std::string range = saved.substr(saved.find("[datarange] = "));
    // Only the row that keeps its range contains this text. The rfind calls with position 0 ask
    // whether the rest of the file starts with the given line.
    if (file.contains("-3.5"))
        QVERIFY(range.rfind("[datarange] = -3.5,  12;\r\r\n", 0) == 0);
    else
        QVERIFY(range.rfind("[datarange] = 0,16383;\r\r\n", 0) == 0);
}

// The form must be met exactly, with leading zeros and nothing after the seconds, and the date
// must exist: 29 February is accepted for 2024 but not for 2023.
void tst_wvt_format::save_dates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("plain") << "2024-05-17 14:03:09" << true;
    QTest::newRow("leap day") << "2024-02-29 23:59:59" << true;
    QTest::newRow("no leap day") << "2023-02-29 10:00:00" << false;
    QTest::newRow("30 February") << "2024-02-30 10:00:00" << false;
    QTest::newRow("month 13") << "2024-13-01 10:00:00" << false;
    QTest::newRow("year 0") << "0000-01-01 10:00:00" << false;
    QTest::newRow("hour 24") << "2024-05-17 24:00:00" << false;
    QTest::newRow("second 60") << "2024-05-17 14:03:60" << false;
    QTest::newRow("one-digit month") << "2024-5-17 14:03:09" << false;
    QTest::newRow("T between") << "2024-05-17T14:03:09" << false;
    QTest::newRow("trailing space") << "2024-05-17 14:03:09 " << false;
    // The field has two characters and a usual number conversion would take "+5" as 5, so every
    // character has to be checked as a digit.
    QTest::newRow("sign in a field") << "2024-+5-17 14:03:09" << false;
    // Unicode counts these Arabic-Indic characters as digits, but only 0 to 9 are accepted.
    QTest::newRow("other digits") << QString::fromUtf8("٢٠٢٤-05-17 14:03:09") << false;
    QTest::newRow("empty") << "" << false;
}

void tst_wvt_format::save_dates()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QCOMPARE(tonara::is_save_date(text), accepted);
}

// Creates no GUI application, so these tests run without a display.
QTEST_GUILESS_MAIN(tst_wvt_format)
#include "tst_wvt_format.moc"
