#include "gui/files/recent_files.h"

#include <QSettings>

namespace {

const QString key = QStringLiteral("recent/files");

QSettings user_settings()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Tonara"),
                     QStringLiteral("tonara"));
}

} // namespace

QStringList recent_files::paths() const
{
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
    user_settings().setValue(key, paths);
}

void recent_files::clear() { store({}); }
