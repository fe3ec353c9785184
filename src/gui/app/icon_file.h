// Icons read from files as every other file is read: only a regular file of
// a size an icon has, so that a FIFO or a huge file of that name cannot hold
// up the start.
#pragma once

#include <QIcon>
#include <QSize>
#include <QString>

namespace tonara {

// Adds every image of the file (an .ico holds several sizes) to icon; false,
// and icon unchanged, when the file cannot be read or holds no image.
bool add_icon_file(QIcon &icon, const QString &path);

} // namespace tonara
