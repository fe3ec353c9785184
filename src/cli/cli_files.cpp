#include "cli/cli_files.h"

#include "cli/cli_output.h"
#include "core/files/atomic_save.h"

namespace tonara::cli {

bool write_output(const QString &path, std::string_view bytes, int &status)
{
    QString reason;
    if (save_atomically(path, bytes, reason))
        return true;
    status = fail(exit_failed, QStringLiteral("cannot write %1: %2").arg(path, reason));
    return false;
}

bool open_file(const QString &path, opened_waveform &file, int &status, const csv_options &csv)
{
    // A window that has read no file yet has no sample count to lend to a
    // .wvt file without a [length] line.
    file = open_waveform_file(path, waveform_kind_of(path), 0, csv);
    if (file.kind == waveform_kind::none) {
        status = fail(exit_failed,
                      QStringLiteral("%1: not read: the name contains neither .wvt nor .csv").arg(path));
        return false;
    }
    if (!file.readable) {
        status = fail(exit_failed, QStringLiteral("cannot read %1: %2").arg(path, file.reason));
        return false;
    }
    if (file.kind == waveform_kind::csv && file.layout.refusal != csv_refusal::none) {
        status = fail(exit_failed, QStringLiteral("%1: not read: %2")
                                       .arg(path, refusal_reason(file.layout, true)));
        return false;
    }
    if (!file.accepted) {
        const QString why = file.kind == waveform_kind::csv
            ? QStringLiteral("not a valid CSV file: ") + file.reason
            : QStringLiteral("not a valid .wvt file");
        status = fail(exit_failed, QStringLiteral("%1: file error! (%2)").arg(path, why));
        return false;
    }
    if (file.kind != waveform_kind::csv)
        return true;
    const csv_layout &layout = file.layout;
    if (layout.kind != csv_layout_kind::written && (layout.data_lines > file.csv.count || layout.more_lines))
        warn(QStringLiteral("%1: %2 data lines; only the first %3 are read")
                 .arg(path, data_line_count(layout, true))
                 .arg(file.csv.count));
    if (layout.extra_lines > 0)
        warn(QStringLiteral("%1: %2 sample lines after the %3 that the count in field 6 of line 2 "
                            "takes are not read")
                 .arg(path, data_line_count(layout, true))
                 .arg(file.csv.count));
    return true;
}

} // namespace tonara::cli
