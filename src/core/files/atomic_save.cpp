#include "core/files/atomic_save.h"

#include "core/files/file_access.h"

#include <QCoreApplication>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tonara {

#ifdef Q_OS_UNIX
namespace {

QString last_error()
{
    return qt_error_string(errno);
}

// The directory part of a path with its final "/", empty for a bare name.
QByteArray directory_of(const QByteArray &path)
{
    const int slash = path.lastIndexOf('/');
    return slash < 0 ? QByteArray() : path.left(slash + 1);
}

// A new file of a short name of its own beside the target: a name built
// from the target's could pass the length limit of a directory entry.
int create_temporary(const QByteArray &directory, QByteArray &name)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray candidate = directory + ".tonara-";
        for (int i = 0; i < 8; ++i)
            candidate += letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)];
        candidate += ".tmp";
        // The mode is 0666 less the umask, as for any new file.
        const int fd = ::open(candidate.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) {
            name = candidate;
            return fd;
        }
    }
    return -1;
}

bool write_all(int fd, std::string_view text)
{
    // A write that stops part-way (a full disk) gives no reason; the next
    // one fails at once and tells why.
    for (std::size_t written = 0; written < text.size();) {
        const ssize_t step = ::write(fd, text.data() + written, text.size() - written);
        if (step < 0 && errno == EINTR)
            continue;
        if (step <= 0)
            return false;
        written += std::size_t(step);
    }
    return true;
}

} // namespace

bool save_atomically(const QString &path, std::string_view text, QString &reason)
{
    if (path.isEmpty()) {
        reason = QCoreApplication::translate("QFile", "No file name specified");
        return false;
    }
    QByteArray target = file_name_bytes(path);

    // Only a regular file is ever replaced; a link is followed to the file
    // it names, which then keeps its place and its links.
    struct stat existing{};
    const bool exists = ::stat(target.constData(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode)) {
        reason = QStringLiteral("it is %1, not a regular file").arg(node_kind_text(existing.st_mode));
        return false;
    }
    if (exists) {
        struct stat link{};
        if (::lstat(target.constData(), &link) == 0 && S_ISLNK(link.st_mode)) {
            char *resolved = ::realpath(target.constData(), nullptr);
            if (resolved) {
                target = QByteArray(resolved);
                std::free(resolved);
            }
        }
    }

    QByteArray temporary;
    const int fd = create_temporary(directory_of(target), temporary);
    if (fd < 0) {
        reason = last_error();
        return false;
    }
    // The new file keeps the permissions of the one it replaces.
    bool ok = (!exists || ::fchmod(fd, existing.st_mode & 07777) == 0) && write_all(fd, text)
        && ::fsync(fd) == 0;
    if (!ok)
        reason = last_error();
    if (::close(fd) != 0 && ok) {
        reason = last_error();
        ok = false;
    }
    if (ok && ::rename(temporary.constData(), target.constData()) != 0) {
        reason = last_error();
        ok = false;
    }
    if (!ok)
        ::unlink(temporary.constData());
    return ok;
}

#else

bool save_atomically(const QString &path, std::string_view text, QString &reason)
{
    if (path.isEmpty()) {
        reason = QCoreApplication::translate("QFile", "No file name specified");
        return false;
    }
    QSaveFile target(path);
    // Unbuffered: commit() would flush buffered bytes but replace the target
    // even when that flush fails.
    if (!target.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        reason = target.errorString();
        return false;
    }
    for (std::size_t written = 0; written < text.size();) {
        const qint64 step = target.write(text.data() + written, qint64(text.size() - written));
        if (step <= 0) {
            reason = target.errorString();
            return false;
        }
        written += std::size_t(step);
    }
    if (!target.commit()) {
        reason = target.errorString();
        return false;
    }
    return true;
}

#endif

} // namespace tonara
