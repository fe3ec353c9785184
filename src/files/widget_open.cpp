// Widget's Open command and the two readers. Opening shows a file's samples;
// it does not make them the synthesised waveform, and the harmonic table is
// emptied after every Open.
#include "app/widget.h"

#include "app/language.h"
#include "app/output_entry.h"
#include "app/widget_ui.h"
#include "files/waveform_file.h"
#include "signal/synthesis.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QStandardItemModel>

// Runs the Open command: offers to save unsaved work, asks for a path, and lets its kind pick the
// reader that fills the fields and draws the plots. A reader returns false for a file it could not
// use, and the command then adds a general error message to any reason the reader has already
// shown. The table is reset and the work marked as saved whatever the outcome, even when the
// dialog is cancelled. file_length outlives each Open and is handed to the next one.
void Widget::on_open_file_clicked()
{
    if (!saved) {
        QMessageBox ask;
        ask.setWindowTitle(tonara::pick({"HV903 Waveform Edit", "警告"}));
        ask.setIcon(QMessageBox::Warning);
        ask.setText(tonara::pick({"Save Chanages to Waveform ?", "文件尚未保存，是否保存？ "}));
        ask.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        if (ask.exec() == QMessageBox::Yes) {
            const QString caption = tonara::pick({"Save", "保存"});
            save_name = QFileDialog::getSaveFileName(this, caption, save_name, QString());
            write_wave_file(save_name);
        }
    }

    const QString caption = tonara::pick({"Open Waveform File", "打开文件"});
    open_path = QFileDialog::getOpenFileName(this, caption, open_path,
                                             tr("Harmonic(*.wvt);;CSV (comma delimited)(*.csv)"));
    if (!open_path.isEmpty()) {
        bool ok = true;
        switch (tonara::waveform_kind_of(open_path)) {
        case tonara::waveform_kind::wvt:
            csv_loaded = false;
            ok = read_wvt_file(open_path);
            break;
        case tonara::waveform_kind::csv:
            csv_loaded = true;
            ok = read_csv_file(open_path);
            break;
        // Nothing is read and ok stays true, so such a path brings up no error message.
        case tonara::waveform_kind::none:
            break;
        }
        if (!ok)
            QMessageBox::warning(this, tr("warning"), tr("\n file error! \n"));
    }

    // Clearing the model removes its headers as well, so they have to be set up again afterwards.
    harmonic_model->clear();
    reset_header_and_orders();
    saved = true;
}

namespace {

void tell_unreadable(QWidget *window, const QString &path, const QString &reason)
{
    QMessageBox::warning(window, QStringLiteral("读取文件"),
                         QStringLiteral("无法读取文件 %1:\n%2.").arg(path, reason));
}

void show_setting(const std::optional<tonara::output_setting> &setting, double &member,
                  QLineEdit *field)
{
    // A setting the file does not give leaves both the member and its field as they were, so
    // number and text stay in step.
    if (!setting)
        return;
    member = setting->value;
    field->setText(setting->text);
}

} // namespace

bool Widget::read_wvt_file(const QString &path)
{
    tonara::opened_waveform file =
        tonara::open_waveform_file(path, tonara::waveform_kind::wvt, file_length);
    if (!file.readable) {
        tell_unreadable(this, path, file.reason);
        return false;
    }
    // Done before the acceptance test: a file refused below may still have changed the fields and
    // the remembered length.
    show_setting(file.frequency, frequency, ui->line_freq);
    show_setting(file.amplitude, amplitude, ui->line_amp);
    show_setting(file.offset, dc_offset, ui->line_offset);
    if (file.length)
        file_length = *file.length;
    if (!file.accepted)
        return false;
    std::vector<double> shown = tonara::samples_to_draw(file);
    draw_plots(shown.data(), int(shown.size()));
    return true;
}

bool Widget::read_csv_file(const QString &path)
{
    tonara::opened_waveform file =
        tonara::open_waveform_file(path, tonara::waveform_kind::csv, file_length);
    if (!file.readable) {
        tell_unreadable(this, path, file.reason);
        return false;
    }
    // Comes before the general acceptance test, which would return without giving the user a
    // reason.
    if (file.layout.refusal != tonara::csv_refusal::none) {
        // Drawing zeros for a file whose samples cannot be found would pass
        // for a waveform; say why nothing is shown instead.
        tell_unreadable(this, path, tonara::refusal_reason(file.layout, english_mode));
        return false;
    }
    if (!file.accepted)
        return false;
    // Only a warning: the samples that were read are still drawn.
    if (file.layout.kind != tonara::csv_layout_kind::written
        && file.layout.data_lines > tonara::sample_count)
        QMessageBox::warning(
            this, tonara::pick({"warning", "警告"}),
            tonara::pick({"The file holds %1 data lines; only the first %2 are read.",
                          "文件中有 %1 行数据，只读取了前 %2 行。"})
                .arg(tonara::data_line_count(file.layout, english_mode))
                .arg(tonara::sample_count));
    // Reached only once every check has passed, so a refused CSV file leaves the length and data
    // range of the previous one in place.
    file_length = file.csv.count;
    datarange_min = file.csv.range_min;
    datarange_max = file.csv.range_max;
    std::vector<double> shown = tonara::samples_to_draw(file);
    draw_plots(shown.data(), int(shown.size()));
    return true;
}
