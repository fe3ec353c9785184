// How the window meets the screen: scaling on high-density screens and the
// fonts that stand in for the family the fixed layout was measured with.
#pragma once

namespace tonara {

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
