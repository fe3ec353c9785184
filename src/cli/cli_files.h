// The files a command reads and writes: a waveform through the window's
// readers with its problems reported, and an output written whole or not at all.
#pragma once

#include "core/files/waveform_file.h"

#include <QString>

#include <string_view>

namespace tonara::cli {

// Writes the whole text or leaves the target as it was.
bool write_output(const QString &path, std::string_view bytes, int &status);

// Reads a file with the window's readers; reports unreadable, unknown and
// rejected files, and warns about lines of a CSV file that are not read.
bool open_file(const QString &path, opened_waveform &file, int &status,
               const csv_options &csv = {});

} // namespace tonara::cli
