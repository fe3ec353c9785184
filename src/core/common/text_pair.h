// A visible text in both languages, and the process-wide choice between them.
#pragma once

#include <QString>

// true: English texts; false: Chinese texts. Read wherever a text is built.
extern bool english_mode;

namespace tonara {

// One visible text in both languages (UTF-8 literals).
struct text_pair {
    const char *english;
    const char *chinese;
};

// The text of the pair in the current language.
QString pick(const text_pair &text);

} // namespace tonara
