/*
 * Reads the language flag at each call; strings already built keep their language.
 */
#include "core/common/text_pair.h"

bool english_mode = true;

namespace tonara {

QString pick(const text_pair &text)
{
    return QString::fromUtf8(english_mode ? text.english : text.chinese);
}

} // namespace tonara
