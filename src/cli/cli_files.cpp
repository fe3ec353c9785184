/*
 * Wraps waveform reading and atomic saving for the commands: a failed call reports its message and
 * returns false with the exit status set, while a success leaves status untouched.
 */
#include "cli/cli_files.h"

#include "cli/cli_output.h"
#include "core/files/atomic_save.h"

namespace tonara::cli {

bool write_output(const QString &path, std::string_view bytes, int &status)
{
    const file_status saved = save_atomically(path, bytes);
    if (saved.ok())
        return true;
    status = fail(exit_failed, failure_message(path, saved));
    return false;
}

bool open_file(const QString &path, opened_waveform &file, int &status, const csv_options &csv)
{
    // A window that has read no file yet has no sample count to lend to a
    // .wvt file without a [length] line.
    file = open_waveform_file(path, waveform_kind_of(path), 0, csv);
    if (!file.status.ok()) {
        status = fail(exit_failed, failure_message(path, file.status));
        return false;
    }
    if (file.kind != waveform_kind::csv)
        return true;
    const csv_layout &layout = file.layout;
    // A written layout takes its count from the file itself, so this warning is for the other
    // layouts: 40000 data lines with 32768 samples read are reported.
    if (layout.kind != csv_layout_kind::written && (layout.data_lines > file.csv.count || layout.more_lines))
        warn(QStringLiteral("%1: %2 data lines; only the first %3 are read")
                 .arg(path, data_line_count(layout, true))
                 .arg(file.csv.count));
    if (layout.extra_lines > 0)
        warn(QStringLiteral("%1: %2 sample lines after the %3 that the count in field 6 of line 2 "
                            "takes are not read")
                 .arg(path, data_line_count(layout, true))
                 .arg(file.csv.count));
    // Lines left unread only cause warnings; the file still counts as read.
    return true;
}

} // namespace tonara::cli
