#include "plot/plot_render.h"

#include "core/signal/plot_layout.h"

#include <QLine>
#include <QPainter>
#include <QPen>
#include <QtMath>

#include <vector>

namespace tonara {

namespace {

// A line of odd width w at whole coordinate x covers the pixels x … x + w − 1
// (the painter rounds toward the right and down); once scaled, a line is
// spread evenly about its coordinate instead. Moving odd-width lines by half
// a plot pixel keeps them on the plot pixels they cover at ratio 1. Even
// widths are spread evenly at every ratio and stay. Scaled frames get mitred
// corners, which fill the corner pixel as the unscaled frame does.
void set_pen(QPainter &painter, const QColor &colour, int width)
{
    const bool scaled = painter.device()->devicePixelRatioF() != 1.0;
    QPen pen(colour, width);
    if (scaled)
        pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    const qreal shift = scaled && width % 2 == 1 ? 0.5 : 0.0;
    painter.setTransform(QTransform::fromTranslate(shift, shift));
}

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
    painter.fillRect(QRect(frame_right, 0, plot_width - frame_right, plot_height), Qt::transparent);
    painter.fillRect(QRect(0, spectrum_frame_bottom, plot_width, plot_height - spectrum_frame_bottom),
                     Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// The rectangle whose one-pixel outline is the frame with border rows top
// and bottom: the painter draws an outline's right and bottom sides one pixel
// beyond the rectangle's own.
QRect frame_outline(int top, int bottom)
{
    return QRect(QPoint(frame_left, top), QPoint(frame_right - 1, bottom - 1));
}

QRect frame_interior(int top)
{
    return QRect(frame_interior_left, top, frame_interior_width, frame_interior_height);
}

void draw_frames(QPainter &painter, bool outlines = true)
{
    if (outlines) {
        set_pen(painter, Qt::lightGray, 1);
        painter.drawRect(frame_outline(time_frame_top, time_frame_bottom));
        painter.drawRect(frame_outline(spectrum_frame_top, spectrum_frame_bottom));
    }
    painter.resetTransform(); // fills cover whole pixels at every ratio
    painter.fillRect(frame_interior(time_interior_top), Qt::white);
    painter.fillRect(frame_interior(spectrum_interior_top), Qt::white);
}

void draw_spectrum_axes(QPainter &painter)
{
    set_pen(painter, Qt::darkGray, 1);
    for (int y : value_tick_rows)
        painter.drawLine(value_axis_x - tick_length, y, value_axis_x, y);
    painter.drawLine(value_axis_x, spectrum_baseline, value_axis_x, spectrum_top);
    painter.drawLine(value_axis_x, spectrum_baseline, horizontal_axis_right, spectrum_baseline);
}

// At a fractional ratio (1.25, 1.5) a line scaled as a whole lands on 1 or 2
// device pixels depending on where it starts, so equal bars come out
// unequal. There the straight lines are filled in device pixels instead:
// each starts at its scaled plot pixel and is as wide as its width scaled
// down to whole pixels, the same for every line of one width.
class device_pixel_lines
{
public:
    device_pixel_lines(QImage &image, qreal ratio)
        : device(image.bits(), image.width(), image.height(), image.bytesPerLine(),
                 QImage::Format_ARGB32_Premultiplied),
          painter(&device), ratio(ratio)
    {
    }

    void draw(const QColor &colour, const plot_segment &s, int width)
    {
        const int thickness = qMax(1, qFloor(width * ratio));
        // The first plot pixel a line covers at ratio 1 (see set_pen).
        const int first = width % 2 == 1 ? 0 : -width / 2;
        if (s.x1 == s.x2) {
            const int top = qMin(s.y1, s.y2), bottom = qMax(s.y1, s.y2);
            painter.fillRect(QRect(qRound((s.x1 + first) * ratio), scaled(top), thickness,
                                   scaled(bottom + 1) - scaled(top)),
                             colour);
        } else if (s.y1 == s.y2) {
            const int left = qMin(s.x1, s.x2), right = qMax(s.x1, s.x2);
            painter.fillRect(QRect(scaled(left), qRound((s.y1 + first) * ratio),
                                   scaled(right + 1) - scaled(left), thickness),
                             colour);
        } else {
            painter.save();
            painter.scale(ratio, ratio);
            painter.setPen(QPen(colour, width));
            painter.drawLine(s.x1, s.y1, s.x2, s.y2);
            painter.restore();
        }
    }

    void draw_all(const QColor &colour, const std::vector<plot_segment> &segments, int width)
    {
        for (const plot_segment &s : segments)
            draw(colour, s, width);
    }

    // The outline drawRect gives at ratio 1: sides on the rows and columns
    // left, right, top and bottom.
    void draw_frame(int top, int bottom)
    {
        draw_all(Qt::lightGray,
                 {{frame_left, top, frame_right, top},
                  {frame_left, bottom, frame_right, bottom},
                  {frame_left, top, frame_left, bottom},
                  {frame_right, top, frame_right, bottom}},
                 1);
    }

private:
    int scaled(int plot_pixel) const { return qRound(plot_pixel * ratio); }

    QImage device;
    QPainter painter;
    qreal ratio;
};

} // namespace

namespace {

void render_labels(QImage &image, const plot_drawing &drawing)
{
    // Text edges are blended, so the labels go through the image itself.
    QPainter painter(&image);
    painter.setPen(QPen(Qt::darkGray, 1));
    for (const plot_label &label : drawing.labels)
        painter.drawText(QPointF(label.x, label.y), label.text);
}

void render_plots_at_fractional_ratio(QImage &image, const plot_drawing &drawing)
{
    {
        QImage view(image.bits(), image.width(), image.height(), image.bytesPerLine(),
                    QImage::Format_ARGB32_Premultiplied);
        view.setDevicePixelRatio(image.devicePixelRatio());
        QPainter painter(&view);
        clear_outside_frames(painter);
        draw_frames(painter, false);
        set_pen(painter, Qt::red, 1);
        draw_segments(painter, drawing.curve);
    }
    {
        device_pixel_lines lines(image, image.devicePixelRatio());
        lines.draw_frame(time_frame_top, time_frame_bottom);
        lines.draw_frame(spectrum_frame_top, spectrum_frame_bottom);
        for (int y : value_tick_rows)
            lines.draw(Qt::darkGray, {value_axis_x - tick_length, y, value_axis_x, y}, 1);
        lines.draw(Qt::darkGray, {value_axis_x, spectrum_top, value_axis_x, spectrum_baseline}, 1);
        lines.draw(Qt::darkGray, {value_axis_x, spectrum_baseline, horizontal_axis_right, spectrum_baseline}, 1);
        lines.draw_all(Qt::red, drawing.bars, drawing.bar_width);
        lines.draw_all(Qt::darkGray, drawing.ticks, 1);
    }
    render_labels(image, drawing);
}

} // namespace

QImage make_plot_image(qreal device_pixel_ratio)
{
    QImage image(qCeil(plot_width * device_pixel_ratio), qCeil(plot_height * device_pixel_ratio),
                 QImage::Format_ARGB32);
    image.setDevicePixelRatio(device_pixel_ratio);
    image.fill(Qt::transparent);
    return image;
}

void render_plots(QImage &image, const plot_drawing &drawing)
{
    const qreal ratio = image.devicePixelRatio();
    if (ratio != qFloor(ratio) && image.format() == QImage::Format_ARGB32) {
        render_plots_at_fractional_ratio(image, drawing);
        return;
    }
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
        view.setDevicePixelRatio(image.devicePixelRatio());
        QPainter painter(same_bits ? &view : &image);
        clear_outside_frames(painter);
        draw_frames(painter);

        set_pen(painter, Qt::red, 1);
        draw_segments(painter, drawing.curve);

        draw_spectrum_axes(painter);

        set_pen(painter, Qt::red, drawing.bar_width);
        draw_segments(painter, drawing.bars);

        set_pen(painter, Qt::darkGray, 1);
        draw_segments(painter, drawing.ticks);
    }
    render_labels(image, drawing);
}

} // namespace tonara
