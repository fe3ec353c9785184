// A scratch working directory for a test: the window reads and writes
// "system.ini" and reads "velmora.ico" in the working directory, so every test
// that builds one, or runs code that writes files by a bare name, runs in one.
#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace test_support {

// Makes a fresh temporary directory the working directory for its lifetime.
class scratch_dir
{
public:
    scratch_dir() { QDir::setCurrent(dir.path()); }
    ~scratch_dir() { QDir::setCurrent(previous); }
    scratch_dir(const scratch_dir &) = delete;
    scratch_dir &operator=(const scratch_dir &) = delete;

    bool valid() const { return dir.isValid() && QDir::currentPath() == QDir(dir.path()).canonicalPath(); }
    QString path() const { return dir.path(); }
    QString file(const QString &name) const { return dir.filePath(name); }

    bool write(const QString &name, const QByteArray &bytes) const
    {
        QFile out(file(name));
        return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
    }

    bool exists(const QString &name) const { return QFile::exists(file(name)); }

    // The bytes of the file as they are on disk; empty when it cannot be read.
    QByteArray read(const QString &name) const
    {
        QFile in(file(name));
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }

private:
    // Declared first so the directory is left before it is removed.
    QString previous = QDir::currentPath();
    QTemporaryDir dir;
};

} // namespace test_support
