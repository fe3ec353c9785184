// A save that fails part-way must leave the file it was to replace exactly
// as it was, say why, and leave no temporary file behind. Failures are
// real: the process's file-size limit makes the writes fail with "File too
// large" after a chosen number of bytes, as on a full disk.
#include "core/files/atomic_save.h"

#include <QtTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tonara;

// Each save test works in a fresh temporary directory. Where a test lists that directory
// afterwards, it asks for hidden files as well, since a temporary file's name begins with a dot.
class tst_atomic_save : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void replaces_whole_file_data();
    void replaces_whole_file();
    void interrupted_save_keeps_previous_file_data();
    void interrupted_save_keeps_previous_file();
    void target_that_cannot_be_opened_data();
    void target_that_cannot_be_opened();
    void special_target_stays_untouched_data();
    void special_target_stays_untouched();
    void long_names_data();
    void long_names();
    void link_and_permissions_kept();
    void leftovers_of_ended_processes_removed();
};

namespace {

// What a file saved earlier holds: header lines with the device's CR CR LF.
const QByteArray previous_text("; old waveform .\r\r\n[frequency] = 50;\r\r\n[length] = 3;\r\r\n"
                               "[data] =\r\r\n1,2,3,");

// Comma-separated numbers counting up from 0 and starting again after 16383, cut to exactly size
// bytes: 10 gives "0,1,2,3,4,". The cut may fall inside a number, which does not matter as only
// the bytes are compared.
std::string new_text(int size)
{
    std::string text;
    text.reserve(std::size_t(size));
    for (int i = 0; text.size() < std::size_t(size); ++i)
        text += std::to_string(i % 16384) + ",";
    text.resize(std::size_t(size));
    return text;
}

// A file that cannot be opened yields its error text, so a failed comparison shows the reason and
// is not mistaken for an empty file.
QByteArray contents_of(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable: ") + file.errorString().toUtf8() + ">";
    return file.readAll();
}

// A failed check here returns from this helper only: the test is marked as failed but its
// remaining lines still run.
void write_file(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

// Lowers the limit on the size of any file this process writes while it
// lives. Writes beyond it fail with EFBIG (the signal that would otherwise
// end the process is ignored).
class file_size_limit
{
public:
    explicit file_size_limit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit lowered = saved_;
        // Only the soft limit changes. The hard limit stays, so the destructor can raise the soft
        // one again without privileges.
        lowered.rlim_cur = bytes;
        set_ = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~file_size_limit() { setrlimit(RLIMIT_FSIZE, &saved_); }
    // To be checked before the save: without the lowered limit the save would simply succeed.
    bool set() const { return set_; }

private:
    rlimit saved_{};
    bool set_ = false;
};

} // namespace

void tst_atomic_save::initTestCase()
{
    // Done before the first test and in force for the whole run, so that a write past the limit
    // returns an error to the save.
    std::signal(SIGXFSZ, SIG_IGN);
}

void tst_atomic_save::replaces_whole_file_data()
{
    QTest::addColumn<bool>("existing");
    QTest::addColumn<int>("size");
    QTest::newRow("new file") << false << 200;
    // Shows that no tail of the longer old file remains behind the new text.
    QTest::newRow("replaces a longer file with a shorter one") << true << 10;
    QTest::newRow("replaces a file with a large one") << true << 400000;
    QTest::newRow("empty text") << true << 0;
}

void tst_atomic_save::replaces_whole_file()
{
    QFETCH(bool, existing);
    QFETCH(int, size);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("wave.wvt");
    if (existing)
        write_file(path, previous_text);
    // The added line end means that even the row with size 0 saves three bytes.
    const std::string text = new_text(size) + "\r\r\n";

    const file_status saved = save_atomically(path, text);
    QVERIFY2(saved.ok(), qPrintable(saved.detail));
    QCOMPARE(contents_of(path), QByteArray(text.data(), int(text.size())));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"wave.wvt"});
}

void tst_atomic_save::interrupted_save_keeps_previous_file_data()
{
    // Each limit lies below its size, so no row can be saved in full.
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("limit");
    // A short text fits in a file's write buffer, where a failure would only
    // show when the save is committed; a long one goes out in pieces.
    QTest::newRow("short, nothing fits") << 1000 << 0;
    QTest::newRow("short, one byte fits") << 1000 << 1;
    QTest::newRow("short, all but the last byte fit") << 1000 << 999;
    QTest::newRow("long, nothing fits") << 200000 << 0;
    QTest::newRow("long, one byte fits") << 200000 << 1;
    QTest::newRow("long, one buffer fits") << 200000 << 16384;
    QTest::newRow("long, more than the previous file fits") << 200000 << 100000;
    QTest::newRow("long, all but the last byte fit") << 200000 << 199999;
}

void tst_atomic_save::interrupted_save_keeps_previous_file()
{
    QFETCH(int, size);
    QFETCH(int, limit);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("wave.wvt");
    // Written before the limit is lowered, as it would fall under the limit too.
    write_file(path, previous_text);
    const std::string text = new_text(size);

    // Declared outside the block, so that the results outlive the limit and are checked after it
    // is lifted. The limit holds for every file of the process, a test log included.
    file_status saved;
    bool limited = false;
    {
        // The braces matter: with parentheses this line would declare a function and lower no
        // limit.
        const file_size_limit cap{rlim_t(limit)};
        limited = cap.set();
        if (limited)
            saved = save_atomically(path, text);
    }
    QVERIFY2(limited, "the file-size limit could not be lowered");
    QVERIFY(!saved.ok());
    // The reason must be the system's own text for EFBIG, not a general message about a failed
    // save.
    QCOMPARE(saved.detail, QString::fromLocal8Bit(std::strerror(EFBIG)));
    QCOMPARE(contents_of(path), previous_text);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"wave.wvt"});
}

void tst_atomic_save::target_that_cannot_be_opened_data()
{
    QTest::addColumn<QString>("target"); // relative to a fresh directory
    QTest::addColumn<QString>("reason");
    // An empty reason accepts any text, as long as there is one.
    QTest::newRow("missing directory") << "missing/wave.wvt" << "";
    QTest::newRow("target is a directory") << "taken.wvt" << "";
    QTest::newRow("no name") << QString() << "No file name specified";
}

void tst_atomic_save::target_that_cannot_be_opened()
{
    QFETCH(QString, target);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir("taken.wvt"));
    // With a file inside, the test also notices a directory that was emptied or replaced.
    write_file(dir.filePath("taken.wvt/inside"), previous_text);
    const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden);

    // The empty target is passed on as it is, because joining it to the directory would name the
    // directory itself.
    const file_status saved = save_atomically(target.isEmpty() ? QString() : dir.filePath(target), "1,2,");
    const QString told = saved.detail;
    QVERIFY(!saved.ok());
    QVERIFY(!told.isEmpty());
    if (!reason.isEmpty())
        QCOMPARE(told, reason);
    // The same entries as before: neither a temporary file nor the missing directory may have been
    // created.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden), before);
    QCOMPARE(contents_of(dir.filePath("taken.wvt/inside")), previous_text);
}

void tst_atomic_save::special_target_stays_untouched_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("FIFO") << "fifo" << "it is a FIFO, not a regular file";
    QTest::newRow("character device") << "char" << "it is a character device, not a regular file";
    QTest::newRow("socket") << "socket" << "it is a socket, not a regular file";
    QTest::newRow("directory") << "dir" << "it is a directory, not a regular file";
    // The same reason as for the FIFO itself: what counts is the node the link leads to.
    QTest::newRow("link to a FIFO") << "link" << "it is a FIFO, not a regular file";
}

void tst_atomic_save::special_target_stays_untouched()
{
    // The save once replaced such a node with a regular file (as root,
    // /dev/null itself).
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("target.wvt");
    const QByteArray native = QFile::encodeName(path);
    if (kind == "fifo" || kind == "link") {
        // The FIFO is made under another name first. It is then either renamed to the target or
        // left in place with the target as a link to it.
        QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath("fifo")).constData(), 0600), 0);
        QVERIFY(kind == "link" ? QFile::link(dir.filePath("fifo"), path)
                               : ::rename(QFile::encodeName(dir.filePath("fifo")).constData(),
                                          native.constData()) == 0);
    } else if (kind == "char") {
        // A private node like /dev/null; only root may make one.
        if (::mknod(native.constData(), S_IFCHR | 0600, makedev(1, 3)) != 0)
            QSKIP("a device node cannot be made here (not root)");
    } else if (kind == "socket") {
        // Binding creates the node in the directory, and the node stays there after the descriptor
        // is closed.
        const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(socket >= 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // Strictly less, so that a zero byte from the initialisation is left to end the path.
        QVERIFY(std::size_t(native.size()) < sizeof address.sun_path);
        std::memcpy(address.sun_path, native.constData(), std::size_t(native.size()));
        // The result is stored and checked only after the close, since a failed QVERIFY returns at
        // once and would leave the socket open.
        const bool bound = ::bind(socket, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
        ::close(socket);
        QVERIFY(bound);
    } else {
        QVERIFY(QDir(dir.path()).mkdir("target.wvt"));
    }
    // stat() follows links, so in the link case the FIFO behind it is compared. The word struct is
    // needed because a function has the same name.
    struct stat before{};
    QCOMPARE(::stat(native.constData(), &before), 0);
    // FIFOs, sockets and device nodes are listed only when QDir::System is given.
    const QStringList entries = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);

    // Nobody reads from the FIFO, so an ordinary blocking open for writing would hang here; the
    // save has to refuse without one.
    const file_status saved = save_atomically(path, "1,2,");
    QVERIFY(!saved.ok());
    QCOMPARE(saved.detail, reason);
    struct stat after{};
    QCOMPARE(::stat(native.constData(), &after), 0);
    // The mode holds the type of the node as well as its permissions. The inode shows that it is
    // still the same node and not a new one of the same type, and st_rdev that a device node still
    // means the same device.
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_rdev, before.st_rdev);
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System), entries);
}

void tst_atomic_save::long_names_data()
{
    QTest::addColumn<int>("length"); // bytes of the name
    QTest::addColumn<bool>("existing");
    // A name of 249 bytes leaves 6 up to the limit of 255, so any longer suffix would not fit.
    QTest::newRow("249 bytes, existing") << 249 << true;
    QTest::newRow("255 bytes, existing") << 255 << true;
    QTest::newRow("255 bytes, new") << 255 << false;
}

void tst_atomic_save::long_names()
{
    // The temporary file was once named after the target plus a suffix,
    // which passed the 255-byte limit of a name.
    QFETCH(int, length);
    QFETCH(bool, existing);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The letter takes one byte in the file system, so characters equal bytes: 249 is 245 letters
    // plus the four of ".wvt".
    const QString name = QString(length - 4, QLatin1Char('w')) + ".wvt";
    const QString path = dir.filePath(name);
    if (existing)
        write_file(path, previous_text);
    const file_status saved = save_atomically(path, "1,2,");
    QVERIFY2(saved.ok(), qPrintable(saved.detail));
    QCOMPARE(contents_of(path), QByteArray("1,2,"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
}

void tst_atomic_save::link_and_permissions_kept()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath("real.wvt");
    const QString link = dir.filePath("link.wvt");
    write_file(file, previous_text);
    // This is mode 0640. Under the common umask 022 a newly made file would get 0644, so
    // permissions that were not carried over would show.
    QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    QVERIFY(QFile::link(file, link));
    const file_status saved = save_atomically(link, "1,2,");
    QVERIFY2(saved.ok(), qPrintable(saved.detail));
    // The target is empty for anything but a link, so this fails if the save put a regular file in
    // the link's place.
    QCOMPARE(QFileInfo(link).symLinkTarget(), file);
    QCOMPARE(contents_of(file), QByteArray("1,2,"));
    struct stat node{};
    QCOMPARE(::stat(QFile::encodeName(file).constData(), &node), 0);
    // The mask drops the bits for the file type.
    QCOMPARE(node.st_mode & 0777, mode_t(0640));
}

void tst_atomic_save::leftovers_of_ended_processes_removed()
{
    // A process that ended (was killed) before its save renamed its file.
    const pid_t child = ::fork();
    // _exit() skips the exit handlers and buffered output that the child has copied from the test
    // program.
    if (child == 0)
        ::_exit(0);
    QVERIFY(child > 0);
    int status = 0;
    // Until it is waited for, an ended child keeps its process id and would still look alive to a
    // check by id.
    QCOMPARE(::waitpid(child, &status, 0), child);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString ended = QStringLiteral(".tonara-%1-abcdefgh.tmp").arg(child);
    // Names that must survive the save. Process 1 runs for as long as the system does, and "notes"
    // is no process id.
    const QStringList kept = {
        QStringLiteral(".tonara-%1-abcdefgh.tmp").arg(::getpid()), // this process's own
        ".tonara-1-abcdefgh.tmp",                                  // one that lives
        ".tonara-notes.tmp",                                       // not one of ours
        "wave.wvt",
    };
    for (const QString &name : kept + QStringList{ended})
        write_file(dir.filePath(name), previous_text);

    // The save itself clears the leftovers, in the directory of its target.
    const file_status saved = save_atomically(dir.filePath("wave.wvt"), "1,2,3,");
    QVERIFY2(saved.ok(), qPrintable(saved.detail));
    QStringList expected = kept;
    // The listing below comes in name order, so the expected names are sorted too.
    expected.sort();
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
    QCOMPARE(contents_of(dir.filePath("wave.wvt")), QByteArray("1,2,3,"));
}

// Runs with a QCoreApplication only, so no display is needed.
QTEST_GUILESS_MAIN(tst_atomic_save)
#include "tst_atomic_save.moc"
