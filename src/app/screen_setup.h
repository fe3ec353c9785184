// How the window meets the screen: scaling on high-density screens and the
// fonts that stand in for the family the fixed layout was measured with.
#pragma once

namespace tonara {

// Before the application object exists: the toolkit scales the window and
// everything in it by the screen's density, so the fixed layout keeps its
// proportions.
void enable_high_dpi_scaling();

// Where the layout's family is not installed, its texts take a narrow serif
// for Latin and a Ming-style face for Chinese, which together measure within
// the layout's widths. Fonts that are missing are skipped, ending with the
// toolkit's own choice.
void install_font_substitutes();

} // namespace tonara
