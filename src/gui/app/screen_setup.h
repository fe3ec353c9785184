// How the window meets the screen: scaling on high-density screens and the
// fonts that stand in for the family the fixed layout was measured with.
#pragma once

#include <memory>

class QApplication;

namespace tonara {

// The application object with the window's screen setup: the style, the
// scaling and the OpenGL choice below, and a primary screen within 5 % of
// 96 dpi (100 dpi is common on X11) drawn at factor 1 rather than, say,
// 1.0417, which would blur every line and letter for a size change nobody
// sees. The toolkit fixes the factors when it first meets the screens, so
// on such a screen the object is made a second time with a global factor
// that cancels the screen's; other screens pay nothing. A factor the user
// set (QT_SCALE_FACTOR, QT_SCREEN_SCALE_FACTORS) is kept.
std::unique_ptr<QApplication> make_application(int &argc, char **argv);

// Before the application object exists: the toolkit scales the window and
// everything in it by the screen's density, so the fixed layout keeps its
// proportions.
void enable_high_dpi_scaling();

// Before the application object exists: the window paints with the raster
// engine only, so on X11 the toolkit is told not to load the system's OpenGL
// driver (a software one alone holds some 45 MB and slows the start). A value
// the user set is kept.
void skip_opengl_integration();

// Where the layout's family is not installed, its texts take a narrow serif
// for Latin and a Ming-style face for Chinese, which together measure within
// the layout's widths. Fonts that are missing are skipped, ending with the
// toolkit's own choice.
void install_font_substitutes();

} // namespace tonara
