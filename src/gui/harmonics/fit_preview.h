// The preview of a fitted table: the target shape and the table's waveform
// overlaid, and their difference below.
#pragma once

#include <QWidget>

#include <vector>

class fit_preview : public QWidget
{
    Q_OBJECT

public:
    explicit fit_preview(QWidget *parent = nullptr);

    // Both one period in device units, of equal length; empty clears.
    void show_fit(const std::vector<double> &target, const std::vector<double> &wave);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::vector<double> target_;
    std::vector<double> wave_;
};
