// Widget's synthesis and plotting members: they gather the table's rows,
// call the pure computation and paint its result.
#include "gui/app/widget.h"

#include "gui/harmonics/harmonic_cells.h"
#include "plot/plot_render.h"

#include <QRect>
#include <QStandardItemModel>
#include <QTimer>

int Widget::gen_harmonic(double *values, int order, double proportion, int phase)
{
    return tonara::gen_harmonic(values, order, proportion, phase);
}

int Widget::normalize_data(double *values, int count)
{
    return tonara::normalize_data(values, count);
}

int Widget::synthesize_wave()
{
    std::vector<tonara::harmonic_value> &rows = table_rows;
    rows.clear();
    for (int r = 0; r < harmonic_model->rowCount(); ++r)
        rows.push_back(row_value(*harmonic_model, r));
    synthesizer.synthesize(rows, wave_data.data());
    draw_plots(wave_data.data(), tonara::sample_count);
    // Once the window has had its turn, ready the memory of the next edit.
    QTimer::singleShot(0, this, [this] { synthesizer.prepare_next_edit(); });
    return 1;
}

void Widget::show_waveform()
{
    const waveform_document::source_ptr &source = document.source();
    if (source->drawn.empty())
        synthesize_wave();
    else
        draw_plots(source->drawn.data(), int(source->drawn.size()));
}

int Widget::draw_plots(const double *samples, int count)
{
    plots.describe(samples, count);
    render_plots_for_screen();
    feed_measuring_view(samples, count);
    // Only the image changed: the buttons, labels and table need no repaint.
    const QImage &image = plot_area.image;
    update(QRect(QPoint(10, 175), image.size() / image.devicePixelRatio()));
    return 0;
}

// The plot image holds as many pixels per plot pixel as the screen shows
// per window pixel, so the plots are as sharp as the text beside them.
void Widget::render_plots_for_screen()
{
    const qreal ratio = devicePixelRatioF();
    if (plot_area.image.devicePixelRatio() != ratio)
        plot_area.image = tonara::make_plot_image(ratio);
    tonara::render_plots(plot_area.image, plots.last());
}

void Widget::fft(const tonara::complex_value *in, tonara::complex_value *out, int k)
{
    tonara::fft(in, out, k);
}
