/*
 * Turns a waveform into harmonic levels, draws them as sticks and lets one order be picked and
 * read out. New samples become lines_, then two arrays that the curve reads in place, and the
 * cursor and axis range are fitted to them. Clicks and keys both end in set_cursor, which holds
 * the order in range, redraws and emits cursor_moved. The hover picker keeps no figures of its
 * own: it asks the plot for the readout of the order under the pointer.
 */
#include "measure/spectrum_plot.h"

#include "measure/measure_texts.h"

#include <qwt_picker_machine.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_marker.h>
#include <qwt_plot_picker.h>
#include <qwt_scale_engine.h>
#include <qwt_text.h>

#include <QKeyEvent>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace tonara {

namespace {

constexpr double lowest_floor_db = -160.0; // below this a level shows at the bottom
constexpr double headroom_db = 10.0;       // above the fundamental's 0 dB
constexpr int page_orders = 10;
const QColor bar_color(200, 30, 30);

// Reads the bar under the pointer while it moves over the canvas.
class bar_picker : public QwtPlotPicker
{
public:
    explicit bar_picker(spectrum_plot *plot)
        : QwtPlotPicker(QwtPlot::xBottom, QwtPlot::yLeft, QwtPicker::NoRubberBand, QwtPicker::AlwaysOn,
                        plot->canvas()),
          plot_(plot)
    {
        setStateMachine(new QwtPickerClickPointMachine);
        // Takes the keys away from the picker, which would otherwise move its own position with
        // the arrows; eventFilter uses them to step the cursor.
        for (auto key : {KeyLeft, KeyRight, KeyUp, KeyDown, KeySelect1, KeySelect2, KeyAbort})
            setKeyPattern(key, Qt::Key_unknown);
    }

protected:
    QwtText trackerTextF(const QPointF &pos) const override
    {
        // Rounding gives a bar half an order on either side: x = 2.6 and x = 3.4 both read order
        // 3. Outside the orders held, no text shows.
        const int order = int(std::lround(pos.x()));
        if (order < 1 || order > int(plot_->lines().size()))
            return QwtText();
        QwtText text(plot_->readout(order));
        text.setBackgroundBrush(QColor(255, 255, 255, 220));
        return text;
    }

private:
    spectrum_plot *plot_;
};

} // namespace

QString level_text(double db)
{
    if (std::isnan(db))
        return pick(measure_text::not_available);
    if (std::isinf(db))
        return QStringLiteral("-inf dB");
    return QString::number(db, 'f', 2) + QStringLiteral(" dB");
}

spectrum_plot::spectrum_plot(QWidget *parent) : measuring_plot(parent)
{
    setObjectName(QStringLiteral("spectrum_plot"));
    setAxisScaleEngine(yRight, new QwtLogScaleEngine);
    bars_ = new QwtPlotCurve;
    bars_->setStyle(QwtPlotCurve::Sticks);
    bars_->attach(this);

    marker_ = new QwtPlotMarker;
    marker_->setLineStyle(QwtPlotMarker::VLine);
    marker_->setLinePen(QColor(20, 20, 160), 0, Qt::DashLine);
    marker_->attach(this);

    hover_ = new bar_picker(this);
    connect(hover_, qOverload<const QPointF &>(&QwtPlotPicker::selected), this,
            [this](const QPointF &point) { set_cursor(order_at(point.x())); });
    canvas()->installEventFilter(this);
    apply_language();
}

void spectrum_plot::apply_language()
{
    setAxisTitle(xBottom, pick(measure_text::order_axis));
    setAxisTitle(xTop, pick(measure_text::hertz_axis));
    setAxisTitle(yLeft, pick(measure_text::level_axis));
    setAxisTitle(yRight, pick(measure_text::linear_axis));
}

// Rounds the lowest finite level down to a ten and leaves ten more below it: -73.2 gives -80, then
// -90. The search starts at 0 dB, so the result is at most -10; a lowest level of -155 would give
// -170 and is held at -160.
double spectrum_plot::floor_db() const
{
    double lowest = 0.0;
    for (const spectrum_line &line : lines_)
        if (std::isfinite(line.level_db))
            lowest = std::min(lowest, line.level_db);
    return std::max(lowest_floor_db, 10 * std::floor(lowest / 10) - 10);
}

void spectrum_plot::set_waveform(const double *samples, int count, double frequency, int shown)
{
    const int before = int(lines_.size());
    lines_ = line_spectrum(samples, count, shown);
    frequency_ = frequency;
    const double floor = floor_db();
    orders_.resize(lines_.size());
    levels_.resize(lines_.size());
    for (std::size_t k = 0; k < lines_.size(); ++k) {
        orders_[k] = double(k + 1);
        const double db = lines_[k].level_db;
        // The floor is also the baseline, so a level put there has a stick of no length. lines_
        // keeps the real figure for the readout.
        levels_[k] = std::isfinite(db) ? std::max(db, floor) : floor;
    }
    bars_->setBaseline(floor);
    // The curve keeps these pointers instead of copying, so they must be handed over again after a
    // resize and before the next replot.
    bars_->setRawSamples(orders_.data(), levels_.data(), int(orders_.size()));
    // Flat ends: a level at the floor draws nothing rather than a dot.
    bars_->setPen(QPen(bar_color, lines_.size() > 200 ? 1 : 2, Qt::SolidLine, Qt::FlatCap));
    cursor_ = std::clamp(cursor_, 1, std::max(int(lines_.size()), 1));
    marker_->setValue(cursor_, 0.0);
    // Half an order of room at each end keeps the outer bars off the frame: 100 orders span 0.5 to
    // 100.5. With no lines the range is that of one order.
    const QRectF range(QPointF(0.5, floor), QPointF(std::max(int(lines_.size()), 1) + 0.5, headroom_db));
    if (int(lines_.size()) != before || range != full_range())
        set_full_range(range);
    else
        replot();
    Q_EMIT cursor_moved();
}

void spectrum_plot::set_cursor(int order)
{
    if (lines_.empty())
        return;
    cursor_ = std::clamp(order, 1, int(lines_.size()));
    marker_->setValue(cursor_, 0.0);
    replot();
    Q_EMIT cursor_moved();
}

int spectrum_plot::order_at(double x) const { return int(std::lround(x)); }

QString spectrum_plot::readout(int order) const
{
    if (order < 1 || order > int(lines_.size()))
        return QString();
    const spectrum_line &line = lines_[std::size_t(order - 1)];
    const QString hertz = QString::number(order * frequency_, 'g', 6) + QStringLiteral(" Hz");
    const QString percent = std::isnan(line.percent) ? pick(measure_text::not_available)
                                                     : QString::number(line.percent, 'g', 4);
    double phase = std::round(line.phase * 10) / 10; // as shown: 359.96° is 0.0°
    if (phase >= 360)
        phase -= 360;
    // The order fills the lowest placeholder; the four strings then go in together, so a per cent
    // sign inside one is not taken for a placeholder.
    return pick(measure_text::order_readout)
        .arg(order)
        .arg(hertz, level_text(line.level_db), percent, QString::number(phase, 'f', 1));
}

void spectrum_plot::link_axes()
{
    const QwtInterval x = axisInterval(xBottom);
    setAxisScale(xTop, x.minValue() * frequency_, x.maxValue() * frequency_);
    const QwtInterval y = axisInterval(yLeft);
    // Equal steps in dB are equal ratios in per cent, so the logarithmic right scale lines up with
    // the left one: 0 dB is 100, -20 dB is 10.
    auto percent = [](double db) { return 100 * std::pow(10.0, db / 20); };
    setAxisScale(yRight, percent(y.minValue()), percent(y.maxValue()));
}

bool spectrum_plot::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == canvas() && event->type() == QEvent::KeyPress) {
        int step = 0;
        switch (static_cast<QKeyEvent *>(event)->key()) {
        case Qt::Key_Left: step = -1; break;
        case Qt::Key_Right: step = 1; break;
        case Qt::Key_PageDown: step = -page_orders; break;
        case Qt::Key_PageUp: step = page_orders; break;
        default: return measuring_plot::eventFilter(watched, event);
        }
        // set_cursor clamps the sum, so a page down from order 5 stops at order 1.
        set_cursor(cursor_ + step);
        return true;
    }
    return measuring_plot::eventFilter(watched, event);
}

} // namespace tonara
