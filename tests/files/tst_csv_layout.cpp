// Finding the samples in CSV exports laid out by other instruments and tools:
// header and settings lines, index and time columns, several channels, other
// line ends and separators; the files refused, and the user's overrides.
#include "core/files/csv_layout.h"
#include "core/files/file_reading.h"
#include "core/signal/synthesis.h"

#include <QBuffer>
#include <QtTest>

#include <charconv>
#include <cstring>

#include <string>
#include <vector>

using namespace tonara;

// Checks how the sample column and the block of data lines are found in a CSV text, and what is
// reported when none is. Most tests pass a complete text to read_csv_layout; those about long
// files and line limits go through read_csv_device, which reads from a QIODevice and also returns
// a status. Tables filled by the _data slots supply the files and expected results, and the enum
// types are declared as meta types so that they can be columns. A result holds the layout (kind,
// column, refusal, line counts) beside the samples, and the tests check that the two agree.
Q_DECLARE_METATYPE(std::vector<double>)
Q_DECLARE_METATYPE(tonara::csv_refusal)
Q_DECLARE_METATYPE(tonara::csv_layout_choice)

namespace {

// The view points into the bytes without copying them, so the array must outlive it and stay
// unchanged while it is used.
std::string_view view(const QByteArray &bytes)
{
    return std::string_view(bytes.constData(), std::size_t(bytes.size()));
}

// "time,volts" then lines "i*1e-6,sample" for i = 0 .. lines-1.
QByteArray long_export(int lines)
{
    QByteArray file = "time,volts\n";
    // The second column cycles through -3 to 3, so it never looks like an axis and a sample
    // follows from its index: line i = 10 is "1e-05,0".
    for (int i = 0; i < lines; ++i)
        file += QByteArray::number(i * 1e-6, 'g', 8) + ',' + QByteArray::number(i % 7 - 3) + '\n';
    return file;
}

// A device that holds a short start and then the same line for ever, and
// tells how much was taken from it.
class endless_device : public QIODevice
{
public:
    endless_device(QByteArray start, QByteArray line) : start_(std::move(start)), line_(std::move(line))
    {
        // Opened here, so the device can be handed to the reader as soon as it is built.
        open(QIODevice::ReadOnly);
    }
    // A sequential device has no end position to ask for and cannot seek, so the reader has to
    // stop by its own limit.
    bool isSequential() const override { return true; }
    // Counts the bytes passed to QIODevice, including what it buffered ahead of its caller, so it
    // can be more than the reader consumed.
    qint64 handed_out() const { return handed_; }

protected:
    qint64 readData(char *data, qint64 size) override
    {
        // The position carries over between calls, so a read may stop and resume in the middle of
        // a line. With a start of 4 bytes and a line of 12, byte 17 is line_[(17 - 4) % 12] =
        // line_[1]. The repeated line must not be empty, since its size is the divisor.
        for (qint64 i = 0; i < size; ++i, ++handed_) {
            const qint64 at = handed_;
            data[i] = at < start_.size() ? start_[int(at)]
                                         : line_[int((at - start_.size()) % line_.size())];
        }
        // The full size is returned on each call, so the reader is never told of an end or an
        // error.
        return size;
    }
    // QIODevice declares this pure virtual, so it must be defined even for a device that is only
    // read; -1 reports failure.
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray start_, line_;
    qint64 handed_ = 0;
};

} // namespace

class tst_csv_layout : public QObject
{
    Q_OBJECT

private slots:
    void shapes_data();
    void shapes();
    void refusals_data();
    void refusals();
    void overrides_data();
    void overrides();
    void written_count_data();
    void written_count();
    // Has no _data slot, so Qt Test runs it once and the files are built in the body.
    void longer_than_a_waveform();
    void sample_values_data();
    void sample_values();
    void long_block_counted_from_the_file();
    void line_budget_data();
    void line_budget();
    void block_cut_by_a_long_line_data();
    void block_cut_by_a_long_line();
};

void tst_csv_layout::shapes_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("layout");
    // Fields are numbered from 1, as they are in the refusal texts.
    QTest::addColumn<int>("column");
    QTest::addColumn<std::vector<double>>("samples");

    // Field 1 counts 0, 1, 2 and is passed over as the index; the first channel after it is taken.
    // The comma at the end of each line only adds an empty field and does not stop the line from
    // being data.
    QTest::newRow("index, two channels, start and increment beside the names")
        << QByteArray("X,CH1,CH2,Start,Increment,\nSequence,Volt,Volt,-3e-07,5e-10\n"
                      "0,3.28e+00,9.6e-01,\n1,3.24e+00,9.6e-01,\n2,3.10e+00,9.4e-01,\n")
        << "detected" << 2 << std::vector<double>{3.28, 3.24, 3.10};
    QTest::newRow("time and volts under their names")
        << QByteArray("Second,Volt\n-6.0e-06,1.16\n-5.8e-06,1.18\n-5.6e-06,1.02\n")
        << "detected" << 2 << std::vector<double>{1.16, 1.18, 1.02};
    QTest::newRow("axis line, names line, time and two channels")
        << QByteArray("x-axis,1,2\nsecond,Volt,Volt\n-1.0E-06,-4.0E-04,-2.0E-04\n"
                      "-0.9E-06,-4.4E-04,-2.0E-04\n-0.8E-06,-3.6E-04,-2.2E-04\n")
        << "detected" << 2 << std::vector<double>{-4.0e-4, -4.4e-4, -3.6e-4};
    // Settings fill fields 1-3 of the first lines, time and samples follow.
    QTest::newRow("settings beside the data")
        << QByteArray("Record Length,2.5e+03,,  -0.0250,  -0.12,\n"
                      "Sample Interval,2e-05,,  -0.0249,  -0.12,\n"
                      "Trigger Point,-1.2e+03,,  -0.0248,  -0.13,\n"
                      "Source,CH1,,  -0.0247,  -0.11,\n"
                      ",,,  -0.0246,  -0.14,\n,,,  -0.0245,  -0.10,\n")
        << "detected" << 5 << std::vector<double>{-0.12, -0.12, -0.13, -0.11, -0.14, -0.10};
    // The 4 and the 1e6 stand in the same field as the samples, but beside text and above the
    // names, so they must not appear among the samples.
    QTest::newRow("quoted settings with numbers in field 2, quoted names")
        << QByteArray("\"Number of Data points =\",4,\n\"Sample rate = \",1e6,\n"
                      "\"Time (s)\",\"Voltage (V)\"\n0,0.5\n1e-6,0.7\n2e-6,0.1\n3e-6,-0.2\n")
        << "detected" << 2 << std::vector<double>{0.5, 0.7, 0.1, -0.2};
    // A lone CR ends a line here, whereas read_csv_text takes such a file as a single line. The
    // samples are in field 1, and the marker fields after them are not chosen.
    QTest::newRow("# lines, samples with two marker fields, CR-only line ends")
        << QByteArray("#CLOCK=4.0e+009\r#SIZE=4\r1.000,0,0\r0.5,0,0\r-1,0,0\r0.2,1,0\r")
        << "detected" << 1 << std::vector<double>{1, 0.5, -1, 0.2};
    QTest::newRow("one value per line, no heading")
        << QByteArray("0.0158\n0.0161\n0.0170\n0.0162\n") << "detected" << 1
        << std::vector<double>{0.0158, 0.0161, 0.0170, 0.0162};
    // 2500 and 1e-05 stand in the time field, yet the text beside them keeps these lines out of
    // the block.
    QTest::newRow("settings lines with numbers in field 1")
        << QByteArray("2500,Record Length\n1e-05,Sample Interval\nTime,Volt\n"
                      "0,1.5\n1e-05,1.7\n2e-05,1.2\n")
        << "detected" << 2 << std::vector<double>{1.5, 1.7, 1.2};
    QTest::newRow("label lines, then names, then data")
        << QByteArray("Record Length,Analog:4\nSample Interval,0.5\nSource,CH1\nSecond,Volt\n"
                      "0.0000,1.16\n0.0002,1.20\n0.0004,1.04\n0.0006,0.98\n")
        << "detected" << 2 << std::vector<double>{1.16, 1.20, 1.04, 0.98};
    QTest::newRow("index from 22, line 1 is data")
        << QByteArray("22,0.5\n23,0.7\n24,0.2\n25,-0.1\n") << "detected" << 2
        << std::vector<double>{0.5, 0.7, 0.2, -0.1};
    QTest::newRow("time from a negative start, no names")
        << QByteArray("-2e-3,0.1\n-1e-3,0.4\n0,0.3\n1e-3,-0.2\n") << "detected" << 2
        << std::vector<double>{0.1, 0.4, 0.3, -0.2};
    // The steps are 0.34, 0.33, 0.33 and 0.34. They differ by one unit of the last written digit,
    // which rounding alone explains, so the column still counts as an axis.
    QTest::newRow("time written with few digits: steps within the last digit")
        << QByteArray("0.33,5\n0.67,7\n1.00,4\n1.33,6\n1.67,2\n") << "detected" << 2
        << std::vector<double>{5, 7, 4, 6, 2};
    // Blanks and tabs are dropped around a field and also inside its quotes, so \" 1.5\" gives
    // 1.5.
    QTest::newRow("CR LF, blanks and quotes around numbers")
        << QByteArray("X,CH1\r\n 0 , \" 1.5\" \r\n1,\t2.5\r\n2 , -0.5\r\n") << "detected" << 2
        << std::vector<double>{1.5, 2.5, -0.5};
    // A blank line neither ends the block nor adds a sample of 0.
    QTest::newRow("blank lines inside the block and after it")
        << QByteArray("t,v\n0,1.5\n\n1,2.5\n2,0.5\n\n\n") << "detected" << 2
        << std::vector<double>{1.5, 2.5, 0.5};
    // The text line ends the block for good: 3,9 would continue the index but is not read.
    QTest::newRow("a footer after the block")
        << QByteArray("t,v\n0,1.5\n1,2.5\n2,0.5\nEnd of data\n3,9\n") << "detected" << 2
        << std::vector<double>{1.5, 2.5, 0.5};
    QTest::newRow("semicolons") << QByteArray("t;v\n0;1.5\n1;2.5\n2;0.5\n") << "detected" << 2
                                << std::vector<double>{1.5, 2.5, 0.5};
    QTest::newRow("tabs") << QByteArray("t\tv\n0\t1.5\n1\t2.5\n2\t0.5\n") << "detected" << 2
                          << std::vector<double>{1.5, 2.5, 0.5};
    // Both columns rise in even steps. Only the first is taken as the axis, so a signal that
    // happens to be a ramp is not lost.
    QTest::newRow("a ramp beside its index")
        << QByteArray("0,0.0\n1,0.1\n2,0.2\n3,0.3\n") << "detected" << 2
        << std::vector<double>{0, 0.1, 0.2, 0.3};
    // Even steps alone do not make a lone column an axis. The refusal row with only a time column
    // differs from this one by its heading.
    QTest::newRow("a bare ramp") << QByteArray("1\n2\n3\n4\n") << "detected" << 1
                                 << std::vector<double>{1, 2, 3, 4};
    QTest::newRow("six columns of a table, not a count in field 6")
        << QByteArray("a,b,c,d,e,f\n1,2,3,4,5,6\n3,1,2,5,6,7\n") << "detected" << 1
        << std::vector<double>{1, 3};
    // A scope's settings per channel above the names: "NO" is a setting's
    // value, not the heading "No." of an index column.
    QTest::newRow("settings values above the names, quoted")
        << QByteArray("\"Model = \",\"SDX\",\"SDX\"\r\n\"Inverted = \",\"NO\",\"NO\"\r\n"
                      "\"Probe: \",\"#\",\"10X\"\r\n"
                      "\"Time\",\"CH1\",\"CH2\"\r\n0,0.5,1\r\n1e-6,0.7,2\r\n2e-6,0.1,3\r\n")
        << "detected" << 2 << std::vector<double>{0.5, 0.7, 0.1};
    // The names line has one field, so the nearest text above field 2 is the NO two lines up. It
    // must not turn the channel into an index column.
    QTest::newRow("a setting's value the nearest text of a field with no name")
        << QByteArray("Inverted = ,NO,NO\nTime\n0,0.5,1\n1e-6,0.7,2\n2e-6,0.1,3\n")
        << "detected" << 2 << std::vector<double>{0.5, 0.7, 0.1};
    // The # stands above CH1 and CH2 in the same fields; the nearer name decides, so field 2
    // remains a sample column.
    QTest::newRow("the column's own name, not a word two lines above it")
        << QByteArray("Channel,#,#\nTime,CH1,CH2\n0,0.5,1\n1e-6,0.7,2\n2e-6,0.1,3\n")
        << "detected" << 2 << std::vector<double>{0.5, 0.7, 0.1};
    QTest::newRow("quoted fields separated by semicolons")
        << QByteArray("\"t\";\"v\"\n\"0\";\"1.5\"\n\"1\";\"2.5\"\n\"2\";\"0.5\"\n")
        << "detected" << 2 << std::vector<double>{1.5, 2.5, 0.5};
    // Splitting at the commas would tear the quoted names apart; only the tabs outside the quotes
    // separate fields.
    QTest::newRow("quoted fields separated by tabs, commas inside the quotes")
        << QByteArray("\"Time, s\"\t\"Volt, V\"\n\"0\"\t\"1.5\"\n\"1\"\t\"2.5\"\n\"2\"\t\"0.5\"\n")
        << "detected" << 2 << std::vector<double>{1.5, 2.5, 0.5};
    // Split at commas, each line would be one field starting with a quoted 0, 1 or 2 and followed
    // by more text. If that passed for a number, the result would be column 1 with 0, 1, 2.
    QTest::newRow("a quoted number with more after its quote is no number")
        << QByteArray("\"0\";1.5\n\"1\";2.5\n\"2\";0.5\n") << "detected" << 2
        << std::vector<double>{1.5, 2.5, 0.5};
    QTest::newRow("written layout: count in field 6 of line 2")
        << QByteArray("Volt,Time,,,,Record Length\n0.00,0.0,,,,3\n0.71,0.1\n1.00,0.2\n")
        << "written" << 1 << std::vector<double>{0, 0.71, 1};
    // The count of 3 is kept although two lines follow the heading, so the third sample is filled
    // with 0.
    QTest::newRow("written layout with CR LF and a blank before the count")
        << QByteArray("h\r\n2.5,,,,, 3\r\n7\r\n") << "written" << 1 << std::vector<double>{2.5, 7, 0};
}

void tst_csv_layout::shapes()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, layout);
    QFETCH(int, column);
    QFETCH(std::vector<double>, samples);
    const csv_contents read = read_csv_layout(view(file));
    // Checked first, so that a refused file fails with its refusal and not with a mismatch of the
    // samples.
    QCOMPARE(read.layout.refusal, csv_refusal::none);
    QCOMPARE(QString(layout_name(read.layout.kind)), layout);
    QCOMPARE(read.layout.column, column);
    QCOMPARE(read.csv.samples, samples);
    QCOMPARE(read.csv.count, int(samples.size()));
    // The whole text was passed, so the line count is exact and nothing can follow it.
    QVERIFY(!read.layout.more_lines);

    // The range a save writes holds every sample.
    for (double sample : read.csv.samples)
        QVERIFY(read.csv.range_min < sample && sample < read.csv.range_max);
}

// Each sample is the double nearest to its text, to the bit, also where the
// short way of reading a number ends and the full conversion takes over.
void tst_csv_layout::sample_values_data()
{
    QTest::addColumn<QByteArray>("text");
    // The texts sit around the limits of exact arithmetic: 9007199254740993 is 2^53 + 1, which no
    // double can hold, and 1e22 is the last power of ten that a double holds exactly, 1e23 being
    // the first that has to be rounded. -0.00000 checks that the sign of a zero survives.
    for (const char *text :
         {"0.1", "-0.1", "-0.00000", "4.35", "2.675", "1.", ".5", "-.5", "1.e5", "0.1e1",
          "123456789012345", "1234567890123456", "9007199254740993", "0.000000000000001",
          "00000000000000.1", "1e22", "1e23", "1.5e-22", "1.5e-23", "-7.0e-3", "+3.25E+2",
          "99999999999999.9", "0.30000000000000004"})
        QTest::newRow(text) << QByteArray(text);
}

void tst_csv_layout::sample_values()
{
    QFETCH(QByteArray, text);
    // The text is read on the first and the last data line. The 0.5 between them makes the column
    // go out and come back, so it does not rise like an axis.
    const QByteArray file = "volts\n" + text + "\n0.5\n" + text + "\n";
    const csv_contents read = read_csv_layout(view(file));
    QCOMPARE(read.layout.refusal, csv_refusal::none);
    QCOMPARE(read.csv.samples.size(), std::size_t(3));

    // std::from_chars accepts no leading plus, so the sign is skipped here and a minus is applied
    // after the conversion.
    const char *first = text.constData() + (text[0] == '-' || text[0] == '+' ? 1 : 0);
    double expected = 0.0;
    const auto parsed = std::from_chars(first, text.constData() + text.size(), expected);
    QVERIFY(parsed.ec == std::errc());
    if (text[0] == '-')
        expected = -expected;
    // Compares the bytes because == treats -0.0 and 0.0 as equal. Samples 0 and 2 are the two
    // copies of the text; 17 digits in the message are enough to tell any two doubles apart.
    for (std::size_t i : {std::size_t(0), std::size_t(2)})
        QVERIFY2(std::memcmp(&read.csv.samples[i], &expected, sizeof expected) == 0,
                 qPrintable(QString::number(read.csv.samples[i], 'g', 17)));
}

void tst_csv_layout::refusals_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<csv_refusal>("refusal");
    QTest::addColumn<QString>("reason");
    const QString no_numbers =
        "no line holds only numbers (a decimal comma is not read as a decimal point)";
    QTest::newRow("empty file") << QByteArray() << csv_refusal::no_numbers << no_numbers;
    QTest::newRow("names only") << QByteArray("Time,Volt\r\n") << csv_refusal::no_numbers
                                << no_numbers;
    // Neither separator gives a line of numbers: split at semicolons a field is 0,5 and split at
    // commas the middle field is 5;1.
    QTest::newRow("decimal commas") << QByteArray("t;v\n0,5;1,5\n1,0;2,5\n1,5;0,5\n")
                                    << csv_refusal::no_numbers << no_numbers;
    // Field 2 is numeric throughout, but there is no line without text. The settings beside the
    // data in the shapes table are accepted with two such lines at their end.
    QTest::newRow("numbers beside text on every line")
        << QByteArray("a,1\nb,2\nc,3\n") << csv_refusal::no_numbers << no_numbers;
    // Both columns step evenly under axis names, so neither is offered as samples, unlike the ramp
    // beside its index, which has no names.
    QTest::newRow("an index and a time column")
        << QByteArray("Index,Time\n0,0\n1,0.001\n2,0.002\n") << csv_refusal::no_sample_column
        << "no column holds samples: every numeric column is an index or time axis";
    QTest::newRow("a time column alone")
        << QByteArray("Time (s)\n0\n0.001\n0.002\n") << csv_refusal::no_sample_column
        << "no column holds samples: every numeric column is an index or time axis";
    QTest::newRow("a single data line")
        << QByteArray("Time,Volt\nunits,V\n0,1.5\n") << csv_refusal::one_line
        << "only one line of numbers (line 3), no waveform";
}

void tst_csv_layout::refusals()
{
    QFETCH(QByteArray, file);
    QFETCH(csv_refusal, refusal);
    QFETCH(QString, reason);
    const csv_contents read = read_csv_layout(view(file));
    QCOMPARE(read.layout.refusal, refusal);
    // The second argument selects the language: true gives the English text compared here, while
    // the other text only has to exist.
    QCOMPARE(refusal_reason(read.layout, true), reason);
    QVERIFY(!refusal_reason(read.layout, false).isEmpty());
    // A refusal leaves no partial samples that a caller could mistake for a waveform.
    QVERIFY(read.csv.samples.empty());
}

void tst_csv_layout::overrides_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<csv_layout_choice>("choice");
    // 0 asks for no particular column and leaves the choice to the reader.
    QTest::addColumn<int>("asked");
    QTest::addColumn<QString>("layout");
    QTest::addColumn<int>("column");
    QTest::addColumn<std::vector<double>>("samples");

    const QByteArray written = "h\n0.5,,,,,3\n1\n2\n";
    const QByteArray channels = "X,CH1,CH2\n0,1.5,-1\n1,2.5,-2\n2,0.5,-3\n";
    // The samples would be the same if the count in field 6 were used; only the layout name shows
    // that it was ignored.
    QTest::newRow("plain ignores the count") << written << csv_layout_choice::plain << 0 << "plain" << 1
                                             << std::vector<double>{0.5, 1, 2};
    QTest::newRow("column of the second channel")
        << channels << csv_layout_choice::automatic << 3 << "detected" << 3
        << std::vector<double>{-1, -2, -3};
    // A column asked for is taken even though it is the index that detection would pass over.
    QTest::newRow("plain, index column asked for")
        << channels << csv_layout_choice::plain << 1 << "plain" << 1 << std::vector<double>{0, 1, 2};
    // With no field 6 the count falls back to 2, so the third data line, 0.5, is not read.
    QTest::newRow("written on a file without a count")
        << channels << csv_layout_choice::written << 2 << "written" << 2
        << std::vector<double>{1.5, 2.5};
    QTest::newRow("written, samples from field 2")
        << QByteArray("h\n0,7,,,,3\n1,8\n2,9\n") << csv_layout_choice::automatic << 2 << "written" << 2
        << std::vector<double>{7, 8, 9};
}

void tst_csv_layout::overrides()
{
    QFETCH(QByteArray, file);
    QFETCH(csv_layout_choice, choice);
    QFETCH(int, asked);
    QFETCH(QString, layout);
    QFETCH(int, column);
    QFETCH(std::vector<double>, samples);
    csv_options options;
    options.layout = choice;
    options.column = asked;
    const csv_contents read = read_csv_layout(view(file), options);
    QCOMPARE(read.layout.refusal, csv_refusal::none);
    QCOMPARE(QString(layout_name(read.layout.kind)), layout);
    QCOMPARE(read.layout.column, column);
    QCOMPARE(read.csv.samples, samples);

    // A column that holds no number on a line of the block is refused,
    // naming the line.
    options.column = 9;
    // Only the layouts that look for a block of numbers are checked. The written layout is left
    // out; read_csv_text, its plain reader, turns a field without a number into 0 instead of
    // refusing. The files have at most six fields, so field 9 is missing on each line.
    if (choice != csv_layout_choice::written && layout != "written") {
        const csv_contents wrong = read_csv_layout(view(file), options);
        QCOMPARE(wrong.layout.refusal, csv_refusal::column_not_a_number);
        QCOMPARE(refusal_reason(wrong.layout, true),
                 QString("field 9 of line %1 is not a number").arg(wrong.layout.first_line));
    }
}

void tst_csv_layout::written_count_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<long long>("extra_lines");
    QTest::addColumn<QString>("of_a_larger_file"); // the extra lines, when the text is a start
    QTest::newRow("exactly its count") << QByteArray("h\n1,,,,,3\n2\n3\n") << 0LL << "0";
    // The count takes 1 and 2, leaving 3 and 4 as extra lines; the blank line is not counted. If
    // the text is only the start of a file, further numeric lines could follow, so the number
    // becomes a lower bound.
    QTest::newRow("two numeric lines more")
        << QByteArray("h\n1,,,,,2\n2\n3\n4\n\n") << 2LL << "more than 2";
    // The text beside the 9 ends the counting at once, so the 5 after it is not counted. Because
    // the end was seen, the 0 is exact even for the start of a larger file.
    QTest::newRow("a text line after the count")
        << QByteArray("h\n1,,,,,2\n2\n9,not read\n5\n") << 0LL << "0";
    // The 3 is one line too many, and the text line then closes the block, so no \"more than\" is
    // needed.
    QTest::newRow("numeric lines, then text")
        << QByteArray("h\n1,,,,,2\n2\n3\nend\n") << 1LL << "1";
    QTest::newRow("fewer lines than the count") << QByteArray("h\n1,,,,,9\n2\n") << 0LL << "0";
}

void tst_csv_layout::written_count()
{
    QFETCH(QByteArray, file);
    QFETCH(long long, extra_lines);
    QFETCH(QString, of_a_larger_file);
    const csv_contents read = read_csv_layout(view(file));
    QCOMPARE(read.layout.kind, csv_layout_kind::written);
    QCOMPARE(read.layout.extra_lines, extra_lines);
    QCOMPARE(data_line_count(read.layout, true), QString::number(extra_lines));
    // The last argument false says that the text is only the start of a file; the empty braces
    // keep the default options.
    QCOMPARE(data_line_count(read_csv_layout(view(file), {}, false).layout, true), of_a_larger_file);
    // The samples are the written reader's, to the byte.
    const csv_samples written = read_csv_text(view(file));
    // Both readers get the same text, so a change to how one of them fills, counts or cuts samples
    // has to be matched in the other.
    QCOMPARE(read.csv.samples, written.samples);
    QCOMPARE(read.csv.count_text, written.count_text);
    QCOMPARE(read.csv.present, written.present);
}

void tst_csv_layout::longer_than_a_waveform()
{
    const QByteArray file = long_export(sample_count + 1000);
    const csv_contents whole = read_csv_layout(view(file));
    // The lines are counted past the end of the waveform, 33768 here, while the samples stop at
    // 32768.
    QCOMPARE(whole.layout.data_lines, sample_count + 1000LL);
    QVERIFY(!whole.layout.more_lines);
    QCOMPARE(int(whole.csv.samples.size()), sample_count);
    // The last sample kept has index 32767, a multiple of 7, so its value is -3; a reader that
    // dropped or doubled a line would end on another value.
    QCOMPARE(whole.csv.samples.back(), double((sample_count - 1) % 7 - 3));
    QCOMPARE(data_line_count(whole.layout, true), QString("33768"));

    // Only the start of a larger file: the count is a lower bound.
    const csv_contents part = read_csv_layout(view(file), {}, false);
    QVERIFY(part.layout.more_lines);
    QCOMPARE(data_line_count(part.layout, true), QString("more than 33768"));
    QCOMPARE(data_line_count(part.layout, false), QString("超过 33768"));
}

// Only the lines the reader takes count against what it reads: blank lines
// (a CR CR LF line end leaves one after every line) and a long preamble
// never cut samples, and a cut names the samples really read.
void tst_csv_layout::line_budget_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("layout");
    QTest::addColumn<int>("samples");     // read
    QTest::addColumn<long long>("lines"); // data lines counted

    // Writes the same lines as long_export but without a heading and with a line end of choice.
    auto lines = [](int count, const char *end) {
        QByteArray text;
        for (int i = 0; i < count; ++i)
            text += QByteArray::number(i * 1e-6, 'g', 8) + ',' + QByteArray::number(i % 7 - 3) + end;
        return text;
    };
    QByteArray preamble;
    for (int i = 0; i < 1000; ++i)
        preamble += "Setting " + QByteArray::number(i) + ",value\n";
    // The first CR ends the data line and the CR LF after it ends a blank one, so 17000 samples
    // take 34000 lines, more than the 32768 of a waveform. Counting blank lines would cut the
    // samples short.
    QTest::newRow("CR CR LF, 17000 samples") << "t,v\r\r\n" + lines(17000, "\r\r\n") << "detected" << 17000
                                             << 17000LL;
    QTest::newRow("CR CR LF, a whole waveform") << "t,v\r\r\n" + lines(sample_count, "\r\r\n") << "detected"
                                                << sample_count << (long long)sample_count;
    // Settings, names and data make 33001 lines, again above 32768, yet the 32000 samples have to
    // arrive complete.
    QTest::newRow("1000 lines of settings, 32000 samples") << preamble + "t,v\n" + lines(32000, "\n") << "detected"
                                                           << 32000 << 32000LL;
    // Here the data itself is longer than a waveform: the samples stop at 32768, but the 33000
    // lines are still counted.
    QTest::newRow("1000 lines of settings, 33000 samples") << preamble + "t,v\n" + lines(33000, "\n") << "detected"
                                                           << sample_count << 33000LL;
}

void tst_csv_layout::line_budget()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, layout);
    QFETCH(int, samples);
    QFETCH(long long, lines);
    // QBuffer reads from the array it is pointed at, so file has to stay in place until the
    // reading is done.
    QBuffer buffer(&file);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    const csv_reading read = read_csv_device(buffer);
    QVERIFY2(read.status.ok(), qPrintable(problem_text(read.status, true)));
    QCOMPARE(QString(layout_name(read.layout.kind)), layout);
    QCOMPARE(int(read.csv.samples.size()), samples);
    // The written layout reports its lines in present, the other layouts in data_lines.
    QCOMPARE(read.layout.kind == csv_layout_kind::written ? read.csv.present : read.layout.data_lines, lines);
    QVERIFY(!read.layout.more_lines);
}

void tst_csv_layout::long_block_counted_from_the_file()
{
    // More lines than the reader keeps: not read on, not even to count them.
    QByteArray file = long_export(50000);
    QBuffer buffer(&file);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    const csv_reading read = read_csv_device(buffer);
    QVERIFY(read.status.ok());
    // Once reading stops early, data_lines falls back to the number of samples kept and more_lines
    // marks it as a lower bound, so 50000 lines are reported as more than 32768.
    QCOMPARE(read.layout.data_lines, qint64(sample_count));
    QVERIFY(read.layout.more_lines);
    QCOMPARE(data_line_count(read.layout, true), QString("more than 32768"));
    QCOMPARE(int(read.csv.samples.size()), sample_count);

    // Within the lines the reader takes, the count is exact.
    QByteArray fits = long_export(sample_count + 100);
    QBuffer fits_buffer(&fits);
    QVERIFY(fits_buffer.open(QIODevice::ReadOnly));
    const csv_reading fits_read = read_csv_device(fits_buffer);
    // 32868 lines are more than a waveform but few enough to be read to the end, so the count is
    // exact and not cut to 32768.
    QCOMPARE(fits_read.layout.data_lines, sample_count + 100LL);
    QVERIFY(!fits_read.layout.more_lines);

    // A block that never ends is read no further than the lines kept.
    endless_device endless("t,v\n", "0.001,-0.25\n");
    const csv_reading endless_read = read_csv_device(endless);
    QVERIFY(endless_read.status.ok());
    QVERIFY(endless_read.layout.more_lines);
    QCOMPARE(endless_read.layout.data_lines, qint64(sample_count));
    // The lines kept take 32768 * 12 bytes, about 393 KB. The limit of 2 MiB leaves room for
    // reading ahead in blocks, yet fails a reader that goes on through the endless block.
    QVERIFY2(endless.handed_out() < 2 * 1024 * 1024, qPrintable(QString::number(endless.handed_out())));

    // Lines that end with a lone CR are lines, not one line too long.
    QByteArray cr_only = long_export(2000).replace('\n', '\r');
    QBuffer cr_buffer(&cr_only);
    QVERIFY(cr_buffer.open(QIODevice::ReadOnly));
    const csv_reading cr_read = read_csv_device(cr_buffer);
    QVERIFY2(cr_read.status.ok(), qPrintable(problem_text(cr_read.status, true)));
    QCOMPARE(int(cr_read.csv.samples.size()), 2000);
}

void tst_csv_layout::block_cut_by_a_long_line_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("reason"); // empty: read
    // One byte above the limit, not counting the line end, is the shortest line that has to be
    // refused.
    const QByteArray long_line = QByteArray(csv_line_limit + 1, 'x') + '\n';
    QTest::newRow("a short block, a long line, a longer block")
        << "t,v\n0,1\n1,2\nend\n" + long_line + "0,1\n1,2\n2,3\n"
        << QString("line 5 is longer than %1 bytes").arg(csv_line_limit);
    QTest::newRow("no numbers before the long line")
        << "Time,Volt\n" + long_line + "0,1\n1,2\n"
        << QString("line 2 is longer than %1 bytes").arg(csv_line_limit);
    // The waveform is complete before the long line is reached, so that line cannot change the
    // samples and the file is read without a problem.
    QTest::newRow("a full waveform before the long line")
        << long_export(sample_count) + long_line << QString();
}

void tst_csv_layout::block_cut_by_a_long_line()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, reason);
    QBuffer buffer(&file);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    const csv_reading read = read_csv_device(buffer);
    // The buffer itself can be read, so a refusal must be about the content of the file and not
    // about the device.
    QVERIFY(read.status.problem != file_problem::unreadable);
    QCOMPARE(read.status.ok(), reason.isEmpty());
    // A successful status has an empty text, so this one comparison covers the rows that are read
    // and those that are refused.
    QCOMPARE(problem_text(read.status, true), reason);
    if (read.status.ok())
        QCOMPARE(int(read.csv.samples.size()), sample_count);
}

QTEST_GUILESS_MAIN(tst_csv_layout)
#include "tst_csv_layout.moc"
