#include "gui/files/recent_files.h"

#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {

const QString key = QStringLiteral("recent/files");

// The toolkit reads and writes its settings file whole: only a regular file
// of a size a list of names has (or none yet) is handed to it, never a FIFO
// that would block the window or a huge file.
constexpr qint64 settings_size_limit = 1024 * 1024;

bool settings_file_usable()
{
    const QFileInfo file(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                         + QStringLiteral("/Tonara/tonara.ini"));
    return !file.exists() || (file.isFile() && file.size() <= settings_size_limit);
}

QSettings user_settings() // bounded: callers check settings_file_usable first
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Tonara"), // bounded: as above
                     QStringLiteral("tonara"));
}

} // namespace

QStringList recent_files::paths() const
{
    if (!settings_file_usable())
        return QStringList();
    QStringList paths = user_settings().value(key).toStringList();
    paths.removeAll(QString());
    paths.removeDuplicates();
    return paths.mid(0, kept);
}

void recent_files::add(const QString &path)
{
    QStringList paths = this->paths();
    paths.removeAll(path);
    paths.prepend(path);
    store(paths.mid(0, kept));
}

void recent_files::remove(const QString &path)
{
    QStringList paths = this->paths();
    paths.removeAll(path);
    store(paths);
}

void recent_files::store(const QStringList &paths)
{
    if (!settings_file_usable())
        return;
    user_settings().setValue(key, paths);
}

void recent_files::clear() { store({}); }
