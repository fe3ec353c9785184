/*
 * Converts file names between raw bytes and QString so that bytes that are not UTF-8 survive the
 * round trip, and opens a path only if it leads to a regular file. Both opening functions go
 * through open_regular, which on Unix opens the node itself, checks the descriptor and then hands
 * it to the caller's QFile. read_small_file builds on the read-only one. Failures come back as a
 * status with a reason text: unreadable for reading, unwritable for updating.
 */
#include "core/files/file_access.h"

#include <QCoreApplication>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tonara {
namespace {

// Bytes that are not UTF-8 become the lone low surrogates U+DC80..U+DCFF,
// which no decoded text holds, so they can be told apart on the way back.
constexpr ushort escape_base = 0xDC00;

// A low surrogate right after a high one is half of an ordinary character, not an escape: U+1F480
// is stored as D83D DC80, and its second half lies in the escape range.
bool is_escape(const QString &name, int at)
{
    const ushort c = name.at(at).unicode();
    return c >= escape_base + 0x80 && c <= escape_base + 0xFF
        && (at == 0 || !name.at(at - 1).isHighSurrogate());
}

// Length of the well-formed UTF-8 sequence at the start of bytes, 0 when
// there is none.
int utf8_sequence(const unsigned char *bytes, int size)
{
    const unsigned char lead = bytes[0];
    if (lead < 0x80)
        return 1;
    int length = 0;
    // Only the second byte needs a narrower range, which shuts out overlong forms after E0 and F0,
    // surrogates after ED and values above U+10FFFF after F4.
    unsigned low = 0x80, high = 0xBF; // range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F; // no encoded surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    // The size is compared first, so a sequence cut off at the end of the name is rejected without
    // reading past it.
    if (size < length || bytes[1] < low || bytes[1] > high)
        return 0;
    for (int i = 2; i < length; ++i) {
        if (bytes[i] < 0x80 || bytes[i] > 0xBF)
            return 0;
    }
    return length;
}

} // namespace

QString file_name_from_bytes(const QByteArray &bytes)
{
    const QString decoded = QFile::decodeName(bytes);
    // Qt's decoding is kept only if it encodes back to the same bytes; otherwise the name is
    // rebuilt piece by piece below.
    if (QFile::encodeName(decoded) == bytes)
        return decoded;
    QString name;
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
    for (int at = 0; at < bytes.size();) {
        const int length = utf8_sequence(data + at, bytes.size() - at);
        if (length == 0) {
            // The bytes 61 FF become "a" followed by U+DCFF; only the bad byte is skipped, so
            // decoding resumes right after it.
            name += QChar(ushort(escape_base + data[at]));
            ++at;
        } else {
            name += QString::fromUtf8(bytes.constData() + at, length);
            at += length;
        }
    }
    return name;
}

QByteArray file_name_bytes(const QString &name)
{
    bool escaped = false;
    for (int i = 0; i < name.size() && !escaped; ++i)
        escaped = is_escape(name, i);
    // Names without escapes keep Qt's own encoding, the counterpart of decodeName.
    return escaped ? utf8_with_name_bytes(name) : QFile::encodeName(name);
}

QByteArray utf8_with_name_bytes(const QString &name)
{
    QByteArray bytes;
    int run = 0; // start of the text not yet encoded
    for (int i = 0; i < name.size(); ++i) {
        if (!is_escape(name, i))
            continue;
        bytes += name.mid(run, i - run).toUtf8();
        // Subtracting the base restores the byte: U+DCFF gives FF.
        bytes += char(name.at(i).unicode() - escape_base);
        run = i + 1;
    }
    bytes += name.mid(run).toUtf8();
    return bytes;
}

// Empty for a regular file; the other texts carry their article because not_regular puts them into
// a sentence.
QString node_kind_text(unsigned mode)
{
#ifdef Q_OS_UNIX
    if (S_ISREG(mode))
        return QString();
    if (S_ISDIR(mode))
        return QStringLiteral("a directory");
    if (S_ISFIFO(mode))
        return QStringLiteral("a FIFO");
    if (S_ISCHR(mode))
        return QStringLiteral("a character device");
    if (S_ISBLK(mode))
        return QStringLiteral("a block device");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
#else
    Q_UNUSED(mode);
#endif
    return QStringLiteral("a special file");
}

namespace {

QString not_regular(const QString &kind)
{
    return QStringLiteral("it is %1, not a regular file").arg(kind);
}

} // namespace

namespace {

// On success file is open; on failure the result is false and reason says why.
bool open_regular(const QString &path, QFile &file, QIODevice::OpenMode mode, bool create, QString &reason)
{
    if (path.isEmpty()) {
        reason = QCoreApplication::translate("QFile", "No file name specified");
        return false;
    }
#ifdef Q_OS_UNIX
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never
    // come; the type is then checked on what was really opened.
    const QByteArray native = file_name_bytes(path);
    // ReadWrite includes the WriteOnly bit, so updating asks for O_RDWR. Without O_TRUNC, existing
    // contents stay.
    const int access = mode & QIODevice::WriteOnly ? O_RDWR : O_RDONLY;
    int fd = -1;
    do {
        // O_NOCTTY keeps a terminal from becoming the controlling one, and O_CLOEXEC keeps the
        // descriptor out of programs started later. A signal may interrupt the call, hence the
        // retry on EINTR.
        fd = ::open(native.constData(), access | (create ? O_CREAT : 0) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                    0666);
    } while (fd < 0 && errno == EINTR);
    struct stat node{};
    if (fd < 0) {
        // Some nodes cannot be opened at all (a socket); say what they are.
        const int error = errno;
        // stat can overwrite errno, so the message for the failed open uses the saved value.
        reason = ::stat(native.constData(), &node) == 0 && !S_ISREG(node.st_mode)
            ? not_regular(node_kind_text(node.st_mode))
            : qt_error_string(error);
        return false;
    }
    if (::fstat(fd, &node) != 0) {
        // The reason is taken before close, which may change errno.
        reason = qt_error_string(errno);
        ::close(fd);
        return false;
    }
    if (!S_ISREG(node.st_mode)) {
        reason = not_regular(node_kind_text(node.st_mode));
        ::close(fd);
        return false;
    }
    // The flag was wanted only for the opening itself and is cleared before QFile takes over.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    file.setFileName(path);
    // With AutoCloseHandle, closing the QFile also closes the descriptor.
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        reason = file.errorString();
        ::close(fd);
        return false;
    }
    return true;
#else
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        reason = not_regular(node_kind_text(0));
        return false;
    }
    // QFile creates a missing file when opened for ReadWrite, so without create it has to be
    // refused beforehand.
    if (!info.exists() && !create) {
        reason = QCoreApplication::translate("QFile", "No such file or directory");
        return false;
    }
    file.setFileName(path);
    if (!file.open(mode)) {
        reason = file.errorString();
        return false;
    }
    return true;
#endif
}

} // namespace

file_status open_regular_file(const QString &path, QFile &file)
{
    QString reason;
    if (open_regular(path, file, QIODevice::ReadOnly | QIODevice::Unbuffered, false, reason))
        return file_status();
    return problem_status(file_problem::unreadable, reason);
}

file_status open_regular_file_for_update(const QString &path, QFile &file, bool create)
{
    QString reason;
    if (open_regular(path, file, QIODevice::ReadWrite | QIODevice::Unbuffered, create, reason))
        return file_status();
    return problem_status(file_problem::unwritable, reason);
}

file_status read_small_file(const QString &path, qint64 limit, QByteArray &bytes)
{
    QFile in;
    const file_status opened = open_regular_file(path, in);
    if (!opened.ok())
        return opened;
    // One byte past the limit tells a file that is too large from one that
    // just fits.
    bytes = in.read(limit + 1);
    if (in.error() != QFileDevice::NoError)
        return problem_status(file_problem::unreadable, in.errorString());
    // With a limit of 100, at most 101 bytes are read: a file of 100 passes, while one of 101 or
    // more is refused and bytes is emptied.
    if (bytes.size() > limit) {
        bytes.clear();
        return problem_status(file_problem::unreadable, QStringLiteral("it is larger than %1 bytes").arg(limit));
    }
    return file_status();
}

} // namespace tonara
