// Writes a whole file or nothing: the text goes to a temporary file beside
// the target, which replaces the target only once everything is on disk.
// Only a regular file is ever replaced: an existing device, FIFO, socket or
// directory of that name is refused and left as it is.
#pragma once

#include "core/files/file_status.h"

#include <QString>

#include <string_view>

namespace tonara {

// unwritable with the reason when the file could not be written; the target
// is then exactly as it was.
file_status save_atomically(const QString &path, std::string_view text);

} // namespace tonara
