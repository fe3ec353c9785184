// Help, version, wrong arguments and refused files: one line on stderr and
// the exit status that says which.
#include "cli_run.h"

#include "build_info.h"

#include <QtTest>

using namespace cli_test;

// Checks what tonara-cli says and which status it returns when it is not simply doing its work.
// Most tests are tables of command lines with the exact text expected on stderr, so rewording a
// message means changing its row here. Status 2 stands for a command line that is refused, 1 for a
// file that cannot be used, and 0 for success, including success with warnings. The refusal tests
// also make sure that no output file appears.
class tst_cli_usage : public QObject
{
    Q_OBJECT

private slots:
    void help_data();
    void help();
    void version();
    void wrong_arguments_data();
    void wrong_arguments();
    void refused_files_data();
    void refused_files();
    void device_rules_data();
    void device_rules();
};

void tst_cli_usage::help_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("usage"); // how the text starts

    QTest::newRow("program") << QStringList{"--help"} << "Usage: tonara-cli COMMAND";
    QTest::newRow("program, short") << QStringList{"-h"} << "Usage: tonara-cli COMMAND";
    for (const char *command : {"synth", "convert", "info", "render", "analyse", "shape", "formula", "fit", "period"}) {
        // The space after the command name makes the match cover the whole word, so the general
        // usage text or that of a longer name would not pass.
        const QString usage = QString("Usage: tonara-cli %1 ").arg(command);
        QTest::newRow(command) << QStringList{command, "--help"} << usage;
        // Help wins over whatever else is wrong on the line.
        QTest::newRow(qPrintable(QString("%1 -h with other arguments").arg(command)))
            << QStringList{command, "-h", "--harmonic", "1:0:0"} << usage;
    }
}

void tst_cli_usage::help()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, usage);

    const run_result r = run_cli(arguments);
    QVERIFY(r.finished);
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(r.status, 0);
    // Only the beginning is compared, which leaves the option descriptions free to change; on
    // failure the whole text is shown.
    QVERIFY2(r.out.startsWith(usage.toUtf8()), r.out.constData());
}

void tst_cli_usage::version()
{
    // The version number is written out here and has to follow a new release, while the date comes
    // from the build itself.
    const QByteArray expected =
        QByteArray("tonara-cli 1.10 (compiled ") + tonara::build_date + ")\n";
    for (const char *option : {"--version", "-v"}) {
        const run_result r = run_cli({option});
        QVERIFY(r.finished);
        QCOMPARE(r.status, 0);
        QCOMPARE(r.out, expected);
        QCOMPARE(r.err, QByteArray());
    }
}

void tst_cli_usage::wrong_arguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message"); // after "tonara-cli: "

    const QString csv = QFINDTESTDATA("fixtures/scope.csv");
    const QString wvt = QFINDTESTDATA("fixtures/header.wvt");

    QTest::newRow("no command") << QStringList() << "no command given (try tonara-cli --help)";
    QTest::newRow("unknown command")
        << QStringList{"draw"} << "unknown command \"draw\" (try tonara-cli --help)";
    // This wording and that of the missing value below are QCommandLineParser's own, which is why
    // they start with a capital and end in a full stop, unlike the messages around them.
    QTest::newRow("unknown option") << QStringList{"synth", "--bogus", "-o", "x.wvt"}
                                    << "synth: Unknown option 'bogus'.";
    QTest::newRow("option without its value") << QStringList{"synth", "-o"}
                                              << "synth: Missing value after '-o'.";
    QTest::newRow("synth without -o") << QStringList{"synth"} << "synth: missing -o FILE";
    QTest::newRow("synth with a stray argument")
        << QStringList{"synth", "extra", "-o", "x.wvt"} << "synth: unexpected argument \"extra\"";
    QTest::newRow("two outputs") << QStringList{"synth", "-o", "a.wvt", "-o", "b.wvt"}
                                 << "synth: -o given more than once";
    // A repeated setting is an error and not a case of the last one winning, even though both
    // values are good.
    QTest::newRow("setting given twice")
        << QStringList{"synth", "--frequency", "1k", "--frequency", "2k", "-o", "x.wvt"}
        << "synth: --frequency given more than once";

    // The harmonic rows, checked as the add dialog checks them.
    auto harmonic = [](const char *given, const QString &why) {
        // The text given serves as row name, as argument and as the quoted part of the message.
        // The two-argument form of arg() fills both places in one pass, so a percent sign in the
        // first text could not be taken for a place marker.
        QTest::newRow(given) << QStringList{"synth", "--harmonic", given, "-o", "x.wvt"}
                             << QString("synth: bad harmonic \"%1\": %2").arg(given, why);
    };
    harmonic("3:10", "expected ORDER:PROPORTION:PHASE");
    harmonic("3:10:0:0", "expected ORDER:PROPORTION:PHASE");
    // Orders 1 and 100 lie just outside the accepted 2..99; order 1 is the fundamental and cannot
    // be added as a harmonic.
    harmonic("1:10:0", "order 1 is not one of 2..99");
    harmonic("100:10:0", "order 100 is not one of 2..99");
    // An order that is not a number gets the same range message, unlike the phase and the
    // proportion, which have separate texts for format and range.
    harmonic("x:10:0", "order x is not one of 2..99");
    // The phase has to be a whole number, so 12.5 is a format error while -1 below is a
    // well-formed number out of range.
    harmonic("3:10:12.5", "Phase data format error !");
    harmonic("3:10:", "Phase data format error !");
    harmonic("3:10:-1", "Phase data error !");
    harmonic("3:ten:0", "Amplitude data format error !");
    harmonic("3::0", "Amplitude data format error !");
    // 0.09 falls under the lowest proportion and 100.5 over the highest; both are numbers, so the
    // range text is expected.
    harmonic("3:0.09:0", "Amplitude data error !");
    harmonic("3:100.5:0", "Amplitude data error !");
    harmonic("3:-3:0", "Amplitude data error !");
    harmonic("3:0.09:-1", "Phase data error !"); // the phase is checked first
    // The order alone decides what counts as a duplicate: the proportions differ, and the second
    // harmonic is the one quoted.
    QTest::newRow("order taken twice")
        << QStringList{"synth", "--harmonic", "3:10:0", "--harmonic", "3:20:0", "-o", "x.wvt"}
        << "synth: bad harmonic \"3:20:0\": order 3 is given more than once";
    QTest::newRow("render checks harmonics too")
        << QStringList{"render", "--harmonic", "5:0:0", "-o", "x.png"}
        << "render: bad harmonic \"5:0:0\": Amplitude data error !";

    QTest::newRow("date in another form")
        << QStringList{"synth", "--date", "17.05.2024 14:03", "-o", "x.wvt"}
        << "synth: bad date \"17.05.2024 14:03\": expected yyyy-MM-dd hh:mm:ss";
    // This date has the right form, but February has no 30th day, so matching the pattern is not
    // enough. The message is the same as for a wrong form.
    QTest::newRow("date that does not exist")
        << QStringList{"synth", "--date", "2024-02-30 10:00:00", "-o", "x.wvt"}
        << "synth: bad date \"2024-02-30 10:00:00\": expected yyyy-MM-dd hh:mm:ss";

    QTest::newRow("convert without input") << QStringList{"convert", "-o", "x.wvt"}
                                           << "convert: missing the CSV file to convert";
    QTest::newRow("convert of a .wvt file")
        << QStringList{"convert", wvt, "-o", "x.wvt"}
        << QString("convert: %1 is read as a .wvt file; convert takes a CSV file").arg(wvt);
    QTest::newRow("info without a file") << QStringList{"info"} << "info: missing the file to inspect";
    QTest::newRow("shape unknown") << QStringList{"shape", "sine"}
                                   << "shape: unknown shape \"sine\" (one of square, pulse, triangle, "
                                      "sawtooth, half-wave, trapezoid, staircase, exponential, sinc, gaussian)";
    // A parameter that exists for another shape is refused, not ignored; --duty belongs to pulse,
    // as the next row shows.
    QTest::newRow("shape, another's parameter") << QStringList{"shape", "square", "--duty", "30"}
                                                << "shape: square takes no --duty";
    // The upper limit is 99.9, so a duty of 100 is just too much.
    QTest::newRow("shape, parameter out of range") << QStringList{"shape", "pulse", "--duty", "100", "-o", "x.wvt"}
                                                   << "shape: duty must be a number from 0.1..99.9";
    QTest::newRow("shape, too many orders") << QStringList{"shape", "square", "--orders", "100"}
                                            << "shape: --orders must be a whole number 2..99, not \"100\"";
    // Positions count from 1: in "1 + sine(t)" the name starts at the fifth character.
    QTest::newRow("formula that does not parse") << QStringList{"formula", "1 + sine(t)", "-o", "x.wvt"}
                                                 << "formula: unknown function 'sine' at 5";
    // The formula parses but divides by zero at the very first sample. It is still reported as a
    // wrong argument, with status 2.
    QTest::newRow("formula not finite") << QStringList{"formula", "1/t"}
                                        << "formula: the formula is not a finite number at t = 0 (sample 0)";
    QTest::newRow("fit without a file") << QStringList{"fit"} << "fit: missing the file to fit";
    QTest::newRow("period without a file") << QStringList{"period"}
                                           << "period: missing the record to take a period from";
    QTest::newRow("analyse of two files")
        << QStringList{"analyse", wvt, csv} << QString("analyse: unexpected argument \"%1\"").arg(csv);
    // The second path is made up by adding a character to the first. The complaint concerns the
    // number of inputs, so it must come before any attempt to read them.
    QTest::newRow("convert of two files without a directory")
        << QStringList{"convert", csv, csv + "2"} << "convert: several files need --out-dir DIR";
    QTest::newRow("render of two files to one image")
        << QStringList{"render", csv, wvt, "-o", "x.png"}
        << "render: -o names the output of one file; give --out-dir DIR for several";
    // 0 and 101 in the next row sit just outside the limits 1..100 at either end.
    QTest::newRow("info, no harmonics") << QStringList{"info", csv, "--harmonics", "0"}
                                        << "info: bad --harmonics \"0\": expected 1..100";
    QTest::newRow("info, too many harmonics") << QStringList{"info", csv, "--harmonics", "101"}
                                              << "info: bad --harmonics \"101\": expected 1..100";
    QTest::newRow("info, no periods") << QStringList{"info", csv, "--periods", "0"}
                                      << "info: bad --periods \"0\": expected a whole number from 1";
    // A period needs at least two samples, so 8 samples allow 8 / 2 = 4 periods and 5 is one too
    // many. This limit depends on the file, yet breaking it counts as a wrong argument.
    QTest::newRow("info, more periods than samples allow")
        << QStringList{"info", wvt, "--periods", "5"} << "info: --periods 5: 8 samples hold at most 4 periods";
    QTest::newRow("render of a file and harmonics")
        << QStringList{"render", csv, "--harmonic", "3:10:0", "-o", "x.png"}
        << "render: give a FILE or --harmonic, not both";
    // 0 and 5 are just outside 1..4, 1.5 and "two" are not whole numbers, and the last is an
    // option given with an empty value. The quotes in the row name keep that empty one readable.
    for (const char *scale : {"0", "5", "1.5", "two", ""})
        QTest::newRow(qPrintable(QString("render at scale \"%1\"").arg(scale)))
            << QStringList{"render", "--scale", scale, "-o", "x.png"}
            << QString("render: bad --scale \"%1\": expected 1..4").arg(scale);
    QTest::newRow("render at two scales")
        << QStringList{"render", "--scale", "2", "--scale", "3", "-o", "x.png"}
        << "render: --scale given more than once";
    QTest::newRow("unknown CSV layout") << QStringList{"info", csv, "--layout", "table"}
                                        << "info: bad --layout \"table\": expected auto, written or plain";
    QTest::newRow("column 0") << QStringList{"convert", csv, "--column", "0", "-o", "x.wvt"}
                              << "convert: bad --column \"0\": expected a field number from 1 to 9999";
    QTest::newRow("column that is not a number")
        << QStringList{"render", csv, "--column", "2nd", "-o", "x.png"}
        << "render: bad --column \"2nd\": expected a field number from 1 to 9999";
    QTest::newRow("layout given twice")
        << QStringList{"info", csv, "--layout", "plain", "--layout", "written"}
        << "info: --layout given more than once";
    // The layout options only make sense for CSV input; the next row expects the same refusal when
    // there is no file at all but harmonics.
    QTest::newRow("layout of a .wvt file") << QStringList{"info", wvt, "--layout", "plain"}
                                           << "info: --layout and --column are for CSV files";
    QTest::newRow("column of harmonics")
        << QStringList{"render", "--harmonic", "3:10:0", "--column", "2", "-o", "x.png"}
        << "render: --layout and --column are for CSV files";
    // The image type is taken from the suffix of the output name, and an unknown one is refused as
    // a wrong argument.
    QTest::newRow("render to an unknown image type")
        << QStringList{"render", csv, "-o", "x.unknownformat"}
        << "render: cannot write images of type \"unknownformat\"; use .png";
}

void tst_cli_usage::wrong_arguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);

    QTemporaryDir dir; // where a wrongly accepted -o would land
    // The temporary directory is the child's working directory, so relative names such as x.wvt in
    // the rows would be created there. The environment is the ordinary one, passed only to reach
    // that third parameter.
    const run_result r = run_cli(arguments, QProcessEnvironment::systemEnvironment(), dir.path());
    QVERIFY(r.finished);
    // The whole of stderr is compared, so an extra warning or a second line fails as well.
    QCOMPARE(QString::fromUtf8(r.err), "tonara-cli: " + message + "\n");
    QCOMPARE(r.status, 2);
    QCOMPARE(r.out, QByteArray());
    // An empty directory shows that the command was refused before it created anything, including
    // under a name other than the one given.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

void tst_cli_usage::refused_files_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("message"); // after "tonara-cli: "

    const QString missing = "/nonexistent/wave.wvt";
    const QString no_length = QFINDTESTDATA("fixtures/no_length.wvt");
    const QString long_value = QFINDTESTDATA("fixtures/long_value.wvt");
    // Swapping the file name in a path already found keeps the directory. The expected message
    // speaks of the name, not of the content.
    const QString text = QFINDTESTDATA("fixtures/header.wvt").replace("header.wvt", "notes.txt");

    // info and render accept both kinds of file and share these rows. convert takes only CSV
    // files, so its missing file further down is named .csv; a .wvt name would bring up another
    // message.
    for (const char *command : {"info", "render"}) {
        const QString c = command;
        QTest::newRow(qPrintable(c + ", missing file"))
            << c << missing << QString("cannot read %1: No such file or directory").arg(missing);
        QTest::newRow(qPrintable(c + ", no [length] line")) << c << no_length
            << QString("%1: file error! (not a valid .wvt file)").arg(no_length);
        QTest::newRow(qPrintable(c + ", over-long value")) << c << long_value
            << QString("%1: file error! (not a valid .wvt file)").arg(long_value);
        QTest::newRow(qPrintable(c + ", neither .wvt nor .csv")) << c << text
            << QString("%1: not read: the name contains neither .wvt nor .csv").arg(text);
    }
    QTest::newRow("convert, missing file") << "convert" << "/nonexistent/wave.csv"
        << "cannot read /nonexistent/wave.csv: No such file or directory";
    const QString axes = QFINDTESTDATA("fixtures/axes.csv");
    // All three commands are expected to refuse this file in the same words, since none of its
    // numeric columns can serve as samples.
    for (const char *command : {"info", "render", "convert"})
        QTest::newRow(qPrintable(QString(command) + ", CSV file without a sample column"))
            << command << axes
            << QString("%1: not read: no column holds samples: every numeric column is an index "
                       "or time axis").arg(axes);
}

void tst_cli_usage::refused_files()
{
    QFETCH(QString, command);
    QFETCH(QString, file);
    QFETCH(QString, message);

    QTemporaryDir dir;
    QStringList arguments{command, file};
    // info writes no file and is run without -o, so the last check below has meaning for render
    // and convert only.
    if (command != "info")
        arguments << "-o" << dir.filePath("out.png");
    const run_result r = run_cli(arguments);
    QVERIFY(r.finished);
    QCOMPARE(QString::fromUtf8(r.err), "tonara-cli: " + message + "\n");
    // Status 1 sets an unusable file apart from the wrong command lines above, which return 2.
    QCOMPARE(r.status, 1);
    QCOMPARE(r.out, QByteArray());
    QVERIFY(!QFile::exists(dir.filePath("out.png")));
}

void tst_cli_usage::device_rules_data()
{
    QTest::addColumn<QStringList>("arguments"); // the command, without -o
    QTest::addColumn<QString>("output");
    QTest::addColumn<QStringList>("problems"); // after "tonara-cli: COMMAND: [warning: ]"

    const QString csv = QFINDTESTDATA("fixtures/scope.csv");
    // The part shared by the name-length messages; each row adds the quoted name and its length.
    const QString long_name = "the device loads only names of at most 8 characters before .wvt; ";
    // Eight characters before .wvt are the most allowed, so this row expects silence and the nine
    // of the next row a warning.
    QTest::newRow("eight characters pass") << QStringList{"synth"} << "abcdefgh.wvt" << QStringList();
    QTest::newRow("nine characters") << QStringList{"synth"} << "abcdefghi.wvt"
                                     << QStringList{long_name + "\"abcdefghi\" has 9"};
    QTest::newRow("long name") << QStringList{"synth"} << "squarewave_long_name.wvt"
                               << QStringList{long_name + "\"squarewave_long_name\" has 20"};
    // "noext" has five characters, so only the suffix rule is broken and a single message is
    // expected.
    QTest::newRow("no suffix") << QStringList{"convert", csv} << "noext"
                               << QStringList{"the device loads only files named *.wvt, not \"noext\""};
    // The suffix must be in small letters, but the capital one is still left out when the length
    // is counted: "SQUAREWAVE" has 10. Both rules are broken, and the order here is the order in
    // which they are reported.
    QTest::newRow("suffix in capitals, long")
        << QStringList{"synth"} << "SQUAREWAVE.WVT"
        << QStringList{"the device loads only files named *.wvt, not \"SQUAREWAVE.WVT\"",
                       long_name + "\"SQUAREWAVE\" has 10"};
    QTest::newRow("another suffix, short name") << QStringList{"synth"} << "square.txt"
                                                << QStringList{"the device loads only files named *.wvt, not \"square.txt\""};
    QTest::newRow("frequency clamped")
        << QStringList{"synth", "--frequency", "3MHz"} << "w.wvt"
        << QStringList{"--frequency \"3MHz\" is beyond the device's range; 2 MHz is written"};
    // A number without a unit is taken as Hz or V. The warnings follow the order frequency,
    // amplitude, offset, and each names the limit that is written in place of the value given.
    QTest::newRow("every setting clamped")
        << QStringList{"convert", csv, "--frequency", "0", "--amplitude", "20", "--offset", "-7 V"} << "w.wvt"
        << QStringList{"--frequency \"0\" is beyond the device's range; 0.001 Hz is written",
                       "--amplitude \"20\" is beyond the device's range; 10 V is written",
                       "--offset \"-7 V\" is beyond the device's range; -5 V is written"};
    // The limits belong to the range, so exactly 2 MHz, 1 mV and 5 V give no warning.
    QTest::newRow("limits themselves pass")
        << QStringList{"synth", "--frequency", "2 MHz", "--amplitude", "1 mV", "--offset", "5"} << "w.wvt"
        << QStringList();
}

// Runs each row twice. Without --strict every problem becomes a warning and the file is still
// written; with it the first problem is an error and nothing is written. A row without problems
// must behave the same both times.
void tst_cli_usage::device_rules()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, output);
    QFETCH(QStringList, problems);

    const QString command = arguments.first();
    for (const bool strict : {false, true}) {
        // A new directory for each pass, otherwise the file written without --strict would still
        // be there when the strict pass checks that none exists.
        QTemporaryDir dir;
        QStringList line = arguments;
        line << "--date" << "2024-05-17 14:03:09" << "-o" << dir.filePath(output);
        if (strict)
            line << "--strict";
        const run_result r = run_cli(line);
        QVERIFY(r.finished);
        QString expected;
        // Only the first problem is expected in strict mode, so "SQUAREWAVE.WVT" brings one line
        // about its suffix here but two warnings in the other mode.
        if (strict && !problems.isEmpty())
            expected = "tonara-cli: " + command + ": " + problems.first() + " (--strict: nothing written)\n";
        else
            for (const QString &problem : problems)
                expected += "tonara-cli: " + command + ": warning: " + problem + "\n";
        QCOMPARE(QString::fromUtf8(r.err), expected);
        const bool refused = strict && !problems.isEmpty();
        QCOMPARE(r.status, refused ? 2 : 0);
        // The file must exist exactly when the run was not refused, so this one line covers both
        // outcomes.
        QCOMPARE(QFile::exists(dir.filePath(output)), !refused);
    }
}

QTEST_MAIN(tst_cli_usage)
#include "tst_cli_usage.moc"
