// The figures tonara-cli info gives of the shown samples, from the same
// core report, as a column of labelled values. The report takes longer than
// the plots (the period estimate above all), so it is made on a worker
// thread once the edits pause, and shown when ready; edits that come
// meanwhile are folded into one more report of the latest samples.
#pragma once

#include "core/files/waveform_report.h"

#include <QFutureWatcher>
#include <QTimer>
#include <QWidget>

#include <array>
#include <memory>
#include <vector>

class QLabel;

namespace tonara {

class figures_panel : public QWidget
{
    Q_OBJECT

public:
    enum figure { minimum, maximum, mean, rms, crest_factor, thd, noise_floor, periods, figure_count };

    explicit figures_panel(QWidget *parent = nullptr);

    void set_waveform(const double *samples, int count);
    void apply_language();
    // Waits for the report of the last samples given and shows it.
    void finish();
    bool current() const { return !busy_ && !pending_; }
    const waveform_report &report() const { return report_; }
    QString value_text(figure which) const;

Q_SIGNALS:
    void figures_shown();

private:
    void start_report();
    void take_report();
    void show_values();

    waveform_report report_;
    QFutureWatcher<waveform_report> watcher_;
    std::shared_ptr<const std::vector<double>> pending_; // samples given while a report was made
    QTimer pause_; // edits come in a run (a held key, undo after undo): wait for its end
    bool busy_ = false;
    std::array<QLabel *, figure_count> names_{};
    std::array<QLabel *, figure_count> values_{};
};

} // namespace tonara
