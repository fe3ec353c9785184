// The last files opened or saved, newest first, kept in the user's settings
// (tonara.ini in the desktop's configuration folder) so that they outlive
// the session.
#pragma once

#include <QString>
#include <QStringList>

class recent_files
{
public:
    static constexpr int kept = 8;
    recent_files() = default;

    QStringList paths() const;
    // Puts path first, once; the oldest beyond `kept` go.
    void add(const QString &path);
    void remove(const QString &path);
    void clear();

private:
    void store(const QStringList &paths);
};
