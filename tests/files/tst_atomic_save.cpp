// A save that fails part-way must leave the file it was to replace exactly
// as it was, say why, and leave no temporary file behind. Failures are
// real: the process's file-size limit makes the writes fail with "File too
// large" after a chosen number of bytes, as on a full disk.
#include "files/atomic_save.h"

#include <QtTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <sys/resource.h>

using namespace tonara;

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
};

namespace {

// What a file saved earlier holds: header lines with the device's CR CR LF.
const QByteArray previous_text("; old waveform .\r\r\n[frequency] = 50;\r\r\n[length] = 3;\r\r\n"
                               "[data] =\r\r\n1,2,3,");

std::string new_text(int size)
{
    std::string text;
    text.reserve(std::size_t(size));
    for (int i = 0; text.size() < std::size_t(size); ++i)
        text += std::to_string(i % 16384) + ",";
    text.resize(std::size_t(size));
    return text;
}

QByteArray contents_of(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable: ") + file.errorString().toUtf8() + ">";
    return file.readAll();
}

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
        lowered.rlim_cur = bytes;
        set_ = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~file_size_limit() { setrlimit(RLIMIT_FSIZE, &saved_); }
    bool set() const { return set_; }

private:
    rlimit saved_{};
    bool set_ = false;
};

} // namespace

void tst_atomic_save::initTestCase()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

void tst_atomic_save::replaces_whole_file_data()
{
    QTest::addColumn<bool>("existing");
    QTest::addColumn<int>("size");
    QTest::newRow("new file") << false << 200;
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
    const std::string text = new_text(size) + "\r\r\n";

    QString reason;
    QVERIFY2(save_atomically(path, text, reason), qPrintable(reason));
    QCOMPARE(contents_of(path), QByteArray(text.data(), int(text.size())));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"wave.wvt"});
}

void tst_atomic_save::interrupted_save_keeps_previous_file_data()
{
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
    write_file(path, previous_text);
    const std::string text = new_text(size);

    QString reason;
    bool saved = true;
    bool limited = false;
    {
        const file_size_limit cap{rlim_t(limit)};
        limited = cap.set();
        if (limited)
            saved = save_atomically(path, text, reason);
    }
    QVERIFY2(limited, "the file-size limit could not be lowered");
    QVERIFY(!saved);
    QCOMPARE(reason, QString::fromLocal8Bit(std::strerror(EFBIG)));
    QCOMPARE(contents_of(path), previous_text);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"wave.wvt"});
}

void tst_atomic_save::target_that_cannot_be_opened_data()
{
    QTest::addColumn<QString>("target"); // relative to a fresh directory
    QTest::addColumn<QString>("reason");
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
    write_file(dir.filePath("taken.wvt/inside"), previous_text);
    const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden);

    QString told;
    QVERIFY(!save_atomically(target.isEmpty() ? QString() : dir.filePath(target), "1,2,", told));
    QVERIFY(!told.isEmpty());
    if (!reason.isEmpty())
        QCOMPARE(told, reason);
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden), before);
    QCOMPARE(contents_of(dir.filePath("taken.wvt/inside")), previous_text);
}

QTEST_GUILESS_MAIN(tst_atomic_save)
#include "tst_atomic_save.moc"
