// The readers over a device: how far they read, what they make of files of
// any size and kind, and that reading in pieces gives what reading the
// whole text gives.
#include "core/files/file_access.h"
#include "core/files/file_reading.h"
#include "core/files/waveform_file.h"

#include <QtTest>

#include <cstring>
#include <future>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <fcntl.h>

using namespace tonara;

namespace {

// A file of a given start followed by a tail repeated up to a given size,
// made up as it is read; counts the bytes handed out. At most piece bytes
// come back from one read, so pieces can split a CR LF pair.
class counting_device : public QIODevice
{
public:
    // The size is the length of the whole file, start included. The device opens itself, and
    // Unbuffered keeps QIODevice from reading ahead, so the count shows what the reader asked for.
    // The tail must not be empty if the size goes past the start, because positions in it are
    // taken modulo its length.
    counting_device(QByteArray start, QByteArray tail, qint64 size, qint64 piece = 1 << 20)
        : start_(std::move(start)), tail_(std::move(tail)), size_(size), piece_(piece)
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    // A sequential device offers no size or seeking, so a reader has to go by what its reads
    // return.
    bool isSequential() const override { return true; }
    qint64 handed_out() const { return at_; }

protected:
    // Gives the smallest of the bytes asked for, the bytes left and the piece size, copied run by
    // run: first the rest of the start, then the tail over and over. At the end of the file it
    // returns 0.
    qint64 readData(char *data, qint64 max) override
    {
        const qint64 n = std::min({max, size_ - at_, piece_});
        for (qint64 done = 0; done < n;) {
            const char *from = nullptr;
            qint64 run = 0;
            if (at_ < start_.size()) {
                from = start_.constData() + at_;
                run = start_.size() - at_;
            } else {
                // With a start of 30 bytes and the tail "9\r\n", position 35 gives (35 - 30) % 3 =
                // 2: the run begins at the LF and is one byte long, and the next run starts the
                // tail again.
                const qint64 in_tail = (at_ - start_.size()) % tail_.size();
                from = tail_.constData() + in_tail;
                run = tail_.size() - in_tail;
            }
            run = std::min(run, n - done);
            std::memcpy(data + done, from, std::size_t(run));
            done += run;
            at_ += run;
        }
        return n;
    }
    // QIODevice leaves this pure virtual, so it has to exist; -1 reports an error for a device
    // that is only read.
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray start_;
    QByteArray tail_;
    qint64 size_;
    qint64 piece_;
    // Both the read position and the count of bytes handed out; the two agree because the device
    // never seeks.
    qint64 at_ = 0;
};

constexpr qint64 gigabyte = qint64(1) << 30;

// Ends right after the [data] line, so a test appends values directly. The [length] of 3 matters
// to the rows below: one supplies exactly three values, another replaces that text.
const QByteArray wvt_header = "; a .wvt file\r\r\n[frequency] = 1500;\r\r\n[amplitude] = 2;\r\r\n"
                              "[offset] = -0.5;\r\r\n[length] = 3;\r\r\n[data] =\r\r\n";

// Makes no copy, so the array must outlive the view. The size is passed along, so zero bytes do
// not end the text early.
std::string_view view(const QByteArray &bytes)
{
    return std::string_view(bytes.constData(), std::size_t(bytes.size()));
}

} // namespace

// The slots share no state. Those for limits and pieces read from counting_device; the later ones
// make real files in a temporary directory of their own, because they test how a path is opened.
class tst_file_reading : public QObject
{
    Q_OBJECT

private slots:
    void csv_reads_no_further_than_its_lines_data();
    void csv_reads_no_further_than_its_lines();
    void wvt_reads_no_further_than_its_values_data();
    void wvt_reads_no_further_than_its_values();
    void pieces_read_as_the_whole_text_data();
    void pieces_read_as_the_whole_text();
    void csv_line_length_data();
    void csv_line_length();
    void file_past_two_gigabytes();
    void only_regular_files_are_read_data();
    void only_regular_files_are_read();
    void fifo_without_writer_does_not_block();
    void names_that_are_not_text_data();
    void names_that_are_not_text();
};

void tst_file_reading::csv_reads_no_further_than_its_lines_data()
{
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<QByteArray>("tail");
    QTest::addColumn<int>("present");
    QTest::addColumn<QString>("refusal"); // part of the reason; empty: accepted
    // The sixth field of the first sample line holds the count, here 3, and exactly three samples
    // follow the heading.
    const QByteArray three = "time,volts\n0.5,,,,,3\n-0.25\n0.125\n";
    // The tail lines would be valid samples themselves, so a result of 3 shows that the count
    // ended the reading.
    QTest::newRow("three samples, then 1 GB of short lines") << three << QByteArray("9\r\n") << 3 << "";
    // Each tail line has 4001 bytes before its line end, still under the 4096-byte limit, so line
    // length is no reason to refuse the file.
    QTest::newRow("three samples, then 1 GB of long lines")
        << three << QByteArray(4000, ' ') + "9\n" << 3 << "";
    QTest::newRow("three samples, then 1 GB of zero bytes") << three << QByteArray(1, '\0') << 3 << "";
    // The count asks for 40000 and the tail could supply them, but no more than 32768 are taken.
    QTest::newRow("count beyond the file's start, then 1 GB of samples")
        << QByteArray("h\n1,,,,,40000\n") << QByteArray("2\n") << 32768 << "";
    QTest::newRow("full count of samples on 1000-byte lines")
        << QByteArray("h\n1,,,,,32768\n") << "2" + QByteArray(998, ' ') + "\n" << 0
        << "the lines up to line 16780 take more than 16 MB";
    QTest::newRow("1 GB without a line end")
        << QByteArray("h") << QByteArray("0") << 0 << "line 1 is longer than 4096 bytes";
    QTest::newRow("second line without an end")
        << QByteArray("h\n1,,,,,3") << QByteArray("123456789") << 0 << "line 2 is longer than 4096 bytes";
}

void tst_file_reading::csv_reads_no_further_than_its_lines()
{
    QFETCH(QByteArray, start);
    QFETCH(QByteArray, tail);
    QFETCH(int, present);
    QFETCH(QString, refusal);
    counting_device in(start, tail, gigabyte);
    const csv_reading read = read_csv_device(in);
    // Kept apart from the check of ok(): a refusal has to come from the file's contents, not from
    // a device that failed to read.
    QVERIFY(read.status.problem != file_problem::unreadable);
    QCOMPARE(read.status.ok(), refusal.isEmpty());
    if (refusal.isEmpty())
        QCOMPARE(read.csv.present, present);
    else
        QCOMPARE(problem_text(read.status, true), refusal);
    // The lines kept, the line being read and the one piece beyond them.
    const qint64 bound = qint64(csv_text_limit) + csv_line_limit + 2 * 1024 * 1024;
    // The device could hand out a whole gigabyte, so a reader that takes the file to its end fails
    // here by a wide margin.
    QVERIFY2(in.handed_out() <= bound, qPrintable(QString::number(in.handed_out())));
}

void tst_file_reading::wvt_reads_no_further_than_its_values_data()
{
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<QByteArray>("tail");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<qint64>("used"); // bytes the format needs

    // The three values with their commas are 6 bytes; nothing after them is needed.
    QTest::newRow("three values, then 1 GB of values")
        << wvt_header + "1,2,3," << QByteArray("7,") << true << qint64(wvt_header.size() + 6);
    // The length asks for 99999 values but a block ends at 32768, each taking 6 bytes as "16383,":
    // 196608 bytes of data. The header is copied first because replace() changes the array it is
    // called on.
    QTest::newRow("a full block of values, then 1 GB more")
        << QByteArray(wvt_header).replace("[length] = 3", "[length] = 99999")
        << QByteArray("16383,") << true << qint64(wvt_header.size() + 2 + 32768 * 6);
    // Neither this value nor the key in the next row ever ends, so the reader has to give up by
    // itself instead of looking for the end.
    QTest::newRow("value line of 1 GB of digits")
        << QByteArray("[frequency] = ") << QByteArray("1") << false << qint64(1100);
    QTest::newRow("key of 1 GB") << QByteArray("[") << QByteArray("k") << false << qint64(500);
    // Each line is well formed, but [data] never comes, so the header as a whole needs a limit
    // too.
    QTest::newRow("1 GB of header lines")
        << QByteArray() << QByteArray("[frequency] = 1;\r\n") << false << qint64(70000);
    QTest::newRow("1 GB of zero bytes after the header")
        << wvt_header << QByteArray(1, '\0') << false << qint64(wvt_header.size() + 20);
}

void tst_file_reading::wvt_reads_no_further_than_its_values()
{
    QFETCH(QByteArray, start);
    QFETCH(QByteArray, tail);
    QFETCH(bool, accepted);
    QFETCH(qint64, used);
    counting_device in(start, tail, gigabyte);
    const wvt_reading read = read_wvt_device(in, 0);
    QVERIFY(read.status.problem != file_problem::unreadable);
    QCOMPARE(read.contents.accepted, accepted);
    // What the format uses, and at most the rest of the piece it lies in.
    QVERIFY2(in.handed_out() <= used + read_piece_size,
             qPrintable(QString("%1 bytes read").arg(in.handed_out())));
}

// The test picks the reader by the row's name: names that start with "wvt" go to the wvt reader
// and the others to the CSV reader, so a new row must be named to match.
void tst_file_reading::pieces_read_as_the_whole_text_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("previous_length");
    QTest::newRow("wvt as written") << wvt_header + "1,2,3," << 0;
    QTest::newRow("wvt with CR LF and one value per line")
        << QByteArray("[Frequency] = 50\r\n[length] = 4\r\n[data] =\r\n1,\r\n2,\r\n-3,\r\n4.5,") << 0;
    // Whether such a cut file is accepted is not stated here; the test asks only that both ways of
    // reading agree.
    QTest::newRow("wvt ending inside a value line") << QByteArray("[offset] = -0.3") << 0;
    QTest::newRow("wvt short data ending in a comma") << wvt_header + "1," << 0;
    // The last byte is a CR with nothing after it, so the reader in pieces must settle the line
    // without seeing whether an LF follows.
    QTest::newRow("wvt ending on a CR") << wvt_header + "1,2\r" << 0;
    // Without [length] the count comes from the previous length, hence the 2 for two values.
    QTest::newRow("wvt without [length]") << QByteArray("[data] =\r\n5,6,") << 2;
    QTest::newRow("csv with CR LF") << QByteArray("a,b\r\n1,,,,,3\r\n2\r\n3\r\n4\r\n") << 0;
    QTest::newRow("csv without a last line end") << QByteArray("a\n1,,,,,3\n2\n3") << 0;
    QTest::newRow("csv with a lone CR") << QByteArray("a\r1,,,,,3\n2\r\n3\r") << 0;
}

void tst_file_reading::pieces_read_as_the_whole_text()
{
    QFETCH(QByteArray, file);
    QFETCH(int, previous_length);
    // Pieces of 1, 2 and 3 bytes put the cuts in different places, between CR and LF among them;
    // the last size exceeds each file here, so it arrives in one read.
    for (const qint64 piece : {qint64(1), qint64(2), qint64(3), qint64(1) << 20}) {
        if (QByteArray(QTest::currentDataTag()).startsWith("wvt")) {
            const wvt_contents whole = read_wvt_text(view(file), previous_length);
            // The device is exactly as long as the file, so the space given as tail is never
            // handed out.
            counting_device in(file, QByteArray(1, ' '), file.size(), piece);
            const wvt_reading read = read_wvt_device(in, previous_length);
            QVERIFY(read.status.problem != file_problem::unreadable);
            QCOMPARE(read.contents.accepted, whole.accepted);
            QCOMPARE(read.contents.samples, whole.samples);
            // These header values may be absent, and two absent ones compare equal, so a row
            // without the line also checks that the reader in pieces invents none.
            QCOMPARE(read.contents.frequency, whole.frequency);
            QCOMPARE(read.contents.offset, whole.offset);
            QCOMPARE(read.contents.length, whole.length);
        } else {
            const csv_samples whole = read_csv_layout(view(file)).csv;
            counting_device in(file, QByteArray(1, ' '), file.size(), piece);
            const csv_reading read = read_csv_device(in);
            // Unlike the wvt rows, the CSV rows are all readable files, so acceptance is required
            // and not just compared.
            QVERIFY(read.status.ok());
            QCOMPARE(read.csv.samples, whole.samples);
            QCOMPARE(read.csv.count_text, whole.count_text);
            QCOMPARE(read.csv.present, whole.present);
        }
    }
}

void tst_file_reading::csv_line_length_data()
{
    QTest::addColumn<QByteArray>("line"); // line 3, the second sample
    QTest::addColumn<bool>("accepted");
    // One digit and limit - 1 spaces make a line of exactly the limit. The line end does not
    // count, be it LF, CR LF or the end of the file, as this row and the next two show.
    QTest::newRow("at the limit") << "2" + QByteArray(csv_line_limit - 1, ' ') + "\n" << true;
    QTest::newRow("at the limit, CR LF") << "2" + QByteArray(csv_line_limit - 1, ' ') + "\r\n" << true;
    QTest::newRow("at the limit, last line") << "2" + QByteArray(csv_line_limit - 1, ' ') << true;
    // The digit and a full limit of spaces: one byte too many, 4097 against 4096.
    QTest::newRow("one byte over") << "2" + QByteArray(csv_line_limit, ' ') + "\n" << false;
    QTest::newRow("one byte over, last line") << "2" + QByteArray(csv_line_limit, ' ') << false;
    // Lines the samples do not reach are not the reader's concern.
    QTest::newRow("long line after the samples")
        << "2\n" + QByteArray(csv_line_limit + 1, 'x') + "\n3\n" << true;
}

void tst_file_reading::csv_line_length()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, accepted);
    const QByteArray file = "heading\n1,,,,,2\n" + line;
    // Pieces of 1000 bytes spread a line at the limit over five reads, so its length has to be
    // added up across them.
    counting_device in(file, " ", file.size(), 1000);
    const csv_reading read = read_csv_device(in);
    QVERIFY(read.status.problem != file_problem::unreadable);
    QCOMPARE(read.status.ok(), accepted);
    if (accepted)
        QCOMPARE(read.csv.samples, (std::vector<double>{1, 2}));
    else
        QCOMPARE(read.status.detail, QString("line 3 is longer than %1 bytes").arg(csv_line_limit));
}

void tst_file_reading::file_past_two_gigabytes()
{
    // Sizes past 2 GiB once made the whole-file read give nothing at all.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("huge.csv");
    // The count of 3 ends the reading before the zero bytes that fill the rest of the file.
    const QByteArray start = "time,volts\n0.5,,,,,3\n-0.25\n0.125\n";
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(start), qint64(start.size()));
        // Growing the file writes no data, so where sparse files are supported it takes hardly any
        // disk space. The size, 2147487744 bytes, is past what a signed 32-bit number can hold.
        if (!file.resize(2 * gigabyte + 4096))
            QSKIP("the file system cannot make a file past 2 GiB");
    }
    // The word struct is needed because the function stat has the same name.
    struct stat node{};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &node), 0);
    // st_blocks counts units of 512 bytes, so this compares the space really used with 64 MiB. A
    // file stored in full would take 2 GiB; it is removed at once and the test skipped.
    if (qint64(node.st_blocks) * 512 > 64 * 1024 * 1024) {
        QFile::remove(path);
        QSKIP("the file system does not keep sparse files; not filling 2 GiB of disk");
    }
    const opened_waveform file = open_waveform_file(path, 0);
    QVERIFY2(file.status.problem != file_problem::unreadable, qPrintable(file.status.detail));
    QVERIFY(file.status.ok());
    QCOMPARE(file.csv.present, 3);
    QCOMPARE(file.samples, (std::vector<double>{0.5, -0.25, 0.125}));
}

void tst_file_reading::only_regular_files_are_read_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason"); // empty: read
    QTest::newRow("FIFO") << "fifo.csv" << "it is a FIFO, not a regular file";
    // The link is followed and judged by its target, just as the link to a regular file in the
    // last row is read.
    QTest::newRow("link to a character device")
        << "null.wvt" << "it is a character device, not a regular file";
    QTest::newRow("directory") << "dir.csv" << "it is a directory, not a regular file";
    QTest::newRow("socket") << "socket.wvt" << "it is a socket, not a regular file";
    QTest::newRow("link to a regular file") << "link.csv" << "";
}

// Each row makes all the kinds of file and then opens the one it names.
void tst_file_reading::only_regular_files_are_read()
{
    QFETCH(QString, name);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray at = QFile::encodeName(dir.path()) + "/";
    QCOMPARE(::mkfifo(at + "fifo.csv", 0600), 0);
    QVERIFY(QFile::link("/dev/null", dir.filePath("null.wvt")));
    QVERIFY(QDir(dir.path()).mkdir("dir.csv"));
    const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    QVERIFY(socket >= 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray socket_path = at + "socket.wvt";
    // sun_path is a fixed array, and a long temporary directory could overflow it. The strict
    // comparison leaves room for the closing zero, which the zeroed address already holds.
    QVERIFY(std::size_t(socket_path.size()) < sizeof address.sun_path);
    std::memcpy(address.sun_path, socket_path.constData(), std::size_t(socket_path.size()));
    // Binding creates the socket's entry in the directory, and it stays there after the close. The
    // result is kept until the descriptor is closed, since a failing QVERIFY returns at once.
    const bool bound = ::bind(socket, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::close(socket);
    QVERIFY(bound);
    QFile regular(dir.filePath("samples.csv"));
    QVERIFY(regular.open(QIODevice::WriteOnly));
    regular.write("h\n1,,,,,2\n2\n");
    // Closing writes out the buffered text, so the reader finds it when it follows the link.
    regular.close();
    QVERIFY(QFile::link(dir.filePath("samples.csv"), dir.filePath("link.csv")));

    const opened_waveform file = open_waveform_file(dir.filePath(name), 0);
    if (reason.isEmpty()) {
        QVERIFY2(file.status.problem != file_problem::unreadable, qPrintable(file.status.detail));
        QCOMPARE(file.samples, (std::vector<double>{1, 2}));
    } else {
        QVERIFY(file.status.problem == file_problem::unreadable);
        QCOMPARE(file.status.detail, reason);
    }
}

// A plain open of a FIFO for reading waits until some process opens it for writing, and none does
// here. The open therefore runs in a second thread, with five seconds to return.
void tst_file_reading::fifo_without_writer_does_not_block()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const char *name : {"wave.wvt", "samples.csv"}) {
        const QString path = dir.filePath(name);
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        // launch::async forces a real thread; a deferred call would never become ready. The path
        // is captured by value, so the thread does not depend on the loop's variable.
        auto opened = std::async(std::launch::async, [path] { return open_waveform_file(path, 0); });
        // A future from std::async waits for its thread when destroyed, so leaving the test with
        // the reader still blocked would hang it. Opening the FIFO for reading and writing gives
        // the reader its writer.
        if (opened.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            // Release the reader, so that the test ends rather than hangs.
            const int writer = ::open(QFile::encodeName(path).constData(), O_RDWR);
            ::close(writer);
            opened.wait();
            QFAIL("opening a FIFO waited for a writer");
        }
        const opened_waveform file = opened.get();
        QVERIFY(file.status.problem == file_problem::unreadable);
        QCOMPARE(file.status.detail, QString("it is a FIFO, not a regular file"));
    }
}

// File names on Unix are bytes and need not be valid UTF-8; the last four rows are not, and an
// ordinary decoding would lose what they were.
void tst_file_reading::names_that_are_not_text_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("plain") << QByteArray("wave.csv");
    QTest::newRow("UTF-8") << QByteArray("波形.csv");
    QTest::newRow("Latin-1 byte") << QByteArray("caf\xe9.csv");
    QTest::newRow("lone continuation byte") << QByteArray("\x80\xbf.csv");
    QTest::newRow("encoded surrogate") << QByteArray("\xed\xb2\x80.csv");
    QTest::newRow("cut-off sequence") << QByteArray("\xe6\xb3.csv");
}

void tst_file_reading::names_that_are_not_text()
{
    QFETCH(QByteArray, name);
    const QString decoded = file_name_from_bytes(name);
    // The way back must give the very same bytes, or the name would lead to another file or to
    // none.
    QCOMPARE(file_name_bytes(decoded), name);
    // The ASCII part of the name has to come through unchanged, whatever bytes stand before it.
    QVERIFY(decoded.endsWith(".csv"));

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The path is put together as bytes and the file created with the system call, so the name on
    // disk does not depend on the conversion being tested.
    const QByteArray native = QFile::encodeName(dir.path()) + "/" + name;
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    QVERIFY(fd >= 0);
    const char text[] = "h\n7,,,,,2\n8\n";
    // The size less one leaves out the closing zero of the literal, which would otherwise end up
    // in the file.
    QCOMPARE(::write(fd, text, sizeof text - 1), ssize_t(sizeof text - 1));
    ::close(fd);
    // The whole path is decoded, not just the name, and the reader must get back to the file
    // created from the raw bytes.
    const opened_waveform file = open_waveform_file(file_name_from_bytes(native), 0);
    ::unlink(native.constData()); // a name the directory's own removal cannot spell
    QVERIFY2(file.status.problem != file_problem::unreadable, qPrintable(file.status.detail));
    QCOMPARE(file.samples, (std::vector<double>{7, 8}));
}

// No window is involved, so an application object without a GUI is enough and the test runs
// without a display.
QTEST_GUILESS_MAIN(tst_file_reading)
#include "tst_file_reading.moc"
