#include "gui/app/screen_setup.h"

#include <QApplication>
#include <QFont>
#include <QScreen>
#include <QStringList>
#include <QStyleFactory>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tonara {

namespace {

// The global factor that brings the primary screen's factor to 1, or 0 when
// it is 1 already, farther than 5 % from it, or the user chose the factors.
double factor_cancelling_near_unit_screen()
{
    if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR")
        || qEnvironmentVariableIsSet("QT_SCREEN_SCALE_FACTORS"))
        return 0.0;
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return 0.0;
    const double factor = screen->devicePixelRatio();
    if (factor == 1.0 || std::abs(factor - 1.0) > 0.05)
        return 0.0;
    return 1.0 / factor;
}

std::unique_ptr<QApplication> make_application_once(int &argc, char **argv)
{
    // The style is chosen before the application object exists (it takes
    // the style with it when it goes); an unknown key leaves the platform's
    // default.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("fusion")));
    enable_high_dpi_scaling();
    skip_opengl_integration();
    return std::make_unique<QApplication>(argc, argv);
}

} // namespace

std::unique_ptr<QApplication> make_application(int &argc, char **argv)
{
    // The toolkit takes its own options out of the arguments; the second
    // object must see them as the first did.
    const std::vector<char *> given(argv, argv + argc + 1);
    const int given_count = argc;
    auto app = make_application_once(argc, argv);
    const double cancelling = factor_cancelling_near_unit_screen();
    if (cancelling == 0.0)
        return app;
    app.reset();
    qputenv("QT_SCALE_FACTOR", QByteArray::number(cancelling, 'g', 17));
    std::copy(given.begin(), given.end(), argv);
    argc = given_count;
    app = make_application_once(argc, argv);
    // Read once, as the object is made; programs started from here (a help
    // viewer) find their own factors.
    qunsetenv("QT_SCALE_FACTOR");
    return app;
}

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
