// tonara-cli with files of any kind: special files are refused at once and
// never replaced, names are taken byte for byte, and nothing is written that
// could not be read back.
#include "cli_run.h"

#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace cli_test;

namespace {

// A run that must end well within the time a blocked open would take;
// killed when it does not.
run_result run_briefly(const QString &program, const QStringList &arguments)
{
    // The leak checker's list of suppressions is not the program's output.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Options already in the environment are extended, not replaced, so a test runner's own leak
    // settings still reach the program. The entries of this variable are joined by colons: "a=1"
    // becomes "a=1:print_suppressions=0".
    const QString leak_options = environment.value("LSAN_OPTIONS");
    environment.insert("LSAN_OPTIONS", leak_options.isEmpty()
                                           ? QString("print_suppressions=0")
                                           : leak_options + ":print_suppressions=0");
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    run_result result;
    // finished stays false both when ten seconds pass and when the program ends by a signal, so a
    // crash cannot pass for a quick refusal. Callers check finished before they trust the status
    // or the two streams, which are filled in either way.
    result.finished = process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit;
    // Waiting again after the kill lets the child be reaped before process goes out of scope; a
    // QProcess must not be destroyed while its program still runs.
    if (!result.finished) {
        process.kill();
        process.waitForFinished();
    }
    result.status = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

// tonara-cli run by the shell, so that the arguments (written with the
// shell's printf escapes) can hold any bytes.
run_result run_with_bytes(const QString &directory, const QString &arguments)
{
    QProcess process;
    process.setWorkingDirectory(directory);
    // The first word after the shell's command string becomes $0, so the program's path needs no
    // quoting inside that string. Through exec the program takes the shell's place, and the status
    // and output read back are its own. The arguments are pasted in as shell text, so a caller has
    // to quote them for the shell itself.
    process.start("/bin/sh", {"-c", "exec \"$0\" " + arguments, TONARA_CLI});
    return wait_for(process);
}

// A heading, then the samples 0.5, -0.25 and 0.125. The 3 in field 6 of the second line is the
// sample count.
const QByteArray three_samples = "time,volts\n0.5,,,,,3\n-0.25\n0.125\n";

} // namespace

// Each test makes its own scratch folder, so the tests share no files and can run alone or in any
// order. A slot ending in _data supplies the rows for the test of the same name.
class tst_cli_files : public QObject
{
    Q_OBJECT

private slots:
    void special_input_is_refused_at_once_data();
    void special_input_is_refused_at_once();
    void special_output_stays_untouched_data();
    void special_output_stays_untouched();
    void names_are_bytes();
    void samples_too_long_for_a_value_are_not_written();
    void file_past_two_gigabytes_reads_as_its_start();
    void table_of_any_kind_data();
    void table_of_any_kind();
};

void tst_cli_files::special_input_is_refused_at_once_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("name");
    // The kind is the exact wording expected in the message, not just a label for the row.
    QTest::addColumn<QString>("kind");
    QTest::newRow("info of a FIFO .csv") << "info" << "fifo.csv" << "a FIFO";
    QTest::newRow("info of a FIFO .wvt") << "info" << "fifo.wvt" << "a FIFO";
    QTest::newRow("convert of a FIFO") << "convert" << "fifo.csv" << "a FIFO";
    QTest::newRow("render of a FIFO") << "render" << "fifo.wvt" << "a FIFO";
    // The link is judged by what it points to, hence the character device. Reading it as a file
    // would not end, since /dev/zero has no end.
    QTest::newRow("info of a link to /dev/zero") << "info" << "zero.csv" << "a character device";
}

// All three nodes are made for each row, and the row picks one by name. Nothing writes to the
// FIFOs, so a plain blocking open for reading would hang; run_briefly turns such a hang into a
// failed check instead of a stuck test.
void tst_cli_files::special_input_is_refused_at_once()
{
    QFETCH(QString, command);
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath("fifo.csv")).constData(), 0600), 0);
    QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath("fifo.wvt")).constData(), 0600), 0);
    QVERIFY(QFile::link("/dev/zero", dir.filePath("zero.csv")));
    QStringList arguments{command, dir.filePath(name)};
    if (command != "info")
        arguments << "-o" << dir.filePath("out.png");

    const run_result r = run_briefly(TONARA_CLI, arguments);
    QVERIFY2(r.finished, "tonara-cli waited on a special file");
    QCOMPARE(r.status, 1);
    // The whole of stderr is compared, so a second message or a stray warning fails the test as
    // well.
    QCOMPARE(r.err, QString("tonara-cli: cannot read %1: it is %2, not a regular file\n")
                        .arg(dir.filePath(name), kind)
                        .toUtf8());
    QVERIFY(!QFile::exists(dir.filePath("out.png")));
}

void tst_cli_files::special_output_stays_untouched_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("command"); // -o follows
    QTest::newRow("synth onto a FIFO") << "a FIFO" << QStringList{"synth"};
    QTest::newRow("convert onto a FIFO")
        << "a FIFO" << QStringList{"convert", QFINDTESTDATA("fixtures/scope.csv")};
    QTest::newRow("synth onto a character device") << "a character device" << QStringList{"synth"};
}

void tst_cli_files::special_output_stays_untouched()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, command);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target = dir.filePath("node.wvt");
    const QByteArray native = QFile::encodeName(target);
    // The node is made under the very name the program is told to write. Making a FIFO needs no
    // privilege, but making a device node does, so that row is skipped for ordinary users.
    if (kind == "a FIFO") {
        QCOMPARE(::mkfifo(native.constData(), 0600), 0);
    } else if (::mknod(native.constData(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
        // A private twin of /dev/null, which the save once replaced.
        QSKIP("a device node cannot be made here (not root)");
    }
    // The state is recorded instead of being compared with the mode asked for, because the umask
    // may have cleared some of those bits. st_mode holds the file type along with the permissions,
    // so a regular file put in the node's place would show here; st_rdev tells one device from
    // another.
    struct stat before{};
    QCOMPARE(::stat(native.constData(), &before), 0);

    const run_result r = run_briefly(TONARA_CLI, command << "-o" << target);
    QVERIFY(r.finished);
    QCOMPARE(r.status, 1);
    QCOMPARE(r.err, QString("tonara-cli: cannot write %1: it is %2, not a regular file\n")
                        .arg(target, kind)
                        .toUtf8());
    struct stat after{};
    QCOMPARE(::stat(native.constData(), &after), 0);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(after.st_rdev, before.st_rdev);
    // QDir::System is needed for a FIFO or device node to be listed at all, and QDir::Hidden
    // brings up a temporary file whose name starts with a dot. The node alone must remain.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden
                                        | QDir::System),
             QStringList{"node.wvt"});
}

// The same table is converted twice, once under a plain name and once under names that are not
// UTF-8, and the two outputs must be equal. Both runs state the same date, so that the time of the
// run cannot make them differ.
void tst_cli_files::names_are_bytes()
{
    // Names that are not valid UTF-8 were once reported missing.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(write_bytes(dir.filePath("plain.csv"), three_samples));
    const run_result plain = run_cli({"convert", dir.filePath("plain.csv"), "--date",
                                      "2024-05-17 14:03:09", "-o", dir.filePath("plain.wvt")});
    QCOMPARE(plain.status, 0);

    // The shell commands below spell these bytes in octal: 0xff is 377, 0xfe is 376 and 0xe9 is
    // 351. The two spellings must be changed together, or the program looks for another file than
    // the one linked here.
    const QByteArray in = QFile::encodeName(dir.path()) + "/in\xff\xfe.csv";
    const QByteArray out = QFile::encodeName(dir.path()) + "/out\xe9.wvt";
    // The system call takes the name as raw bytes, with no passage through QString. A hard link
    // gives the converted file the same content as plain.csv.
    QVERIFY(::link(QFile::encodeName(dir.filePath("plain.csv")).constData(), in.constData()) == 0);
    // The backslashes are doubled so that printf, not the C++ compiler, turns the escapes into
    // bytes. The names are relative to the working directory, which keeps the folder's path out of
    // the shell text.
    const run_result converted = run_with_bytes(
        dir.path(), "convert \"$(printf 'in\\377\\376.csv')\" --date '2024-05-17 14:03:09' "
                    "-o \"$(printf 'out\\351.wvt')\"");
    const run_result shown = run_with_bytes(dir.path(), "info \"$(printf 'in\\377\\376.csv')\"");
    // A message names the file with its own bytes.
    const run_result missing = run_with_bytes(dir.path(), "info \"$(printf 'gone\\377.csv')\"");
    QCOMPARE(missing.status, 1);
    QCOMPARE(missing.err, QByteArray("tonara-cli: cannot read gone\xff.csv: No such file or directory\n"));

    // The file is opened by descriptor because a name decoded to a QString need not encode back to
    // the same bytes. The name given to the QFile plays no part in the reading, and
    // AutoCloseHandle hands it the descriptor to close. If the open fails, bytes stays empty for
    // the comparison at the end.
    QFile written(QFile::decodeName(out));
    const int fd = ::open(out.constData(), O_RDONLY);
    QByteArray bytes;
    if (fd >= 0) {
        QVERIFY(written.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
        bytes = written.readAll();
    }
    ::unlink(in.constData()); // names the directory's own removal cannot spell
    ::unlink(out.constData());
    // These checks wait until both odd names are unlinked: a failing QVERIFY returns from the test
    // at once and would leave them in the folder.
    QVERIFY(converted.finished && shown.finished);
    QVERIFY2(converted.status == 0, converted.err.constData());
    QVERIFY2(shown.status == 0, shown.err.constData());
    QVERIFY(shown.out.contains("3"));
    QCOMPARE(bytes, file_bytes(dir.filePath("plain.wvt")));
}

// With five decimals -1e13 takes 21 characters: the sign, 14 digits, the point and 5 more digits.
// Samples are counted from 1 in the message, so the value after 0.5 is sample 2.
void tst_cli_files::samples_too_long_for_a_value_are_not_written()
{
    // Such a file was once written and reported done, and never opened again.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(write_bytes(dir.filePath("big.csv"), "t,v\n0.5,,,,,3\n-1e13\n0.25\n"));
    const QString target = dir.filePath("kept.wvt");
    // An older file stands at the target so that the test can tell a refusal that leaves it alone
    // from one that has already emptied or removed it.
    QVERIFY(write_bytes(target, "an older file\n"));
    const run_result r = run_cli({"convert", dir.filePath("big.csv"), "-o", target});
    QVERIFY(r.finished);
    QCOMPARE(r.status, 1);
    QCOMPARE(r.err, "tonara-cli: cannot write " + target.toUtf8()
                        + ": sample 2 (-10000000000000.00000) has more characters than a .wvt "
                          "value can hold\n");
    QCOMPARE(file_bytes(target), QByteArray("an older file\n"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"big.csv", "kept.wvt"}));
}

void tst_cli_files::file_past_two_gigabytes_reads_as_its_start()
{
    // Past 2 GiB the whole-file read once gave nothing: two zero samples.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(write_bytes(dir.filePath("small.csv"), three_samples));
    // Both files begin with the same three samples. Growing this one to 2347483648 bytes, beyond
    // what a signed 32-bit size can hold, adds nothing but zero bytes, and the count of 3 in its
    // second line keeps them out of the samples.
    QVERIFY(write_bytes(dir.filePath("huge.csv"), three_samples));
    if (!QFile::resize(dir.filePath("huge.csv"), (qint64(1) << 31) + 200000000))
        QSKIP("the file system cannot make a file past 2 GiB");
    struct stat node{};
    QCOMPARE(::stat(QFile::encodeName(dir.filePath("huge.csv")).constData(), &node), 0);
    // st_blocks counts units of 512 bytes, so the limit of 64 MiB is 131072 blocks. A sparse file
    // holding a few bytes of text stays far below it; more means that the zeros really take up
    // disk space.
    if (qint64(node.st_blocks) * 512 > 64 * 1024 * 1024)
        QSKIP("the file system does not keep sparse files; not filling 2 GiB of disk");

    for (const char *name : {"small", "huge"}) {
        const run_result r = run_cli({"convert", dir.filePath(name + QString(".csv")), "--date",
                                      "2024-05-17 14:03:09", "-o", dir.filePath(name + QString(".wvt"))});
        QVERIFY(r.finished);
        QVERIFY2(r.status == 0, r.err.constData());
    }
    QCOMPARE(file_bytes(dir.filePath("huge.wvt")), file_bytes(dir.filePath("small.wvt")));
}

void tst_cli_files::table_of_any_kind_data()
{
    // How the table is made in a scratch folder: its bytes, or a node of a
    // kind; "stdin:" names what stdin is given, the table then being "-".
    QTest::addColumn<QString>("node");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error"); // empty: read, and the same file as --harmonic 3:10:0
    const QByteArray row = "3:10:0\n";
    QTest::newRow("regular, CR LF and comments") << "file" << QByteArray("# odd\r\n\r\n  3:10:0\r\n") << "";
    QTest::newRow("FIFO, never waited on") << "fifo" << QByteArray() << "it is a FIFO, not a regular file";
    QTest::newRow("device") << "device" << QByteArray() << "it is a character device, not a regular file";
    QTest::newRow("directory") << "directory" << QByteArray() << "it is a directory, not a regular file";
    // Its first line once read as the whole table, silently.
    QTest::newRow("sparse past 2 GiB") << "sparse" << row << "line 2 holds a NUL byte";
    // The length is given because a QByteArray made from a plain C string would end at the NUL:
    // one NUL and seven characters make 8. The literal is split because "\03" would be read as a
    // single octal escape. The next row is split for the same reason, with 6 + 1 + 7 = 14 bytes.
    QTest::newRow("NUL before a row") << "file" << QByteArray("\0" "3:10:0\n", 8) << "line 1 holds a NUL byte";
    QTest::newRow("NUL after a row") << "file" << QByteArray("3:10:0\0" "5:20:0\n", 14) << "line 1 holds a NUL byte";
    QTest::newRow("overlong line") << "file" << row + QByteArray(100 * 1024 * 1024, '0') + '\n'
                                   << "line 2 is longer than 256 bytes";
    // The row and 2000 empty lines make 2001 lines in 2007 bytes, so the limit on lines is met
    // long before the one on length. Empty lines count towards it.
    QTest::newRow("too many lines") << "file" << row + QByteArray(2000, '\n') << "it has more than 1024 lines, more than any table of harmonics";
    QByteArray comments;
    // Each comment line has 203 bytes, so the loop ends after 323 of them, at 65569 bytes. That is
    // past 64 KiB while the lines stay under 256 bytes and their number under 1024, so no other
    // limit can answer first.
    while (comments.size() <= 64 * 1024)
        comments += "# " + QByteArray(200, 'x') + '\n';
    QTest::newRow("too long") << "file" << row + comments << "it is longer than 64 KiB, more than any table of harmonics";
    QTest::newRow("unreadable") << "unreadable" << row << "Permission denied";
    // A regular file whose reads fail, for root too.
    QTest::newRow("read fails") << "failing" << QByteArray() << "Input/output error";
    QTest::newRow("stdin from a pipe") << "stdin:pipe" << row << "";
    // A device named as the table is refused for its kind, but the same device on stdin is read,
    // and it is its first byte that is refused.
    QTest::newRow("stdin from /dev/zero") << "stdin:/dev/zero" << QByteArray() << "line 1 holds a NUL byte";
}

void tst_cli_files::table_of_any_kind()
{
    QFETCH(QString, node);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString table = dir.filePath("table.txt");
    const QByteArray native = QFile::encodeName(table);
    if (node == "file" || node == "sparse" || node == "unreadable") {
        QVERIFY(write_bytes(table, bytes));
    } else if (node == "fifo") {
        QCOMPARE(::mkfifo(native.constData(), 0600), 0);
    } else if (node == "device") {
        QVERIFY(QFile::link("/dev/zero", table));
    } else if (node == "failing") {
        // "self" is resolved by the process that opens the link, so the program meets its own
        // memory. The node counts as a regular file and passes a check of its kind, but nothing is
        // mapped at address 0 and the first read fails.
        QVERIFY(QFile::link("/proc/self/mem", table));
    } else if (node == "directory") {
        QVERIFY(QDir(dir.path()).mkdir("table.txt"));
    }
    if (node == "sparse" && !QFile::resize(table, (qint64(3) << 30)))
        QSKIP("the file system cannot make a file past 2 GiB");
    if (node == "unreadable") {
        if (::geteuid() == 0)
            QSKIP("every file is readable to root");
        QCOMPARE(::chmod(native.constData(), 0), 0);
    }

    const QString output = dir.filePath("out.wvt");
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LSAN_OPTIONS", environment.value("LSAN_OPTIONS") + ":print_suppressions=0");
    process.setProcessEnvironment(environment);
    if (node == "stdin:pipe") {
        // QProcess opens this file when the program is started, so it is in time to write it on
        // the next line.
        process.setStandardInputFile(dir.filePath("piped"));
        QVERIFY(write_bytes(dir.filePath("piped"), bytes));
    } else if (node.startsWith("stdin:")) {
        // "stdin:" has six characters; what follows is the path to connect, so "stdin:/dev/zero"
        // gives "/dev/zero".
        process.setStandardInputFile(node.mid(6));
    }
    const bool from_stdin = node.startsWith("stdin:");
    process.start(TONARA_CLI, {"synth", "--table", from_stdin ? "-" : table, "--date",
                               "2024-05-17 14:03:09", "-o", output});
    const run_result r = wait_for(process, 20000);
    QVERIFY2(r.finished, "tonara-cli waited on its table");
    if (error.isEmpty()) {
        QVERIFY2(r.status == 0, r.err.constData());
        // A table that is accepted must lead to the same bytes as its one row given as an option,
        // so the comparison covers the parsing and not just the exit status.
        const QString direct = dir.filePath("direct.wvt");
        QCOMPARE(run_cli({"synth", "--harmonic", "3:10:0", "--date", "2024-05-17 14:03:09", "-o", direct})
                     .status,
                 0);
        QCOMPARE(file_bytes(output), file_bytes(direct));
        return;
    }
    QCOMPARE(r.status, 1);
    QCOMPARE(QString::fromUtf8(r.err),
             QString("tonara-cli: cannot read %1: %2\n").arg(from_stdin ? "standard input" : table, error));
    // A refused table must not leave an output behind, not even an empty one.
    QVERIFY(!QFile::exists(output));
}

QTEST_MAIN(tst_cli_files)
#include "tst_cli_files.moc"
