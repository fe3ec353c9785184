// Widget's Save command and the .wvt writer: what is written follows the
// document's source. An existing file is replaced only once the whole new
// text is on disk, and every failure is reported instead of counting as saved.
#include "gui/app/widget.h"

#include "core/language/language.h"
#include "core/files/atomic_save.h"
#include "core/files/waveform_file.h"
#include "core/files/wvt_format.h"

#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace {

// Base names longer than eight characters are refused: the device's file
// system cannot show them.
bool name_is_short_enough(const QString &path)
{
    const int distance = path.indexOf(QLatin1String(".wvt")) - path.lastIndexOf(QLatin1Char('/'));
    return distance <= 9;
}

// The Save dialog. A name typed without a suffix gets .wvt, as the device
// lists only such files; a name with another suffix is kept as typed.
QString ask_for_save_name(QWidget *window, const QString &proposal)
{
    QString chosen = QFileDialog::getSaveFileName(window, tonara::pick({"Save", "保存"}), proposal,
                                                  Widget::tr("File (*.wvt)"));
    if (!chosen.isEmpty() && QFileInfo(chosen).suffix().isEmpty())
        chosen += chosen.endsWith(QLatin1Char('.')) ? QLatin1String("wvt") : QLatin1String(".wvt");
    return chosen;
}

} // namespace

void Widget::on_save_file_clicked() { save_command(); }

bool Widget::save_command()
{
    const QString chosen = ask_for_save_name(this, document.proposed_name());
    // Cancelled: nothing to say and nothing changed, the proposed name too.
    if (chosen.isEmpty())
        return false;
    save_name = chosen;
    if (name_is_short_enough(chosen))
        return write_wave_file(chosen);
    QMessageBox::warning(this, tr("warning"),
                         tr("\nfile name length should less than 8 character:\n"));
    return false;
}

bool Widget::write_wave_file(const QString &path)
{
    tonara::wave_settings settings;
    settings.frequency = frequency;
    settings.amplitude = amplitude;
    settings.offset = dc_offset;
    settings.date = tonara::save_date(QDateTime::currentDateTime());

    std::string text;
    const waveform_source &shown = *document.source();
    if (shown.what == waveform_source::kind::csv_samples) {
        const QString csv_path = document.open_path();
        const tonara::opened_waveform source =
            tonara::open_waveform_file(csv_path, tonara::waveform_kind::csv, file_length);
        if (!source.status.ok()) {
            // Without its samples there is nothing worth writing: keep the
            // old file rather than replace it with an empty waveform. (A file
            // changed since it was opened may no longer show any samples.)
            QMessageBox::warning(this, tr("file is not exist"),
                                 tr("can't open file %1:\n %2")
                                     .arg(csv_path, tonara::problem_text(source.status, english_mode)));
            return false;
        }
        const tonara::csv_samples &csv = source.csv;
        // A file the reader could not take back is not written at all.
        const QString unwritable = tonara::unwritable_sample_text(csv);
        if (!unwritable.isEmpty()) {
            QMessageBox::warning(this, tr("save file"),
                                 tr("can't save file %1:\n %2").arg(path, unwritable));
            return false;
        }
        file_length = csv.count;
        text = tonara::compose_csv_sourced_wvt(settings, datarange_min, datarange_max, csv);
    } else if (shown.what == waveform_source::kind::one_period) {
        // Written like a CSV file's samples: the period's values and their range.
        const tonara::extracted_period &period = *shown.period;
        tonara::csv_samples values;
        values.count = values.present = int(period.samples.size());
        values.count_text = std::to_string(values.count);
        values.samples = period.samples;
        values.range_min = period.range_min;
        values.range_max = period.range_max;
        const QString unwritable = tonara::unwritable_sample_text(values);
        if (!unwritable.isEmpty()) {
            QMessageBox::warning(this, tr("save file"),
                                 tr("can't save file %1:\n %2").arg(path, unwritable));
            return false;
        }
        text = tonara::compose_csv_sourced_wvt(settings, period.range_min, period.range_max, values);
    } else if (shown.what == waveform_source::kind::wvt_values) {
        // The plots show an opened .wvt file: write what they show.
        text = tonara::compose_wvt_sourced_wvt(settings, shown.range_text, shown.count,
                                               shown.data_text);
    } else {
        text = tonara::compose_synthesized_wvt(settings, wave_data.data(), synth_length);
    }

    const tonara::file_status saved = tonara::save_atomically(path, text);
    if (!saved.ok()) {
        QMessageBox::warning(this, tr("save file"), tr("can't save file %1:\n %2").arg(path, saved.detail));
        return false;
    }
    document.file_saved(path);
    return true;
}
