// The interface language: the texts of the main window
// and the one-character settings file that keeps the choice across restarts.
#pragma once

#include "core/common/text_pair.h"

#include <QString>

#include <vector>

namespace tonara {

// A main-window child and its text, in the order the texts are set.
struct labelled_text {
    const char *object_name;
    text_pair text;
};
const std::vector<labelled_text> &main_window_texts();

const char *const settings_file_name = "system.ini";

// Reads the language from the settings file: English unless the file holds a
// "0" byte anywhere. A missing file is created holding "1"; nothing is reported
// when that or the reading fails.
bool load_language_setting(const QString &path);

// Overwrites the first character of an existing settings file with "1" or "0",
// keeping the rest; a missing file is not created here.
void store_language_setting(const QString &path, bool english);

} // namespace tonara
