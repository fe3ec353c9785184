// What one change of the harmonic table costs, from the rows to the painted
// plot image (synthesis, drawing data, painting), beside the plain algorithm
// doing the same: every component's sines again and the recursive transform.
#include "fresh_process.h"
#include "ratios.h"
#include "plain_synthesis.h"
#include "plain_transform.h"

#include "core/signal/plot_builder.h"
#include "plot/plot_render.h"
#include "core/signal/synthesis.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace {

using tonara::harmonic_value;

// Orders 2, 3, … with varied proportions and phases, as a full table would hold.
std::vector<harmonic_value> table_rows(int count)
{
    std::vector<harmonic_value> rows;
    for (int r = 0; r < count; ++r)
        rows.push_back({2 + r, 5.0 + (r * 37) % 95, (r * 53) % 360});
    return rows;
}

struct edit_path {
    tonara::wave_synthesizer synthesizer;
    tonara::plot_builder plots;
    std::vector<double> wave = std::vector<double>(tonara::sample_count);
    QImage image = tonara::make_plot_image();

    void run(const std::vector<harmonic_value> &rows)
    {
        synthesizer.synthesize(rows, wave.data());
        tonara::render_plots(image, plots.describe(wave.data(), tonara::sample_count));
    }

    // What the window does once an edit has been painted.
    void idle() { synthesizer.prepare_next_edit(); }

    // A user's way to n rows: one Add at a time, with idle time between.
    void grow_to(const std::vector<harmonic_value> &rows, int n)
    {
        for (int r = 0; r <= n; ++r) {
            run({rows.begin(), rows.begin() + r});
            idle();
        }
    }
};

struct plain_edit_path {
    std::vector<double> wave = std::vector<double>(tonara::sample_count);
    std::array<double, tonara::spectrum_bins> magnitudes{};
    tonara::plot_drawing drawing;
    QImage image = tonara::make_plot_image();

    void run(const std::vector<harmonic_value> &rows)
    {
        plain::synthesize(rows, wave.data());
        const int nb = plain::magnitudes(wave.data(), tonara::sample_count, magnitudes.data());
        tonara::describe_plots(wave.data(), tonara::sample_count, magnitudes.data(), nb, drawing);
        tonara::render_plots(image, drawing);
    }
};

// The plain algorithm costs the same whatever the edit: the table it ends with decides.
void plain_edit(benchmark::State &state)
{
    const std::vector<harmonic_value> rows = table_rows(int(state.range(0)));
    plain_edit_path path;
    for (auto _ : state)
        path.run(rows);
}
BENCHMARK(plain_edit)->Arg(0)->Arg(10)->Arg(97)->Arg(98)->Unit(benchmark::kMillisecond);

// The slowest edit that needs no new sines: the first row's proportion
// changes, so every row is added again from its kept component. With no
// rows it is the fundamental alone, what Clear leaves.
void edit_path_all_rows(benchmark::State &state)
{
    std::vector<harmonic_value> rows = table_rows(int(state.range(0)));
    edit_path path;
    path.run(rows);
    int step = 0;
    for (auto _ : state) {
        if (!rows.empty())
            rows[0].proportion = 10.0 + (++step % 50);
        path.run(rows);
    }
}
BENCHMARK(edit_path_all_rows)->Arg(0)->Arg(10)->Arg(98)->Unit(benchmark::kMillisecond);

// Each timed edit starts where a user's would: the synthesizer holds the 97
// rows and nothing of the 98th (its component was dropped with its row, and
// its buffer waits for reuse).
void add_98th_row(benchmark::State &state)
{
    const std::vector<harmonic_value> full = table_rows(98);
    const std::vector<harmonic_value> before(full.begin(), full.end() - 1);
    edit_path path;
    for (auto _ : state) {
        state.PauseTiming();
        path.run(before);
        path.idle();
        state.ResumeTiming();
        path.run(full);
    }
}
BENCHMARK(add_98th_row)->Unit(benchmark::kMillisecond);

// The first time a table grows, a new row's component lands in memory the
// process has never touched, and each of its pages costs the system a fault
// on first touch; later edits reuse freed buffers (as add_98th_row does).
// What that first touch adds to the edit, on this machine: 256 KB written
// once into a region that nothing has touched yet.
void first_touch_of_component(benchmark::State &state)
{
    constexpr std::size_t chunk = tonara::sample_count;
    // Large enough to be mapped afresh rather than taken from freed memory.
    const std::size_t chunks = std::max<std::size_t>(std::size_t(state.max_iterations), 256);
    std::unique_ptr<double[]> untouched(new double[chunk * chunks]);
    std::size_t next = 0;
    for (auto _ : state) {
        double *values = untouched.get() + chunk * next++;
        for (std::size_t i = 0; i < chunk; ++i)
            values[i] = double(i);
        benchmark::DoNotOptimize(values);
    }
}
BENCHMARK(first_touch_of_component)->Iterations(100)->Unit(benchmark::kMillisecond);

void delete_middle_of_98(benchmark::State &state)
{
    const std::vector<harmonic_value> full = table_rows(98);
    std::vector<harmonic_value> after = full;
    after.erase(after.begin() + 49);
    edit_path path;
    for (auto _ : state) {
        state.PauseTiming();
        path.run(full);
        path.idle();
        state.ResumeTiming();
        path.run(after);
    }
}
BENCHMARK(delete_middle_of_98)->Unit(benchmark::kMillisecond);

void change_proportion_of_98(benchmark::State &state)
{
    std::vector<harmonic_value> rows = table_rows(98);
    edit_path path;
    path.run(rows);
    int step = 0;
    for (auto _ : state) {
        rows[40].proportion = 10.0 + (++step % 50);
        path.run(rows);
    }
}
BENCHMARK(change_proportion_of_98)->Unit(benchmark::kMillisecond);

// The same edits as the first of their kind in a process: the table was
// built one Add at a time with idle time between, as a user builds it, and
// the timed edit is the first to ask for its memory.
std::vector<harmonic_value> without_row(std::vector<harmonic_value> rows, int index)
{
    rows.erase(rows.begin() + index);
    return rows;
}

const bool fresh_registered[] = {
    bench::add_fresh_scenario("add_98th_row", [] {
        auto path = std::make_shared<edit_path>();
        const std::vector<harmonic_value> full = table_rows(98);
        path->grow_to(full, 97);
        return std::function<void()>([path, full] { path->run(full); });
    }),
    bench::add_fresh_scenario("delete_row_50_of_98", [] {
        auto path = std::make_shared<edit_path>();
        const std::vector<harmonic_value> full = table_rows(98);
        path->grow_to(full, 98);
        const std::vector<harmonic_value> after = without_row(full, 49);
        return std::function<void()>([path, after] { path->run(after); });
    }),
};

void first_in_process(benchmark::State &state, const char *scenario)
{
    double faults = 0;
    for (auto _ : state) {
        const bench::fresh_cost cost = bench::measure_in_fresh_process(scenario);
        if (cost.cpu_ms < 0) {
            state.SkipWithError("the child process failed");
            return;
        }
        state.SetIterationTime(cost.cpu_ms / 1e3);
        faults += cost.page_faults;
    }
    state.counters["page_faults"] = benchmark::Counter(faults, benchmark::Counter::kAvgIterations);
}
BENCHMARK_CAPTURE(first_in_process, add_98th_row, "add_98th_row")
    ->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(first_in_process, delete_row_50_of_98, "delete_row_50_of_98")
    ->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);

const bool ratios_registered[] = {
    bench::add_ratio({"edit, no rows", "edit_path_all_rows/0", "plain_edit/0", 0, 0}),
    bench::add_ratio({"edit of the first of 10 rows", "edit_path_all_rows/10", "plain_edit/10", 0, 0}),
    bench::add_ratio({"edit of the first of 98 rows", "edit_path_all_rows/98", "plain_edit/98", 0, 0}),
    bench::add_ratio({"adding the 98th row", "add_98th_row", "plain_edit/98", 40, 1.0}),
    bench::add_ratio({"deleting a middle row of 98", "delete_middle_of_98", "plain_edit/97", 15, 0}),
    bench::add_ratio({"changing a proportion (row 41 of 98)", "change_proportion_of_98",
                      "plain_edit/98", 0, 0}),
    bench::add_ratio({"first add of the 98th row in a process",
                      "first_in_process/add_98th_row/iterations:7/manual_time", "plain_edit/98", 0,
                      1.0, true, false}),
    bench::add_ratio({"first delete of row 50 of 98 in a process",
                      "first_in_process/delete_row_50_of_98/iterations:7/manual_time",
                      "plain_edit/97", 0, 1.5, true, false}),
};

} // namespace
