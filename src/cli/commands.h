// The tonara-cli commands. Each takes its arguments with the command word
// first and returns the process exit status.
#pragma once

#include <QCommandLineOption>
#include <QList>
#include <QStringList>

namespace tonara::cli {

int run_synth(const QStringList &arguments);
int run_convert(const QStringList &arguments);
int run_info(const QStringList &arguments);
int run_render(const QStringList &arguments);
int run_analyse(const QStringList &arguments);
int run_shape(const QStringList &arguments);
int run_formula(const QStringList &arguments);
int run_fit(const QStringList &arguments);
int run_period(const QStringList &arguments);

// The options of the commands that also take many files at once.
QList<QCommandLineOption> convert_options();
QList<QCommandLineOption> info_options();
QList<QCommandLineOption> render_options();
QList<QCommandLineOption> fit_file_options();
QList<QCommandLineOption> period_options_list();

} // namespace tonara::cli
