// The harmonics a command is given: --harmonic values and a --table file,
// each row checked as the add dialog checks it.
#pragma once

#include "cli/cli_options.h"
#include "core/signal/synthesis.h"

#include <QCommandLineOption>

#include <vector>

namespace tonara::cli {

// --harmonic ORDER:PROPORTION:PHASE, one harmonic.
QCommandLineOption harmonic_option();

// The --harmonic values, checked as the add dialog checks a row: the order
// one of those offered (2..99) and not yet taken, then the phase and the
// proportion with the dialog's own messages. Rows come in the order given,
// after those already in rows, whose orders count as taken.
bool read_harmonics(const command_line &line, std::vector<harmonic_value> &rows, int &status);

// --table FILE: harmonics one ORDER:PROPORTION:PHASE a line ("-" for stdin).
QCommandLineOption table_option();

// The rows of the --table file (blank lines and lines starting with # left
// out), checked as --harmonic values are and appended to rows. A file that
// cannot be read gives exit status 1, a wrong line 2.
bool read_harmonic_table(const command_line &line, std::vector<harmonic_value> &rows, int &status);

} // namespace tonara::cli
