// What period and fit --periods share: reading --periods and taking one
// period out of a file's record, with the figures that say how it went.
#pragma once

#include "cli/cli_options.h"
#include "core/capture/period_extract.h"

#include <QJsonObject>

namespace tonara::cli {

QCommandLineOption periods_option();
extern const char periods_option_help[];

// --periods auto|P into options; "auto" (or not given) leaves it 0.
bool read_periods(const command_line &line, period_options &options, int &status);

// The period of the file's record; a record that does not repeat is
// refused with exit status 1 and one line naming the file and the reason.
bool period_of_file(const command_line &line, const QString &path, const opened_waveform &file,
                    const period_options &options, extracted_period &period, int &status);

QJsonObject period_json(const extracted_period &period);
QString period_figures_text(const extracted_period &period);

} // namespace tonara::cli
