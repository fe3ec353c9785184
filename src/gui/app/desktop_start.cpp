/*
 * Prepares a start from the desktop: strips the launcher's option, moves into the user's folder
 * and finds a window icon. The option must go before the application object sees the arguments,
 * whereas the icon search needs that object to locate the executable.
 */
#include "gui/app/desktop_start.h"

#include "core/files/file_access.h"
#include "gui/app/icon_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QWidget>

#include <cstring>

namespace tonara {

bool take_desktop_option(int &argc, char **argv)
{
    // Only the first argument counts; the same word further on is left alone.
    if (argc < 2 || std::strcmp(argv[1], desktop_option) != 0)
        return false;
    // argv[argc] stays the terminating null pointer the toolkit relies on.
    for (int i = 1; i < argc; ++i)
        argv[i] = argv[i + 1];
    --argc;
    return true;
}

QStringList command_line(int argc, char **argv)
{
#ifdef Q_OS_WIN
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    return QCoreApplication::arguments();
#else
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << file_name_from_bytes(QByteArray(argv[i]));
    return arguments;
#endif
}

QString user_folder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
           + QStringLiteral("/tonara");
}

bool enter_user_folder()
{
    const QString folder = user_folder();
    // mkpath also succeeds for an existing folder, and the directory changes only after it has
    // succeeded.
    return QDir().mkpath(folder) && QDir::setCurrent(folder);
}

QIcon installed_icon()
{
    QIcon icon = QIcon::fromTheme(QStringLiteral("tonara"));
    if (!icon.isNull())
        return icon;
    const QString hicolor =
        QCoreApplication::applicationDirPath() + QStringLiteral("/../share/icons/hicolor/");
    // Each size found joins the same icon; with none found it stays null, which callers test.
    for (int size : {16, 32, 48, 64, 128, 256}) {
        const QString file =
            hicolor + QStringLiteral("%1x%1/apps/tonara.png").arg(size);
        if (QFileInfo::exists(file))
            tonara::add_icon_file(icon, file);
    }
    return icon;
}

void use_installed_icon_if_none(QWidget &window)
{
    // An icon made from a missing file is not null, yet has no pixels.
    if (!window.windowIcon().pixmap(QSize(32, 32)).isNull())
        return;
    const QIcon icon = installed_icon();
    if (!icon.isNull())
        window.setWindowIcon(icon);
}

} // namespace tonara
