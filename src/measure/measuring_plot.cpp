#include "measure/measuring_plot.h"

#include <qwt_painter.h>
#include <qwt_picker_machine.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_grid.h>
#include <qwt_plot_magnifier.h>
#include <qwt_plot_panner.h>
#include <qwt_plot_zoomer.h>
#include <qwt_scale_div.h>
#include <qwt_scale_draw.h>
#include <qwt_text.h>

#include <QKeyEvent>

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <QPen>

namespace tonara {

namespace {

// Room each tick label needs, so that a small window gets fewer of them.
constexpr int pixels_per_x_tick = 90;
constexpr int pixels_per_wide_tick = 120; // the top scales' labels are longer
constexpr int pixels_per_y_tick = 40;
constexpr int most_ticks = 10;

// The zoomer's rectangle on the left button; its zoom-out buttons move to
// Ctrl so that the right button is free for the context menu.
void configure_zoomer(QwtPlotZoomer *zoomer)
{
    zoomer->setMousePattern(QwtEventPattern::MouseSelect2, Qt::RightButton, Qt::ControlModifier);
    zoomer->setMousePattern(QwtEventPattern::MouseSelect3, Qt::RightButton, Qt::ControlModifier | Qt::ShiftModifier);
    // Arrow keys move the cursors, not the mouse pointer.
    for (auto key : {QwtEventPattern::KeyLeft, QwtEventPattern::KeyRight, QwtEventPattern::KeyUp,
                     QwtEventPattern::KeyDown, QwtEventPattern::KeySelect1, QwtEventPattern::KeySelect2,
                     QwtEventPattern::KeyAbort})
        zoomer->setKeyPattern(key, Qt::Key_unknown);
    zoomer->setRubberBandPen(QPen(Qt::darkBlue, 1, Qt::DashLine));
    zoomer->setTrackerMode(QwtPicker::AlwaysOff);
}

// Large whole numbers in full ("2,000,000" rather than "2e+06"): hertz and samples.
class whole_number_scale_draw : public QwtScaleDraw
{
public:
    QwtText label(double value) const override
    {
        if (std::abs(value) >= 1e4 && std::abs(value) < 1e15 && value == std::round(value))
            return QLocale().toString(value, 'f', 0);
        return QwtScaleDraw::label(value);
    }
};

} // namespace

measuring_plot::measuring_plot(QWidget *parent) : QwtPlot(parent)
{
    setCanvasBackground(Qt::white);
    // Qwt rounds screen coordinates to whole view pixels, which a screen of
    // more device pixels per view pixel shows as steps the samples do not have.
    QwtPainter::setRoundingAlignment(false);
    // Four scales ask for much room; a small window may squeeze their ticks.
    setMinimumSize(240, 160);
    auto *plot_canvas = qobject_cast<QwtPlotCanvas *>(canvas());
    if (plot_canvas)
        plot_canvas->setFocusPolicy(Qt::StrongFocus);
    enableAxis(xTop);
    enableAxis(yRight);
    for (int axis : {xBottom, xTop, yLeft, yRight})
        setAxisScaleDraw(axis, new whole_number_scale_draw);

    grid_ = new QwtPlotGrid;
    grid_->enableXMin(true);
    grid_->enableYMin(true);
    grid_->setMajorPen(QColor(200, 200, 200), 0, Qt::SolidLine);
    grid_->setMinorPen(QColor(232, 232, 232), 0, Qt::DotLine);
    grid_->attach(this);

    zoomer_ = new QwtPlotZoomer(xBottom, yLeft, canvas());
    configure_zoomer(zoomer_);
    magnifier_ = new QwtPlotMagnifier(canvas());
    magnifier_->setMouseButton(Qt::NoButton); // the wheel only
    magnifier_->setWheelFactor(1 / 0.9);       // turned away from the user, it zooms in
    magnifier_->setZoomInKey(Qt::Key_unknown, Qt::NoModifier);
    magnifier_->setZoomOutKey(Qt::Key_unknown, Qt::NoModifier);
    panner_ = new QwtPlotPanner(canvas());
    panner_->setMouseButton(Qt::MiddleButton);
    // After the wheel or a pan the zoomer may still think it shows its base.
    canvas()->installEventFilter(this);
}

void measuring_plot::set_full_range(const QRectF &range)
{
    full_ = range;
    reset_zoom();
}

QRectF measuring_plot::visible_range() const
{
    const QwtInterval x = axisInterval(xBottom);
    const QwtInterval y = axisInterval(yLeft);
    return QRectF(QPointF(x.minValue(), y.minValue()), QPointF(x.maxValue(), y.maxValue()));
}

void measuring_plot::reset_zoom()
{
    setAxisScale(xBottom, full_.left(), full_.right());
    setAxisScale(yLeft, full_.top(), full_.bottom());
    replot();
    zoomer_->setZoomBase(false);
}

bool measuring_plot::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == canvas() && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Home) {
        reset_zoom();
        return true;
    }
    return QwtPlot::eventFilter(watched, event);
}

void measuring_plot::resizeEvent(QResizeEvent *event)
{
    QwtPlot::resizeEvent(event);
    const QSize room = canvas()->size();
    setAxisMaxMajor(xBottom, std::clamp(room.width() / pixels_per_x_tick, 2, most_ticks));
    setAxisMaxMajor(xTop, std::clamp(room.width() / pixels_per_wide_tick, 2, most_ticks));
    for (int axis : {yLeft, yRight})
        setAxisMaxMajor(axis, std::clamp(room.height() / pixels_per_y_tick, 2, most_ticks));
    replot();
}

void measuring_plot::replot()
{
    updateAxes();
    link_axes();
    QwtPlot::replot();
    Q_EMIT visible_range_changed();
}

} // namespace tonara
