// Widget's Save command and the .wvt writer. An existing file is replaced
// only once the whole new text is on disk, and every failure is reported
// instead of counting as saved.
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

} // namespace

void Widget::on_save_file_clicked() { save_command(); }

bool Widget::save_command()
{
    const QString caption = tonara::pick({"Save", "保存"});
    save_name = QFileDialog::getSaveFileName(this, caption, save_name, tr("File (*.wvt)"));
    if (name_is_short_enough(save_name))
        return write_wave_file(save_name);
    QMessageBox::warning(this, tr("warning"),
                         tr("\nfile name length should less than 8 character:\n"));
    return false;
}

void Widget::set_current_file(const QString &path)
{
    save_name = QFileInfo(path).canonicalFilePath();
    setWindowTitle(save_name);
    undo_stack.setClean();
    set_saved(true);
}

void Widget::set_saved(bool now_saved) { saved = now_saved; }

void Widget::set_csv_source(bool csv) { csv_loaded = csv; }

bool Widget::write_wave_file(const QString &path)
{
    tonara::wave_settings settings;
    settings.frequency = frequency;
    settings.amplitude = amplitude;
    settings.offset = dc_offset;
    settings.date = tonara::save_date(QDateTime::currentDateTime());

    std::string text;
    if (csv_loaded) {
        const tonara::opened_waveform source =
            tonara::open_waveform_file(open_path, tonara::waveform_kind::csv, file_length);
        if (!source.readable || !source.accepted) {
            // Without its samples there is nothing worth writing: keep the
            // old file rather than replace it with an empty waveform. (A file
            // changed since it was opened may no longer show any samples.)
            const QString reason = source.layout.refusal != tonara::csv_refusal::none
                ? tonara::refusal_reason(source.layout, english_mode)
                : source.reason;
            QMessageBox::warning(this, tr("file is not exist"),
                                 tr("can't open file %1:\n %2").arg(open_path, reason));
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
    } else if (shown_file && !shown_file->csv) {
        // The plots show an opened .wvt file: write what they show.
        text = tonara::compose_wvt_sourced_wvt(settings, shown_file->range_text,
                                               shown_file->count, shown_file->data_text);
    } else {
        text = tonara::compose_synthesized_wvt(settings, wave_data.data(), synth_length);
    }

    QString reason;
    if (!tonara::save_atomically(path, text, reason)) {
        QMessageBox::warning(this, tr("save file"), tr("can't save file %1:\n %2").arg(path, reason));
        return false;
    }
    set_current_file(path);
    return true;
}
