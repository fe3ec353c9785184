/*
 * Draws one period of samples against time and keeps two cursors that are stored as sample
 * indices. Times are derived from the index, the record length, the frequency and the chosen unit,
 * so set_waveform sets all of these before it computes the times and the marker positions. Clicks
 * and keys lead to set_cursor, which clamps, moves the markers, redraws and emits cursors_moved.
 * link_axes derives the top and right scales from the bottom and left ones and picks how the curve
 * is drawn from the number of samples in view.
 */
#include "measure/time_plot.h"

#include "core/common/device.h"
#include "measure/measure_texts.h"

#include <qwt_picker_machine.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_marker.h>
#include <qwt_plot_picker.h>
#include <qwt_symbol.h>
#include <qwt_text.h>

#include <QKeyEvent>

#include <algorithm>
#include <cmath>

namespace tonara {

namespace {

constexpr int symbols_below = 200;   // visible samples from which each one gets a mark
constexpr int steps_per_pixel = 4;   // visible samples per pixel column below which steps are drawn
constexpr int page_fraction = 100;   // Page Up/Down move a cursor by this part of the record
const QColor curve_color(0, 90, 200);
const QColor cursor_colors[2] = {QColor(200, 40, 40), QColor(20, 140, 60)};

// A point picker for one cursor: a click with the given modifier places it.
QwtPlotPicker *cursor_picker(QWidget *canvas, Qt::KeyboardModifiers modifiers)
{
    auto *picker = new QwtPlotPicker(QwtPlot::xBottom, QwtPlot::yLeft, QwtPicker::NoRubberBand,
                                     QwtPicker::AlwaysOff, canvas);
    picker->setStateMachine(new QwtPickerClickPointMachine);
    // The modifier tells the two cursors' pickers apart, since both watch the same canvas; a plain
    // click places neither cursor.
    picker->setMousePattern(QwtEventPattern::MouseSelect1, Qt::LeftButton, modifiers);
    for (auto key : {QwtEventPattern::KeyLeft, QwtEventPattern::KeyRight, QwtEventPattern::KeyUp,
                     QwtEventPattern::KeyDown, QwtEventPattern::KeySelect1, QwtEventPattern::KeySelect2,
                     QwtEventPattern::KeyAbort})
        picker->setKeyPattern(key, Qt::Key_unknown);
    return picker;
}

} // namespace

// The limits are strict, so a period right on one takes the larger unit: 1000 Hz lasts 1e-3 s and
// is shown as 1 ms, while 2000 Hz is shown as 500 µs.
time_unit unit_for_period(double seconds)
{
    if (seconds < 1e-3)
        return {"µs", 1e-6};
    if (seconds < 1.0)
        return {"ms", 1e-3};
    return {"s", 1.0};
}

time_plot::time_plot(QWidget *parent) : measuring_plot(parent)
{
    setObjectName(QStringLiteral("time_plot"));
    curve_ = new QwtPlotCurve;
    curve_->setStyle(QwtPlotCurve::Steps);
    curve_->setPen(curve_color, 0);
    curve_->setPaintAttribute(QwtPlotCurve::ClipPolygons, true);
    curve_->setPaintAttribute(QwtPlotCurve::FilterPoints, true);
    curve_->attach(this);

    for (int which = 0; which < 2; ++which) {
        auto *marker = new QwtPlotMarker;
        marker->setLineStyle(QwtPlotMarker::VLine);
        marker->setLinePen(cursor_colors[which], 0, which == 0 ? Qt::SolidLine : Qt::DashLine);
        QwtText label(which == 0 ? QStringLiteral("A") : QStringLiteral("B"));
        label.setColor(cursor_colors[which]);
        marker->setLabel(label);
        marker->setLabelAlignment(Qt::AlignRight | Qt::AlignTop);
        marker->attach(this);
        markers_[which] = marker;
    }
    connect(cursor_picker(canvas(), Qt::ShiftModifier), qOverload<const QPointF &>(&QwtPlotPicker::selected), this,
            [this](const QPointF &point) { place_cursor_at(0, point); });
    connect(cursor_picker(canvas(), Qt::ControlModifier), qOverload<const QPointF &>(&QwtPlotPicker::selected),
            this, [this](const QPointF &point) { place_cursor_at(1, point); });
    canvas()->installEventFilter(this);
    apply_language();
}

// Sample 250 of 1000 at 1000 Hz is 250 / 1000 / 1000 / 1e-3 = 0.25 ms. Passing the count itself
// gives the whole period; an empty record gives 0 instead of dividing by zero.
double time_plot::time_of(double sample) const
{
    const int n = count();
    return n > 0 ? sample / n / frequency_ / unit_.seconds : 0.0;
}

void time_plot::set_waveform(const double *samples, int count, double frequency)
{
    // Compared before the members are overwritten. While length and frequency stay the same, the
    // full range is not set again below, so an edit of the values alone does not disturb it.
    const bool same_frame = count == this->count() && frequency == frequency_;
    values_.assign(samples, samples + std::max(count, 0));
    frequency_ = frequency;
    unit_ = unit_for_period(1.0 / frequency);
    const int n = this->count();
    times_.resize(std::size_t(n) + 1);
    // Runs one past the last sample to include the end of the period: four samples at 1000 Hz give
    // 0, 0.25, 0.5, 0.75 and 1 ms. The last value is repeated to go with that extra time.
    for (int i = 0; i <= n; ++i)
        times_[std::size_t(i)] = time_of(i);
    drawn_ = values_;
    if (n > 0)
        drawn_.push_back(values_.back());
    // The curve reads both vectors in place, so they must be passed again whenever they are
    // refilled. The size comes from drawn_, which is empty for an empty record although times_
    // still holds one entry.
    curve_->setRawSamples(times_.data(), drawn_.data(), int(drawn_.size()));
    for (int which = 0; which < 2; ++which)
        cursors_[which] = std::clamp(cursors_[which], 0, std::max(n - 1, 0));
    if (!same_frame) {
        // Two cursors both at the start would hide each other, so B moves a quarter in: to sample
        // 250 of 1000. Below four samples it stays at 0.
        if (n > 0 && cursors_[0] == 0 && cursors_[1] == 0)
            cursors_[1] = n / 4;
        setAxisTitle(xBottom, pick(measure_text::time_axis).arg(QString::fromUtf8(unit_.name)));
        set_full_range(QRectF(QPointF(0.0, 0.0), QPointF(time_of(std::max(n, 1)), full_scale)));
    }
    update_cursor_markers();
    replot();
    Q_EMIT cursors_moved();
}

void time_plot::apply_language()
{
    setAxisTitle(xBottom, pick(measure_text::time_axis).arg(QString::fromUtf8(unit_.name)));
    setAxisTitle(xTop, pick(measure_text::sample_axis));
    setAxisTitle(yLeft, pick(measure_text::value_axis));
    setAxisTitle(yRight, pick(measure_text::percent_axis));
}

// The index which must be 0 or 1, as it is not checked. Any sample is accepted and clamped to the
// record; an empty record changes nothing and emits nothing.
void time_plot::set_cursor(int which, int sample)
{
    if (count() == 0)
        return;
    cursors_[which] = std::clamp(sample, 0, count() - 1);
    update_cursor_markers();
    replot();
    Q_EMIT cursors_moved();
}

void time_plot::set_active_cursor(int which)
{
    active_ = which;
    for (int w = 0; w < 2; ++w)
        markers_[w]->setLinePen(cursor_colors[w], w == active_ ? 2 : 0, w == 0 ? Qt::SolidLine : Qt::DashLine);
    replot();
}

void time_plot::place_cursor_at(int which, const QPointF &point)
{
    set_active_cursor(which);
    // The inverse of time_of: 0.2537 ms in 1000 samples at 1000 Hz is 253.7. Rounding down picks
    // sample 253, the one whose interval holds the point.
    const double sample = count() > 0 ? point.x() * unit_.seconds * frequency_ * count() : 0.0;
    set_cursor(which, int(std::lround(std::floor(sample))));
}

void time_plot::update_cursor_markers()
{
    for (int which = 0; which < 2; ++which)
        markers_[which]->setValue(time_of(cursors_[which]), 0.0);
}

void time_plot::link_axes()
{
    const QwtInterval x = axisInterval(xBottom);
    // With 1000 samples at 1000 Hz this is 1000 per ms, so a view of 0.1 ms holds 100 samples.
    // Counting at least one keeps the factor above zero for an empty record.
    const double per_unit = unit_.seconds * frequency_ * std::max(count(), 1); // samples per time unit
    setAxisScale(xTop, x.minValue() * per_unit, x.maxValue() * per_unit);
    const QwtInterval y = axisInterval(yLeft);
    setAxisScale(yRight, y.minValue() * 100 / full_scale, y.maxValue() * 100 / full_scale);

    // The steps between samples show only when a few samples share a pixel
    // column at most; farther out a plain line draws the same picture faster.
    const double visible = (x.maxValue() - x.minValue()) * per_unit;
    // On a canvas 800 pixels wide, steps are drawn below 3200 visible samples.
    curve_->setStyle(visible < steps_per_pixel * canvas()->width() ? QwtPlotCurve::Steps : QwtPlotCurve::Lines);
    // Filtering rounds points to whole pixels of the view, which a denser
    // screen would show as steps that the samples do not have.
    curve_->setPaintAttribute(QwtPlotCurve::FilterPoints, devicePixelRatioF() <= 1);
    // Close up, every sample is marked so that its step can be told apart.
    const bool close = visible < symbols_below;
    // Acts only when the limit is crossed, so a new symbol is not made at every axis change. The
    // curve owns its symbol and deletes the old one when another or null is set.
    if (close != symbols_shown_) {
        symbols_shown_ = close;
        curve_->setSymbol(close ? new QwtSymbol(QwtSymbol::Rect, QBrush(curve_color), QPen(curve_color), QSize(4, 4))
                                : nullptr);
    }
}

bool time_plot::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == canvas() && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // A record of 1000 samples pages by 10; one shorter than 100 still moves by 1.
        const int page = std::max(count() / page_fraction, 1);
        int step = 0;
        switch (key->key()) {
        case Qt::Key_Left: step = -1; break;
        case Qt::Key_Right: step = 1; break;
        case Qt::Key_PageDown: step = -page; break;
        case Qt::Key_PageUp: step = page; break;
        case Qt::Key_Space:
            set_active_cursor(1 - active_);
            return true;
        default: return measuring_plot::eventFilter(watched, event);
        }
        set_cursor(active_, cursors_[active_] + step);
        return true;
    }
    return measuring_plot::eventFilter(watched, event);
}

} // namespace tonara
