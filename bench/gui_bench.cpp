// The window as a user meets it: from the click on the add dialog's OK, or on
// Delete, to the repainted window, with 98 rows in the table. The window is
// driven through its own buttons on the offscreen platform; each figure is
// the wall time of the click, the command (synthesis and drawing) and the
// event loop's turn that paints.
#include "ratios.h"

#include "gui/app/screen_setup.h"
#include "gui/app/widget.h"
#include "gui/app/widget_ui.h"
#include "gui/harmonics/dialog.h"
#include "measure/measuring_view.h"
#include "measure/spectrum_plot.h"
#include "measure/time_plot.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

// Notes when the window has painted itself.
class paint_watch : public QObject {
public:
    bool painted = false;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

struct window_under_test {
    Widget window;
    paint_watch watch;

    window_under_test()
    {
        window.show();
        window.installEventFilter(&watch);
        QApplication::processEvents();
    }

    // Clicks Add and answers the dialog with its first free order; the clock
    // starts at the click on OK.
    void add_row(QElapsedTimer *clock = nullptr)
    {
        QTimer::singleShot(0, [this, clock] {
            Dialog &dialog = window.add_dialog;
            dialog.findChild<QComboBox *>(QStringLiteral("num_box"))->setCurrentIndex(0);
            dialog.findChild<QLineEdit *>(QStringLiteral("amplitude"))->setText(QStringLiteral("12.5"));
            dialog.findChild<QLineEdit *>(QStringLiteral("phase"))->setText(QStringLiteral("45"));
            watch.painted = false;
            if (clock)
                clock->start();
            dialog.findChild<QPushButton *>(QStringLiteral("dialog_ok"))->click();
        });
        window.ui->add_signal->click();
        wait_for_paint();
    }

    void delete_row(int row)
    {
        window.ui->tableView->selectRow(row);
        watch.painted = false;
        window.ui->del_signal->click();
        wait_for_paint();
    }

    void wait_for_paint()
    {
        while (!watch.painted)
            QApplication::processEvents(QEventLoop::AllEvents);
        // The rest of the turn: what the window queued after painting.
        QApplication::processEvents();
    }

    int rows() const { return window.harmonic_model->rowCount(); }
};

double resident_mb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

void click_ok_to_repaint_98th_row(benchmark::State &state)
{
    window_under_test test;
    while (test.rows() < 97)
        test.add_row();
    for (auto _ : state) {
        QElapsedTimer clock;
        test.add_row(&clock);
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        state.PauseTiming();
        test.delete_row(97);
        state.ResumeTiming();
    }
    state.counters["rss_MB_at_98_rows"] = resident_mb();
}
BENCHMARK(click_ok_to_repaint_98th_row)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);

void click_delete_to_repaint_row_50_of_98(benchmark::State &state)
{
    window_under_test test;
    while (test.rows() < 98)
        test.add_row();
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        test.delete_row(49);
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        state.PauseTiming();
        test.add_row();
        state.ResumeTiming();
    }
}
BENCHMARK(click_delete_to_repaint_row_50_of_98)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);

// What the wall clock cannot go below for the same window: one repaint
// request and its event loop turn, with no edit.
void repaint_alone(benchmark::State &state)
{
    window_under_test test;
    while (test.rows() < 98)
        test.add_row();
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        test.watch.painted = false;
        test.window.update();
        test.wait_for_paint();
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
    }
}
BENCHMARK(repaint_alone)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);

// The measuring view's part of a live edit: what the window hands it after an
// Add at 98 rows (figures, spectrum, both plots) until both plots have painted.
struct view_paint_watch {
    paint_watch time, spectrum;

    explicit view_paint_watch(tonara::measuring_view &view)
    {
        view.time()->canvas()->installEventFilter(&time);
        view.spectrum()->canvas()->installEventFilter(&spectrum);
    }

    void wait()
    {
        while (!time.painted || !spectrum.painted)
            QApplication::processEvents(QEventLoop::AllEvents);
        QApplication::processEvents();
        time.painted = spectrum.painted = false;
    }
};

void measuring_view_update_98_rows(benchmark::State &state)
{
    window_under_test test;
    while (test.rows() < 98)
        test.add_row();
    test.window.open_measuring_view();
    tonara::measuring_view &view = *test.window.measuring_view();
    view_paint_watch watch(view);
    watch.wait();
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        view.set_waveform(test.window.wave_data.data(), tonara::sample_count, test.window.frequency);
        watch.wait();
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
    }
}
BENCHMARK(measuring_view_update_98_rows)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);

// Click OK to the repaint of both the window and the open view.
void click_ok_to_repaint_98th_row_view_open(benchmark::State &state)
{
    window_under_test test;
    while (test.rows() < 97)
        test.add_row();
    test.window.open_measuring_view();
    view_paint_watch watch(*test.window.measuring_view());
    watch.wait();
    for (auto _ : state) {
        QElapsedTimer clock;
        test.add_row(&clock);
        watch.wait();
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        state.PauseTiming();
        test.delete_row(97);
        watch.wait();
        state.ResumeTiming();
    }
}
BENCHMARK(click_ok_to_repaint_98th_row_view_open)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);

// Ctrl+M in a window of 98 rows to the view's first painting: made, fed and shown.
void open_measuring_view_98_rows(benchmark::State &state)
{
    window_under_test test;
    while (test.rows() < 98)
        test.add_row();
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        test.window.open_measuring_view();
        view_paint_watch watch(*test.window.measuring_view());
        watch.wait();
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        state.PauseTiming();
        delete test.window.measuring_view(); // the next one is made afresh
        state.ResumeTiming();
    }
}
BENCHMARK(open_measuring_view_98_rows)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

const bool ratios_registered[] = {
    // The view's update may take twice the window's own: at least 0.5.
    bench::add_ratio({"measuring view's live update, 98 rows (vs the window's click OK to repaint)",
                      "measuring_view_update_98_rows/iterations:30/manual_time",
                      "click_ok_to_repaint_98th_row/iterations:30/manual_time", 0.5, 0, true, true}),
    bench::add_ratio({"click OK to repaint with the measuring view open, 98th row",
                      "click_ok_to_repaint_98th_row_view_open/iterations:30/manual_time",
                      "click_ok_to_repaint_98th_row/iterations:30/manual_time", 0, 0, true, true}),
    bench::add_ratio({"open the measuring view, 98 rows (under 150 ms)",
                      "open_measuring_view_98_rows/iterations:10/manual_time",
                      "click_ok_to_repaint_98th_row/iterations:30/manual_time", 0, 150.0, true, true}),
    bench::add_ratio({"click OK to repaint, 98th row", "click_ok_to_repaint_98th_row/iterations:30/manual_time",
                      "repaint_alone/iterations:30/manual_time", 0, 4.0, true, true}),
    bench::add_ratio({"click Delete to repaint, row 50 of 98",
                      "click_delete_to_repaint_row_50_of_98/iterations:30/manual_time",
                      "repaint_alone/iterations:30/manual_time", 0, 4.0, true, true}),
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // As the program starts, so that its memory is the program's.
    tonara::skip_opengl_integration();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    const bool met = bench::run_and_print_ratios();
    benchmark::Shutdown();
    return met ? 0 : 1;
}
