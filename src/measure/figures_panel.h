// The figures tonara-cli info gives of the shown samples, from the same
// core report, as a column of labelled values.
#pragma once

#include "core/files/waveform_report.h"

#include <QWidget>

#include <array>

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
    const waveform_report &report() const { return report_; }
    QString value_text(figure which) const;

private:
    void show_values();

    waveform_report report_;
    std::array<QLabel *, figure_count> names_{};
    std::array<QLabel *, figure_count> values_{};
};

} // namespace tonara
