// Edits timed in a process of their own, so that they meet memory as a user's
// first edit after start-up does: pages never touched before, a heap that has
// not yet grown. The benchmark executable starts itself with --fresh=NAME;
// the child sets up, times the one edit and prints what it cost.
#pragma once

#include <functional>
#include <string>

namespace bench {

struct fresh_cost {
    double cpu_ms = 0;      // processor time of the edit, user and system
    double page_faults = 0; // minor faults during the edit
};

// A scenario: untimed set-up, then the returned edit, which is timed.
using fresh_scenario = std::function<std::function<void()>()>;

bool add_fresh_scenario(const char *name, fresh_scenario scenario);

// In the child: runs the named scenario and prints its cost; the exit status.
int run_fresh_scenario(const std::string &name);

// In the benchmark: starts a child for the named scenario and reads its cost.
fresh_cost measure_in_fresh_process(const char *name);

} // namespace bench
