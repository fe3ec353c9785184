#include "core/files/atomic_save.h"

#include "core/files/file_access.h"

#include <QCoreApplication>

#ifdef Q_OS_WIN
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>
#include <string>
#include <windows.h>
#endif

#ifdef Q_OS_UNIX
#include <QMutex>
#include <QRandomGenerator>
#include <QSet>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tonara {

namespace {

// Temporary files are named ".tonara-PID-RANDOM.tmp": a short name of their
// own (one built from the target's could pass the length limit of a
// directory entry) that tells which process made it, so that a later save
// can remove what a killed one left.
const char temporary_prefix[] = ".tonara-";
const char temporary_suffix[] = ".tmp";

} // namespace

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

QByteArray temporary_name(const QByteArray &directory)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray name = directory + temporary_prefix + QByteArray::number(qint64(::getpid())) + '-';
    for (int i = 0; i < 8; ++i)
        name += letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)];
    return name + temporary_suffix;
}

// A new named file beside the target; -1 when none can be made.
int create_temporary(const QByteArray &directory, QByteArray &name)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray candidate = temporary_name(directory);
        // The mode is 0666 less the umask, as for any new file.
        const int fd = ::open(candidate.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) {
            name = candidate;
            return fd;
        }
    }
    return -1;
}

// The process that made a temporary file, from its name; 0 when the name is
// not one of ours.
pid_t owner_of(const char *name)
{
    const std::size_t prefix = sizeof temporary_prefix - 1, suffix = sizeof temporary_suffix - 1;
    const std::size_t length = std::strlen(name);
    if (length <= prefix + suffix || std::strncmp(name, temporary_prefix, prefix) != 0
        || std::strcmp(name + length - suffix, temporary_suffix) != 0)
        return 0;
    char *end = nullptr;
    const long pid = std::strtol(name + prefix, &end, 10);
    return end != name + prefix && *end == '-' && pid > 0 ? pid_t(pid) : 0;
}

bool process_is_gone(pid_t pid)
{
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

// Removes the temporary files of processes that ended before their save did
// (killed, or the machine went down), once per directory and process.
void remove_leftovers(const QByteArray &directory)
{
    static QMutex guard;
    static QSet<QByteArray> cleaned;
    {
        const QMutexLocker lock(&guard);
        if (cleaned.contains(directory))
            return;
        cleaned.insert(directory);
    }
    DIR *entries = ::opendir(directory.isEmpty() ? "." : directory.constData());
    if (!entries)
        return;
    while (const dirent *entry = ::readdir(entries)) {
        const pid_t owner = owner_of(entry->d_name);
        if (owner != 0 && process_is_gone(owner))
            ::unlinkat(::dirfd(entries), entry->d_name, 0);
    }
    ::closedir(entries);
}

// A file without a name in the directory: a kill while it is written leaves
// nothing behind. -1 when the file system has no such files.
int create_unnamed(const QByteArray &directory)
{
#ifdef O_TMPFILE
    const QByteArray where = directory.isEmpty() ? QByteArrayLiteral(".") : directory;
    return ::open(where.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
#else
    Q_UNUSED(directory);
    errno = EOPNOTSUPP;
    return -1;
#endif
}

// Gives an unnamed file the name `name`, which must not exist.
bool link_unnamed(int fd, const QByteArray &name)
{
    const QByteArray proc = "/proc/self/fd/" + QByteArray::number(fd);
    if (::linkat(AT_FDCWD, proc.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0)
        return true;
#ifdef AT_EMPTY_PATH
    // Without /proc; allowed to privileged processes only.
    if (errno == ENOENT && ::linkat(fd, "", AT_FDCWD, name.constData(), AT_EMPTY_PATH) == 0)
        return true;
#endif
    return false;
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

// Writes the text and puts it on disk; the new file keeps the permissions
// of the one it replaces.
bool fill(int fd, mode_t mode, bool exists, std::string_view text, QString &reason)
{
    if ((exists && ::fchmod(fd, mode) != 0) || !write_all(fd, text) || ::fsync(fd) != 0) {
        reason = last_error();
        return false;
    }
    return true;
}

void sync_directory(const QByteArray &directory);

enum class outcome { done, failed, unsupported };

// The save through a file without a name. A new target takes its name at
// once; an existing one is replaced by renaming a name of the moment over
// it, so that the target is always one whole file or the other, and only
// that moment can leave a name behind.
outcome replace_through_unnamed(const QByteArray &target, const QByteArray &directory, mode_t mode,
                                bool exists, std::string_view text, QString &reason)
{
    const int fd = create_unnamed(directory);
    if (fd < 0)
        return outcome::unsupported;
    if (!fill(fd, mode, exists, text, reason)) {
        ::close(fd);
        return outcome::failed;
    }
    QByteArray temporary;
    bool linked = !exists && link_unnamed(fd, target);
    if (!linked && (exists || errno == EEXIST)) {
        for (int attempt = 0; attempt < 100 && !linked; ++attempt) {
            temporary = temporary_name(directory);
            linked = link_unnamed(fd, temporary);
            if (!linked && errno != EEXIST)
                break;
        }
    }
    const int link_error = errno;
    if (::close(fd) != 0 && linked) {
        reason = last_error();
        ::unlink((temporary.isEmpty() ? target : temporary).constData());
        return outcome::failed;
    }
    if (!linked) {
        // No way to give it a name (no /proc): the named way serves.
        if (link_error == ENOENT || link_error == EPERM || link_error == EOPNOTSUPP)
            return outcome::unsupported;
        reason = qt_error_string(link_error);
        return outcome::failed;
    }
    if (!temporary.isEmpty() && ::rename(temporary.constData(), target.constData()) != 0) {
        reason = last_error();
        ::unlink(temporary.constData());
        return outcome::failed;
    }
    sync_directory(directory);
    return outcome::done;
}

// The new name in the directory is on disk too, not only the file's bytes.
void sync_directory(const QByteArray &directory)
{
    const int fd = ::open(directory.isEmpty() ? "." : directory.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

static bool save_or_say_why(const QString &path, std::string_view text, QString &reason)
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

    const QByteArray directory = directory_of(target);
    remove_leftovers(directory);
    const mode_t mode = exists ? existing.st_mode & 07777 : mode_t(0);
    // The text goes into a file without a name where the file system allows
    // it, else into a named one; either replaces the target only once it is
    // whole on disk.
    switch (replace_through_unnamed(target, directory, mode, exists, text, reason)) {
    case outcome::done:
        return true;
    case outcome::failed:
        return false;
    case outcome::unsupported:
        break;
    }
    QByteArray temporary;
    const int fd = create_temporary(directory, temporary);
    if (fd < 0) {
        reason = last_error();
        return false;
    }
    bool ok = fill(fd, mode, exists, text, reason);
    if (::close(fd) != 0 && ok) {
        reason = last_error();
        ok = false;
    }
    if (ok && ::rename(temporary.constData(), target.constData()) != 0) {
        reason = last_error();
        ok = false;
    }
    if (!ok) {
        ::unlink(temporary.constData());
        return false;
    }
    sync_directory(directory);
    return true;
}

#else

namespace {

// The process that made a temporary file, from its name; 0 when the name is
// not one of ours.
DWORD owner_of(const QString &name)
{
    if (!name.startsWith(QLatin1String(temporary_prefix)) || !name.endsWith(QLatin1String(temporary_suffix)))
        return 0;
    const int start = int(sizeof temporary_prefix - 1);
    const int dash = name.indexOf(QLatin1Char('-'), start);
    if (dash <= start)
        return 0;
    bool number = false;
    const qulonglong pid = name.mid(start, dash - start).toULongLong(&number);
    return number && pid > 0 && pid <= 0xffffffffu ? DWORD(pid) : 0;
}

// A process id that names no running process. Windows reuses ids soon, so a
// live process of the same id only keeps the file until a later save.
bool process_is_gone(DWORD pid)
{
    HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process)
        return ::GetLastError() == ERROR_INVALID_PARAMETER;
    DWORD code = 0;
    const bool ended = ::GetExitCodeProcess(process, &code) && code != STILL_ACTIVE;
    ::CloseHandle(process);
    return ended;
}

// Removes the temporary files of processes that ended before their save did
// (killed, or the machine went down), once per directory and process.
void remove_leftovers(const QString &directory)
{
    static QMutex guard;
    static QSet<QString> cleaned;
    {
        const QMutexLocker lock(&guard);
        if (cleaned.contains(directory))
            return;
        cleaned.insert(directory);
    }
    const QDir folder(directory);
    const QStringList pattern{QLatin1String(temporary_prefix) + QLatin1Char('*') + QLatin1String(temporary_suffix)};
    for (const QString &name : folder.entryList(pattern, QDir::Files | QDir::Hidden | QDir::System)) {
        const DWORD owner = owner_of(name);
        if (owner != 0 && process_is_gone(owner))
            ::DeleteFileW(QDir::toNativeSeparators(folder.filePath(name)).toStdWString().c_str());
    }
}

} // namespace

static bool save_or_say_why(const QString &path, std::string_view text, QString &reason)
{
    if (path.isEmpty()) {
        reason = QCoreApplication::translate("QFile", "No file name specified");
        return false;
    }
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        reason = QStringLiteral("it is %1, not a regular file").arg(node_kind_text(0));
        return false;
    }
    // A short name of its own beside the target: one built from the
    // target's (as the toolkit's save file makes it) passes the length limit
    // of a name when the target's is near it.
    remove_leftovers(info.absolutePath());
    const QString directory = QDir::toNativeSeparators(info.absolutePath()) + QLatin1Char('\\');
    const QString owner = QString::number(::GetCurrentProcessId());
    std::wstring temporary;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
        temporary = (directory + QLatin1String(temporary_prefix) + owner + QLatin1Char('-')
                     + QStringLiteral("%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'))
                     + QLatin1String(temporary_suffix))
                        .toStdWString();
        file = ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                             nullptr);
        if (file == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    if (file == INVALID_HANDLE_VALUE) {
        reason = qt_error_string(int(::GetLastError()));
        return false;
    }
    bool ok = true;
    for (std::size_t written = 0; ok && written < text.size();) {
        DWORD step = 0;
        const DWORD piece = DWORD(std::min<std::size_t>(text.size() - written, 1u << 30));
        ok = ::WriteFile(file, text.data() + written, piece, &step, nullptr) && step > 0;
        written += step;
    }
    ok = ok && ::FlushFileBuffers(file);
    if (!ok)
        reason = qt_error_string(int(::GetLastError()));
    ::CloseHandle(file);
    const std::wstring target = QDir::toNativeSeparators(info.absoluteFilePath()).toStdWString();
    if (ok && !::MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        reason = qt_error_string(int(::GetLastError()));
        ok = false;
    }
    if (!ok)
        ::DeleteFileW(temporary.c_str());
    return ok;
}

#endif

file_status save_atomically(const QString &path, std::string_view text)
{
    QString reason;
    if (save_or_say_why(path, text, reason))
        return file_status();
    return problem_status(file_problem::unwritable, reason);
}

} // namespace tonara
