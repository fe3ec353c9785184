// Tonara: composes the waveform the HV903 function generator plays.
#include "gui/app/screen_setup.h"
#include "gui/app/desktop_start.h"
#include "gui/app/recovery.h"
#include "gui/app/widget.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char *argv[])
{
    const bool from_menu = tonara::take_desktop_option(argc, argv);
    const auto app_object = tonara::make_application(argc, argv);
    QApplication &app = *app_object;
    tonara::install_font_substitutes();
    // Lets Wayland desktops match the window to tonara.desktop and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("tonara"));
    if (from_menu)
        tonara::enter_user_folder();
    Widget window;
    if (from_menu)
        tonara::use_installed_icon_if_none(window);
    window.show();
    // Once the window is up: the unsaved work of a window that did not end
    // cleanly is offered back, then `tonara FILE` opens FILE as Open would.
    const QStringList arguments = tonara::command_line(argc, argv);
    QTimer::singleShot(0, &window, [&window, arguments] {
        tonara::offer_recovery(window);
        window.open_from_command_line(arguments);
    });
    return app.exec();
}
