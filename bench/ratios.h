// Speed-ups measured in one run: after the usual table each registered pair is
// printed as baseline time over measured time, beside its target, so that a
// figure never mixes two machines or two moments.
#pragma once

namespace bench {

struct ratio {
    const char *what;     // the user's action, as printed
    const char *measured; // benchmark names as the table prints them
    const char *baseline;
    double at_least;      // speed-up to reach; 0 for none
    double under_ms;      // time the measured path must stay under; 0 for none
    // Sides timed by hand (a child process's processor time, or wall time)
    // are compared by the time the table prints, the others by CPU time.
    bool measured_manual = false;
    bool baseline_manual = false;
};

// Registers a ratio; meant for a namespace-scope initialiser beside the
// benchmarks it compares:  const bool registered = bench::add_ratio({...});
bool add_ratio(const ratio &r);

// Runs the benchmarks selected on the command line, then prints the ratios.
// Returns false when a target was missed, or when a side of a ratio with a
// target did not run: a target that was not measured is not met.
bool run_and_print_ratios();

} // namespace bench
