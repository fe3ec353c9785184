/*
 * Paints two curves over each other in an upper frame and their difference, wave minus target, in
 * a lower one. show_fit stores copies of both and asks for a repaint; paintEvent derives
 * everything else from those copies each time, so a resize needs no extra state. envelope reduces
 * a curve to the pixel columns of its frame, and the labels are drawn last to lie on top of the
 * curves.
 */
#include "gui/harmonics/fit_preview.h"

#include "core/common/device.h"
#include "core/common/text_pair.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

constexpr int margin = 6;           // pixels around the frames
constexpr double curves_share = 0.7; // of the height; the difference gets the rest
const QColor target_colour(40, 40, 40);
const QColor wave_colour(220, 40, 40);
const QColor difference_colour(30, 110, 200);

// The curve through one period, one vertical stroke per pixel column from
// the smallest to the largest sample it covers, so no jump goes missing.
QPainterPath envelope(const std::vector<double> &values, const QRectF &frame, double low, double high)
{
    QPainterPath path;
    const int columns = std::max(1, int(frame.width()));
    const double count = double(values.size());
    // The low bound lands on the frame's bottom edge and the high bound on its top, so the two
    // must differ. With bounds of -10 and 10, a value of 0 sits at half height.
    auto y_of = [&](double v) { return frame.bottom() - (v - low) / (high - low) * frame.height(); };
    for (int x = 0; x < columns; ++x) {
        // For 1000 samples on 400 columns, column 0 covers samples 0 and 1, and column 1 covers
        // samples 2 to 4. With fewer samples than columns both ends can round to the same index;
        // from + 1 then keeps one sample in the range, as an empty range would give no minimum or
        // maximum to read.
        const size_t from = size_t(x * count / columns);
        const size_t to = std::max(from + 1, size_t((x + 1) * count / columns));
        const auto [lo, hi] = std::minmax_element(values.begin() + from, values.begin() + std::min(to, values.size()));
        const double px = frame.left() + x + 0.5;
        if (x == 0)
            path.moveTo(px, y_of(values[from]));
        else
            path.lineTo(px, y_of(values[from]));
        path.lineTo(px, y_of(*lo));
        path.lineTo(px, y_of(*hi));
        // Returning to the column's first sample lets the line to the next column start from a
        // sample value instead of from the maximum.
        path.lineTo(px, y_of(values[from]));
    }
    return path;
}

// A text in the frame's top left corner, on a pale ground so curves behind it
// do not hide it.
void draw_label(QPainter &painter, const QRectF &frame, const QString &text)
{
    const QRectF box = painter.boundingRect(frame.adjusted(4, 2, -4, -2), Qt::AlignTop | Qt::AlignLeft, text);
    painter.fillRect(box.adjusted(-2, 0, 2, 0), QColor(255, 255, 255, 200));
    painter.setPen(Qt::black);
    painter.drawText(box, Qt::AlignTop | Qt::AlignLeft, text);
}

} // namespace

fit_preview::fit_preview(QWidget *parent) : QWidget(parent)
{
    setMinimumSize(360, 180);
    // Qt no longer clears the background before painting, so paintEvent has to fill the whole
    // widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QSize fit_preview::sizeHint() const
{
    return {520, 260};
}

void fit_preview::show_fit(const std::vector<double> &target, const std::vector<double> &wave)
{
    target_ = target;
    wave_ = wave;
    update();
}

void fit_preview::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    const QRectF all = QRectF(rect()).adjusted(margin, margin, -margin, -margin);
    // The gap between the frames is taken from the upper one. At a widget height of 260, 248
    // remain inside the margins: 167.6 for the curves, 6 for the gap and 74.4 for the difference.
    const QRectF curves(all.left(), all.top(), all.width(), all.height() * curves_share - margin);
    const QRectF below(all.left(), curves.bottom() + margin, all.width(), all.bottom() - curves.bottom() - margin);
    painter.setPen(QColor(190, 190, 190));
    painter.drawRect(curves);
    painter.drawRect(below);
    // Empty curves leave just the bare frames. The size check also guards the loop below, which
    // indexes both vectors by the target's size.
    if (target_.empty() || target_.size() != wave_.size())
        return;

    // The target goes first and thicker, so it still shows at the edges of the thin wave where the
    // two coincide.
    painter.setPen(QPen(target_colour, 2.0));
    painter.drawPath(envelope(target_, curves, 0.0, tonara::full_scale));
    painter.setPen(QPen(wave_colour, 1.0));
    painter.drawPath(envelope(wave_, curves, 0.0, tonara::full_scale));

    std::vector<double> difference(target_.size());
    double largest = 0.0;
    for (size_t i = 0; i < target_.size(); ++i) {
        difference[i] = wave_[i] - target_[i];
        largest = std::max(largest, std::abs(difference[i]));
    }
    // The floor of 1 avoids a zero range when the curves are equal, and keeps tiny differences
    // small: a largest difference of 0.2 reaches only a fifth of the way from the middle line to
    // the edge.
    const double bound = std::max(largest, 1.0);
    painter.setPen(QColor(210, 210, 210));
    painter.drawLine(QPointF(below.left(), below.center().y()), QPointF(below.right(), below.center().y()));
    painter.setPen(QPen(difference_colour, 1.0));
    painter.drawPath(envelope(difference, below, -bound, bound));

    const QString scale = tonara::pick({"difference, ± %1", "差值，± %1"}).arg(QString::number(bound, 'f', 1));
    draw_label(painter, below, scale);
    draw_label(painter, curves, tonara::pick({"shape (black), table (red)", "目标波形（黑），谐波表（红）"}));
}
