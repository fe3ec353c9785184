#include "gui/app/screen_setup.h"

#include <QFont>
#include <QGuiApplication>
#include <QStringList>

namespace tonara {

void enable_high_dpi_scaling()
{
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
}

void skip_opengl_integration()
{
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
}

void install_font_substitutes()
{
    // Searched in this order for every glyph: Latin from the serif, Chinese
    // (and the full-width colon) from the Ming face.
    QFont::insertSubstitutions(QString::fromUtf8("宋体"),
                               {QStringLiteral("Liberation Serif"), QStringLiteral("AR PL UMing CN")});
}

} // namespace tonara
