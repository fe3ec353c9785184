#include "gui/app/icon_file.h"

#include "core/files/file_access.h"

#include <QBuffer>
#include <QImageReader>
#include <QPixmap>

namespace tonara {

// Far above any icon, far below what would weigh on memory.
constexpr qint64 icon_size_limit = 8 * 1024 * 1024;

bool add_icon_file(QIcon &icon, const QString &path)
{
    QByteArray bytes;
    if (!read_small_file(path, icon_size_limit, bytes).ok())
        return false;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly); // bounded: memory, not a file
    QImageReader reader(&buffer); // bounded: the bytes read above
    QIcon added = icon;
    bool any = false;
    do {
        const QImage image = reader.read();
        if (image.isNull())
            break;
        added.addPixmap(QPixmap::fromImage(image));
        any = true;
    } while (reader.jumpToNextImage());
    if (any)
        icon = added;
    return any;
}

} // namespace tonara
