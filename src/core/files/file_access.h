// Files as the readers and the save see them: names taken byte for byte,
// and only regular files opened for reading, without ever waiting on a
// pipe or a device.
#pragma once

#include "core/files/file_status.h"

#include <QByteArray>
#include <QFile>
#include <QString>

namespace tonara {

// A file name given as the system's bytes, as a string. Bytes that do not
// decode are kept as escapes that file_name_bytes turns back into the same
// bytes, so any name the system accepts can be opened and written.
QString file_name_from_bytes(const QByteArray &bytes);
QByteArray file_name_bytes(const QString &name);

// Text as UTF-8, with such escaped bytes written as the bytes they stand for,
// so that a message shows a name as the terminal shows it.
QByteArray utf8_with_name_bytes(const QString &text);

// The kind of a file system node in words ("a FIFO", "a directory", ...),
// empty for a regular file; st_mode as stat gives it.
QString node_kind_text(unsigned mode);

// Opens path (links followed) for reading, unbuffered: unreadable with the
// reason when it cannot be opened or is not a regular file; a FIFO without
// a writer or a device never makes this wait.
file_status open_regular_file(const QString &path, QFile &file);

// The same for reading and writing in place (a settings file); with create,
// a missing file is made. Nothing but a regular file is ever written; what
// cannot be opened is unwritable.
file_status open_regular_file_for_update(const QString &path, QFile &file, bool create);

// The whole of a small regular file (an icon): unreadable with the reason
// when it cannot be read or holds more than limit bytes, which are never read.
file_status read_small_file(const QString &path, qint64 limit, QByteArray &bytes);

} // namespace tonara
