// The toolkit's own texts (standard buttons, file dialogs) in the window's
// language: its Chinese catalogue is loaded while Chinese is chosen.
#pragma once

#include <QString>

namespace tonara {

// Installs the toolkit's Chinese catalogue, or removes it for English.
// Boxes and dialogs made afterwards speak that language. False when Chinese
// was asked for and no catalogue was found (the toolkit then stays English).
bool use_toolkit_language(bool english);

// Where the catalogue was looked for: the toolkit's translations folder, then
// "translations" beside the program (where the Windows build puts it).
QString toolkit_catalogue_name();

} // namespace tonara
