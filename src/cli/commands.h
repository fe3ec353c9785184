// The tonara-cli commands. Each takes its arguments with the command word
// first and returns the process exit status.
#pragma once

#include <QStringList>

namespace tonara::cli {

int run_synth(const QStringList &arguments);
int run_convert(const QStringList &arguments);
int run_info(const QStringList &arguments);
int run_render(const QStringList &arguments);
int run_analyse(const QStringList &arguments);

} // namespace tonara::cli
