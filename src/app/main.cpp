// Tonara: composes the waveform the HV903 function generator plays.
#include "app/desktop_start.h"
#include "app/widget.h"

#include <QApplication>
#include <QStyleFactory>

int main(int argc, char *argv[])
{
    const bool from_menu = tonara::take_desktop_option(argc, argv);
    // The style is chosen before the application object exists; an unknown
    // key leaves the platform's default.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("fusion")));
    QApplication app(argc, argv);
    // Lets Wayland desktops match the window to tonara.desktop and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("tonara"));
    if (from_menu)
        tonara::enter_user_folder();
    Widget window;
    if (from_menu)
        tonara::use_installed_icon_if_none(window);
    window.show();
    return app.exec();
}
