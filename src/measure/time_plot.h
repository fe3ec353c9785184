// The waveform of one period in real units: time from the output frequency
// (and samples) across, device units (and per cent of full scale) up. Two
// cursors, A and B, sit on samples.
#pragma once

#include "measure/measuring_plot.h"

#include <vector>

class QwtPlotCurve;
class QwtPlotMarker;
class QwtSymbol;

namespace tonara {

// A unit of time that suits a period: its name and its seconds.
struct time_unit
{
    const char *name;
    double seconds;
};
time_unit unit_for_period(double seconds);

class time_plot : public measuring_plot
{
    Q_OBJECT

public:
    explicit time_plot(QWidget *parent = nullptr);

    void set_waveform(const double *samples, int count, double frequency);
    void apply_language();

    int count() const { return int(values_.size()); }
    const std::vector<double> &values() const { return values_; }
    double frequency() const { return frequency_; }
    time_unit unit() const { return unit_; }
    // The time of a sample, in unit().
    double time_of(double sample) const;

    // Cursor 0 is A, 1 is B; positions are samples, kept within the record.
    int cursor(int which) const { return cursors_[which]; }
    void set_cursor(int which, int sample);
    int active_cursor() const { return active_; }
    void set_active_cursor(int which);

Q_SIGNALS:
    void cursors_moved();

protected:
    void link_axes() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place_cursor_at(int which, const QPointF &point);
    void update_cursor_markers();

    std::vector<double> values_;
    std::vector<double> times_;  // one more than the values: the last step ends at the period
    std::vector<double> drawn_;  // the values with the last one repeated there
    double frequency_ = 1000.0;
    time_unit unit_{"ms", 1e-3};
    QwtPlotCurve *curve_;
    QwtPlotMarker *markers_[2];
    int cursors_[2] = {0, 0};
    int active_ = 0;
    bool symbols_shown_ = false;
};

} // namespace tonara
