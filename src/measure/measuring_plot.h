// A plot of the measuring view: a grid, zoom by rectangle and wheel, pan,
// reset, and a second scale on the top and right axes that always shows the
// same range as the bottom and left one in other units.
#pragma once

#include <qwt_plot.h>

class QwtPlotGrid;
class QwtPlotMagnifier;
class QwtPlotPanner;
class QwtPlotZoomer;

namespace tonara {

class measuring_plot : public QwtPlot
{
    Q_OBJECT

public:
    explicit measuring_plot(QWidget *parent = nullptr);

    // The whole data range, and the zoom's starting point.
    void set_full_range(const QRectF &range);
    QRectF full_range() const { return full_; }
    // The range on view (bottom and left axes).
    QRectF visible_range() const;
    QwtPlotZoomer *zoomer() const { return zoomer_; }

public Q_SLOTS:
    void reset_zoom();
    void replot() override;

Q_SIGNALS:
    void visible_range_changed();

protected:
    // Sets the top and right axes from the bottom and left ones.
    virtual void link_axes() {}
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QRectF full_;
    QwtPlotGrid *grid_;
    QwtPlotZoomer *zoomer_;
    QwtPlotMagnifier *magnifier_;
    QwtPlotPanner *panner_;
};

} // namespace tonara
