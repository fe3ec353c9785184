#include "signal/plot_render.h"

#include <QLine>
#include <QPainter>
#include <QPen>

#include <vector>

namespace tonara {

namespace {

// Hands each group of segments to the painter in one call; the lines are
// drawn one by one exactly as separate calls would draw them.
void draw_segments(QPainter &painter, const std::vector<plot_segment> &segments)
{
    // Keeps its capacity; one per thread, since scripts draw from several at once.
    thread_local std::vector<QLine> lines;
    lines.clear();
    for (const plot_segment &s : segments)
        lines.emplace_back(s.x1, s.y1, s.x2, s.y2);
    painter.drawLines(lines.data(), int(lines.size()));
}

// A label near the right end of the spectrum runs past its frame. Outside
// the frames the picture stays transparent, so that the digits of earlier
// labels do not pile up there.
void clear_outside_frames(QPainter &painter)
{
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(QRect(501, 0, plot_width - 501, plot_height), Qt::transparent);
    painter.fillRect(QRect(0, 420, plot_width, plot_height - 420), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void draw_frames(QPainter &painter)
{
    painter.setPen(QPen(Qt::lightGray, 1));
    painter.drawRect(QRect(QPoint(0, 0), QPoint(500, 200)));
    painter.drawRect(QRect(QPoint(0, 219), QPoint(500, 419)));
    painter.fillRect(QRect(1, 1, 500, 200), Qt::white);
    painter.fillRect(QRect(1, 220, 500, 200), Qt::white);
}

void draw_spectrum_axes(QPainter &painter)
{
    painter.setPen(QPen(Qt::darkGray, 1));
    for (int y : {230, 272, 314, 356})
        painter.drawLine(15, y, 20, y);
    painter.drawLine(20, 393, 20, 225);
    painter.drawLine(20, 393, 497, 393);
}

} // namespace

QImage make_plot_image()
{
    QImage image(plot_width, plot_height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

void render_plots(QImage &image, const plot_drawing &drawing)
{
    {
        // Every colour painted here is opaque and nothing is antialiased, so
        // each pixel ends up either untouched or opaque, and opaque pixels
        // have the same bits premultiplied or not. Painting through a
        // premultiplied view of the same pixels gives the same picture while
        // sparing the painter a conversion of every span it touches.
        const bool same_bits = image.format() == QImage::Format_ARGB32;
        QImage view = same_bits ? QImage(image.bits(), image.width(), image.height(),
                                         image.bytesPerLine(), QImage::Format_ARGB32_Premultiplied)
                                : QImage();
        QPainter painter(same_bits ? &view : &image);
        clear_outside_frames(painter);
        draw_frames(painter);

        painter.setPen(QPen(Qt::red, 1));
        draw_segments(painter, drawing.curve);

        draw_spectrum_axes(painter);

        painter.setPen(QPen(Qt::red, drawing.bar_width));
        draw_segments(painter, drawing.bars);

        painter.setPen(QPen(Qt::darkGray, 1));
        draw_segments(painter, drawing.ticks);
    }
    // Text edges are blended, so the labels go through the image itself.
    QPainter painter(&image);
    painter.setPen(QPen(Qt::darkGray, 1));
    for (const plot_label &label : drawing.labels)
        painter.drawText(QPointF(label.x, label.y), label.text);
}

} // namespace tonara
