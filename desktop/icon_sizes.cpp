// Build-time helper: writes the hicolor PNGs of the program's icon from the
// images inside velmora.ico, so the .ico stays the one source of the icon.
//   tonara-icon-sizes ICON.ico OUTDIR SIZE...
// gives OUTDIR/<SIZE>x<SIZE>/apps/tonara.png for each SIZE.
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QImageReader>

#include <cstdio>
#include <vector>

namespace {

// The image for one size: the .ico's own image of that size when it has one,
// else a larger one scaled down smoothly, else the largest one enlarged by
// pixel repetition (an integer factor keeps its hard edges sharp).
QImage image_of_size(const std::vector<QImage> &images, int size)
{
    const QImage *larger = nullptr;
    const QImage *largest = nullptr;
    for (const QImage &image : images) {
        if (image.width() == size)
            return image;
        if (image.width() > size && (!larger || image.width() < larger->width()))
            larger = &image;
        if (!largest || image.width() > largest->width())
            largest = &image;
    }
    if (larger)
        return larger->scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const int factor = size / largest->width();
    QImage step = largest->scaled(largest->width() * factor, largest->height() * factor,
                                  Qt::IgnoreAspectRatio, Qt::FastTransformation);
    return step.width() == size
               ? step
               : step.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: tonara-icon-sizes ICON.ico OUTDIR SIZE...\n");
        return 2;
    }
    QImageReader reader(args[1], "ico");
    std::vector<QImage> images;
    for (int i = 0; i < reader.imageCount(); ++i) {
        if (!reader.jumpToImage(i))
            break;
        const QImage image = reader.read();
        if (!image.isNull() && image.width() == image.height())
            images.push_back(image.convertToFormat(QImage::Format_ARGB32));
    }
    if (images.empty()) {
        std::fprintf(stderr, "tonara-icon-sizes: %s: no square image (%s)\n",
                     qPrintable(args[1]), qPrintable(reader.errorString()));
        return 1;
    }
    for (int i = 3; i < args.size(); ++i) {
        const int size = args[i].toInt();
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(args[2]).arg(size);
        if (size <= 0 || !QDir().mkpath(dir)
            || !image_of_size(images, size).save(dir + QStringLiteral("/tonara.png"), "PNG")) {
            std::fprintf(stderr, "tonara-icon-sizes: cannot write the %s pixel icon\n",
                         qPrintable(args[i]));
            return 1;
        }
    }
    return 0;
}
