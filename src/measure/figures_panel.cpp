/*
 * Computes the figures of a waveform off the window's thread and shows them as text. New samples
 * are copied into pending_ and restart a timer; when it runs out, a worker makes the report and
 * the watcher hands it to take_report. That either starts over with samples that came meanwhile or
 * fills the labels. busy_ and pending_ together tell which step is due, and finish() goes through
 * the same steps while blocking.
 */
#include "measure/figures_panel.h"

#include "measure/measure_texts.h"
#include "measure/spectrum_plot.h"

#include <QGridLayout>
#include <QLabel>
#include <QtConcurrent>

#include <cmath>

namespace tonara {

namespace {

// As many harmonic levels as the info command gives by default; the
// distortion counts every order the record holds either way.
constexpr int reported_orders = 10;
constexpr int pause_ms = 100; // no new samples for this long: the edits have paused

// Must keep the order of the figure enum: the same index picks the name, the value and the grid
// row.
const text_pair *const figure_names[] = {&measure_text::minimum, &measure_text::maximum,
                                         &measure_text::mean,    &measure_text::rms,
                                         &measure_text::crest_factor, &measure_text::thd,
                                         &measure_text::noise_floor,  &measure_text::periods};

// Six significant digits, so 0.123456789 reads 0.123457; NaN stands for a figure that could not be
// given.
QString number(double value)
{
    return std::isnan(value) ? pick(measure_text::not_available) : QString::number(value, 'g', 6);
}

} // namespace

figures_panel::figures_panel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("figures_panel"));
    auto *grid = new QGridLayout(this);
    for (int i = 0; i < figure_count; ++i) {
        names_[std::size_t(i)] = new QLabel(this);
        values_[std::size_t(i)] = new QLabel(this);
        values_[std::size_t(i)]->setTextInteractionFlags(Qt::TextSelectableByMouse);
        values_[std::size_t(i)]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(names_[std::size_t(i)], i, 0);
        grid->addWidget(values_[std::size_t(i)], i, 1);
    }
    grid->setRowStretch(figure_count, 1);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(2);
    // The watcher lives in the panel's thread and reports through its event loop, so the labels
    // are not touched from the worker.
    connect(&watcher_, &QFutureWatcher<waveform_report>::finished, this, &figures_panel::take_report);
    pause_.setSingleShot(true);
    pause_.setInterval(pause_ms);
    connect(&pause_, &QTimer::timeout, this, [this] {
        // If a report is still running, nothing is started here: take_report finds pending_ set
        // and starts the next one.
        if (!busy_ && pending_)
            start_report();
    });
    apply_language();
}

void figures_panel::set_waveform(const double *samples, int count)
{
    // The copy lets the caller reuse its buffer at once, and replaces samples still waiting. A
    // negative count gives an empty copy.
    pending_ = std::make_shared<const std::vector<double>>(samples, samples + std::max(count, 0));
    // Starting a running timer sets it back to the full 100 ms.
    pause_.start();
}

void figures_panel::start_report()
{
    // The samples leave pending_ before the run, so whatever is in it later is newer. The task's
    // own shared pointer keeps them alive for the worker.
    std::shared_ptr<const std::vector<double>> samples = std::move(pending_);
    pending_.reset();
    busy_ = true;
    watcher_.setFuture(QtConcurrent::run([samples] {
        return report_samples(samples->data(), int(samples->size()), reported_orders);
    }));
}

void figures_panel::take_report()
{
    if (!busy_)
        return; // already taken by finish()
    busy_ = false;
    report_ = watcher_.result();
    if (pending_) {
        start_report(); // the samples changed meanwhile: only their figures count
        return;
    }
    show_values();
    Q_EMIT figures_shown();
}

void figures_panel::finish()
{
    pause_.stop();
    if (!busy_ && pending_)
        start_report();
    // Up to two rounds: if a report was running while newer samples waited, taking the first one
    // starts the second, and busy_ stays set.
    while (busy_) {
        watcher_.waitForFinished();
        take_report();
    }
}

QString figures_panel::value_text(figure which) const
{
    const waveform_report &r = report_;
    switch (which) {
    case minimum: return number(r.figures.minimum);
    case maximum: return number(r.figures.maximum);
    case mean: return number(r.figures.mean);
    case rms: return number(r.figures.rms);
    case crest_factor: return number(r.figures.crest_factor);
    case thd:
        // Tested before NaN, so this text wins when both apply. Otherwise the ratio is shown as a
        // percentage and as a level: 0.01 gives 1 % and -40 dB.
        if (r.levels.thd_below_noise)
            return pick(measure_text::below_noise);
        if (std::isnan(r.levels.thd))
            return pick(measure_text::not_available);
        return QStringLiteral("%1 % (%2)").arg(number(100 * r.levels.thd), level_text(20 * std::log10(r.levels.thd)));
    case noise_floor: return level_text(r.levels.noise_floor_db);
    case periods: return number(r.periods_estimate);
    case figure_count: break;
    }
    return QString();
}

void figures_panel::show_values()
{
    for (int i = 0; i < figure_count; ++i)
        values_[std::size_t(i)]->setText(value_text(figure(i)));
}

void figures_panel::apply_language()
{
    for (int i = 0; i < figure_count; ++i)
        names_[std::size_t(i)]->setText(pick(*figure_names[i]));
    // Values can hold translated words too, such as the one for a missing figure, so they are
    // written again.
    show_values();
}

} // namespace tonara
