// The harmonics as bars: order (and hertz from the output frequency) across,
// level in dB relative to the fundamental up, with the same range in per cent
// of the fundamental on a logarithmic scale at the right. A cursor sits on
// one order; hovering a bar tells its figures.
#pragma once

#include "core/signal/line_spectrum.h"
#include "measure/measuring_plot.h"

#include <vector>

class QwtPlotCurve;
class QwtPlotMarker;
class QwtPlotPicker;

namespace tonara {

class spectrum_plot : public measuring_plot
{
    Q_OBJECT

public:
    explicit spectrum_plot(QWidget *parent = nullptr);

    // The orders 1..shown of the samples (at most what the record holds).
    void set_waveform(const double *samples, int count, double frequency, int shown);
    void apply_language();

    const std::vector<spectrum_line> &lines() const { return lines_; }
    int cursor() const { return cursor_; } // an order, 1..lines().size()
    void set_cursor(int order);
    // The figures of one order in words.
    QString readout(int order) const;
    QwtPlotPicker *hover_picker() const { return hover_; }

Q_SIGNALS:
    void cursor_moved();

protected:
    void link_axes() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    double floor_db() const;
    int order_at(double x) const;

    std::vector<spectrum_line> lines_;
    std::vector<double> orders_, levels_;
    double frequency_ = 1000.0;
    int cursor_ = 1;
    QwtPlotCurve *bars_;
    QwtPlotMarker *marker_;
    QwtPlotPicker *hover_;
};

// The text of a level, as tonara-cli info gives it.
QString level_text(double db);

} // namespace tonara
