// A shape or formula fitted to a table of 98 rows and its preview repainted,
// from the change of a field in its dialog, beside one plain synthesis of 98
// rows. Wall time: the fit's own synthesis runs on every core.
#include "ratios.h"
#include "plain_synthesis.h"

#include "gui/harmonics/formula_dialog.h"
#include "gui/harmonics/shape_dialog.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>

namespace {

// The sawtooth holds every order 2..99.
void shape_parameter_change(benchmark::State &state)
{
    shape_dialog dialog(nullptr);
    dialog.choose_shape(QStringLiteral("sawtooth"));
    dialog.apply_language();
    dialog.show();
    // Handles the events that show() queued, so that the first timed pass does not pay for them.
    QApplication::processEvents();
    auto *falling = qobject_cast<QCheckBox *>(dialog.parameter_editor(QStringLiteral("falling")));
    QWidget *preview = dialog.findChild<QWidget *>(QStringLiteral("preview"));
    for (auto _ : state) {
        // Each pass flips the box, so its state really changes every time. repaint() then paints
        // before it returns, where update() would only queue the painting and leave it out of the
        // time.
        falling->toggle(); // fits again
        preview->repaint();
    }
    // Reports how many rows the last fit gave, so the printed result shows the size of table that
    // was timed.
    state.counters["rows"] = double(dialog.rows().size());
}
BENCHMARK(shape_parameter_change)->Unit(benchmark::kMillisecond)->UseRealTime();

void formula_change(benchmark::State &state)
{
    formula_dialog dialog(nullptr);
    dialog.apply_language();
    dialog.show();
    QApplication::processEvents();
    QWidget *preview = dialog.findChild<QWidget *>(QStringLiteral("preview"));
    const QString texts[] = {QStringLiteral("t"), QStringLiteral("t + 0.01*sin(6*pi*t)")};
    int next = 0;
    for (auto _ : state) {
        // The index goes 1, 0, 1, 0, so each pass sets a text other than the one before; setting
        // the same text again would not signal a change.
        dialog.formula_field()->setText(texts[next ^= 1]); // fits again
        preview->repaint();
    }
    state.counters["rows"] = double(dialog.rows().size());
}
BENCHMARK(formula_change)->Unit(benchmark::kMillisecond)->UseRealTime();

void plain_synthesis_98(benchmark::State &state)
{
    std::vector<tonara::harmonic_value> rows;
    // A sawtooth's series in 98 rows: order 2 gets 50 at phase 180, order 4 gets 25 at 180, and
    // order 5 gets 20 at 0.
    for (int order = 2; order <= 99; ++order)
        rows.push_back({order, 100.0 / order, order % 2 ? 0 : 180});
    std::vector<double> wave(tonara::sample_count);
    for (auto _ : state) {
        plain::synthesize(rows, wave.data());
        benchmark::DoNotOptimize(wave.data());
    }
}
BENCHMARK(plain_synthesis_98)->Unit(benchmark::kMillisecond)->UseRealTime();

// UseRealTime adds /real_time to a benchmark's name, so the names here must carry it.
const bool registered[] = {
    bench::add_ratio({"a shape of 98 rows fitted and previewed (parameter change)", "shape_parameter_change/real_time",
                      "plain_synthesis_98/real_time", 0, 50.0, true, true}),
    bench::add_ratio({"a formula of 98 rows fitted and previewed (text change)", "formula_change/real_time",
                      "plain_synthesis_98/real_time", 0, 50.0, true, true}),
};

} // namespace

int main(int argc, char **argv)
{
    // Must come before QApplication, which picks its platform when it is built. A platform already
    // set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    const bool met = bench::run_and_print_ratios();
    benchmark::Shutdown();
    return met ? 0 : 1;
}
