// The measuring view: a resizable window beside the main one that shows the
// waveform it is given in real units, with zoom, cursors with read-outs, the
// figures of the samples and export. It computes nothing of its own: the
// owner hands it the samples after every change.
#pragma once

#include "core/files/file_status.h"

#include <QWidget>

#include <vector>

class QComboBox;
class QLabel;

namespace tonara {

class figures_panel;
class spectrum_plot;
class time_plot;

class measuring_view : public QWidget
{
    Q_OBJECT

public:
    explicit measuring_view(QWidget *parent = nullptr);
    ~measuring_view() override;

    void set_waveform(const double *samples, int count, double frequency);
    void set_frequency(double frequency);
    void apply_language();

    // The orders the spectrum shows: 1..n, at most what the record holds.
    void set_orders_shown(int orders);
    int orders_shown() const { return orders_; }

    // Where the window keeps its size and place between runs (an ini file);
    // empty keeps them for this run only.
    void set_settings_path(const QString &path) { settings_path_ = path; }

    time_plot *time() const { return time_; }
    spectrum_plot *spectrum() const { return spectrum_; }
    figures_panel *figures() const { return figures_; }
    QString time_readout() const;
    QString spectrum_readout() const;

    // The view as it is laid out now, drawn into any painter: the plots as
    // vectors, the rest as the widgets paint themselves.
    void paint_view(QPainter &painter) const;
    // The view at its size, sharp at the given number of pixels per view pixel.
    QImage picture(qreal pixel_ratio) const;
    // Writes what the file's suffix names: .png or .svg the picture, .csv
    // the waveform's samples, or with spectrum_data the spectrum's orders.
    // A type it cannot write is refused as unwritable, in the view's language.
    file_status export_to(const QString &path, bool spectrum_data) const;
    static bool can_write_svg();

public Q_SLOTS:
    void ask_and_export(bool spectrum_data = false);
    void reset_zoom();

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    bool settings_usable() const;
    void show_readouts();
    void fill_orders_choice();

    time_plot *time_;
    spectrum_plot *spectrum_;
    figures_panel *figures_;
    QLabel *time_readout_;
    QLabel *spectrum_readout_;
    QLabel *orders_label_;
    QComboBox *orders_choice_;
    QWidget *side_;
    std::vector<double> samples_;
    double frequency_ = 1000.0;
    int orders_ = 100;
    QString settings_path_;
    bool placed_ = false;
};

} // namespace tonara
