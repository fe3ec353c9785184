// A file of harmonics, one ORDER:PROPORTION:PHASE a line, read as the other
// readers are: no further than a table can use, so that a file of any size
// or one that never ends is answered from its first bytes.
#pragma once

#include "core/files/file_status.h"

#include <QIODevice>
#include <QString>

#include <string>
#include <string_view>
#include <vector>

namespace tonara {

// A table holds 98 harmonics at most (orders 2..99). The limits leave room
// for comments and blank lines around them, but no more than a person writes.
constexpr int table_line_limit = 256; // bytes of one line, without its end
constexpr int table_lines_limit = 1024; // lines of the file
constexpr qint64 table_size_limit = 64 * 1024; // bytes of the file

struct table_line
{
    int number = 0; // from 1
    std::string text; // without its line end, blanks and all
};

// The lines of a table file that hold a row: blank lines and lines whose
// first non-blank byte is "#" are left out. LF and CR LF end a line.
struct table_lines
{
    file_status status; // unreadable when the device failed, not_table when refused
    std::vector<table_line> rows;
};

// The text of a whole table in memory; refused when it breaks a limit or
// holds a NUL byte.
table_lines split_table_text(std::string_view text);

// The same from a device, reading at most table_size_limit + 1 bytes.
table_lines read_table_device(QIODevice &in);

} // namespace tonara
