// Widget's Open command and the two readers. Opening shows a file's samples;
// it does not make them the synthesised waveform, and the harmonic table is
// emptied after every Open that read its file.
#include "gui/app/widget.h"

#include "core/language/language.h"
#include "core/output/output_entry.h"
#include "gui/app/widget_ui.h"
#include "core/common/device.h"
#include "core/files/waveform_file.h"

#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QStandardItemModel>

bool Widget::ask_to_save_first(bool closing)
{
    if (saved)
        return true;
    QMessageBox ask;
    ask.setWindowTitle(tonara::pick({"HV903 Waveform Edit", "警告"}));
    ask.setIcon(QMessageBox::Warning);
    ask.setText(tonara::pick({"Save Chanages to Waveform ?", "文件尚未保存，是否保存？ "}));
    if (closing) {
        ask.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        ask.setEscapeButton(QMessageBox::Cancel);
    } else {
        ask.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    }
    const int answer = ask.exec();
    if (closing) {
        // The window goes only when the work is on disk or the user let it go.
        if (answer == QMessageBox::Yes)
            return save_command();
        return answer == QMessageBox::No;
    }
    if (answer == QMessageBox::Yes)
        save_command(); // a failed or cancelled save does not stop the Open
    return true;
}

void Widget::on_open_file_clicked()
{
    ask_to_save_first(false);
    const QString chosen = ask_for_file_to_open();
    // A cancelled dialog leaves everything as it was, the starting path too:
    // a waveform read from a CSV file is read again from that path when saved.
    if (chosen.isEmpty())
        return;
    open_waveform(chosen);
}

QString Widget::ask_for_file_to_open()
{
    const QString caption = tonara::pick({"Open Waveform File", "打开文件"});
    return QFileDialog::getOpenFileName(this, caption, open_path,
                                        tr("Harmonic(*.wvt);;CSV (comma delimited)(*.csv)"));
}

void Widget::open_waveform(const QString &path)
{
    // The path chooses the reader; a path of neither kind is not read, and
    // nothing changes: the table and its history are the user's work.
    const tonara::waveform_kind kind = tonara::waveform_kind_of(path);
    if (kind == tonara::waveform_kind::none) {
        QMessageBox::warning(
            this, tonara::pick({"warning", "警告"}),
            tonara::pick({"%1\nis neither a waveform file (.wvt) nor a CSV file (.csv).",
                          "%1\n既不是波形文件 (.wvt)，也不是 CSV 文件 (.csv)。"})
                .arg(QDir::toNativeSeparators(path)));
        return;
    }
    // A file that is not read changes nothing: the table, its history, the
    // shown source and the path a CSV source is read again from are still
    // the user's work. Only a file read in full replaces them.
    if (!read_waveform_file(path, kind)) {
        QMessageBox::warning(this, tr("warning"), tr("\n file error! \n"));
        return;
    }
    open_path = path;
    document.file_opened(path);
    start_after_open();
}

void Widget::start_after_open()
{
    harmonic_model->clear();
    reset_header_and_orders();
    // What was done before the file came in cannot be undone into it.
    document.start_afresh();
}

void Widget::open_from_command_line(const QStringList &arguments)
{
    if (arguments.size() > 1)
        open_waveform(arguments.at(1));
}

namespace {

void tell_unreadable(QWidget *window, const QString &path, const QString &reason)
{
    QMessageBox::warning(window, tonara::pick({"read file", "读取文件"}),
                         tonara::pick({"can't read file %1:\n%2.", "无法读取文件 %1:\n%2."})
                             .arg(path, reason));
}

void show_setting(const std::optional<tonara::output_setting> &setting, double &member,
                  QLineEdit *field)
{
    if (!setting)
        return;
    member = setting->value;
    field->setText(setting->text);
}

// A record that repeats at least 1.5 times keeps its period (found once, when
// read), so that the window can say so and offer to extract it.
std::shared_ptr<const tonara::extracted_period> record_period(const std::vector<double> &samples)
{
    auto period = std::make_shared<tonara::extracted_period>(
        tonara::extract_period(samples.data(), int(samples.size())));
    if (period->periods < tonara::least_periods)
        return {};
    return period;
}

} // namespace

bool Widget::read_wvt_file(const QString &path)
{
    return read_waveform_file(path, tonara::waveform_kind::wvt);
}

bool Widget::read_csv_file(const QString &path)
{
    return read_waveform_file(path, tonara::waveform_kind::csv);
}

bool Widget::read_waveform_file(const QString &path, tonara::waveform_kind kind)
{
    tonara::opened_waveform file = tonara::open_waveform_file(path, kind, file_length);
    const tonara::file_status &status = file.status;
    // A file the system would not give, or a CSV file whose samples cannot
    // be found (drawing zeros would pass for a waveform), is named with the
    // reason; a file its reader rejected is only a file error. A file not
    // read leaves the settings as they were, like everything else.
    if (status.problem == tonara::file_problem::unreadable || status.problem == tonara::file_problem::no_samples)
        tell_unreadable(this, path, tonara::problem_text(status, english_mode));
    if (!status.ok())
        return false;
    return kind == tonara::waveform_kind::csv ? show_csv_file(file) : show_wvt_file(file);
}

bool Widget::show_wvt_file(tonara::opened_waveform &file)
{
    show_setting(file.frequency, frequency, ui->line_freq);
    show_setting(file.amplitude, amplitude, ui->line_amp);
    show_setting(file.offset, dc_offset, ui->line_offset);
    if (file.length)
        file_length = *file.length;
    auto source = std::make_shared<waveform_source>();
    source->what = waveform_source::kind::wvt_values;
    source->drawn = tonara::samples_to_draw(file);
    source->count = int(file.samples.size());
    source->range_text = std::move(file.range_text);
    source->data_text = std::move(file.data_text);
    source->period = record_period(file.samples);
    document.set_source(std::move(source));
    return true;
}

bool Widget::show_csv_file(const tonara::opened_waveform &file)
{
    if (file.layout.kind != tonara::csv_layout_kind::written
        && (file.layout.data_lines > file.csv.count || file.layout.more_lines))
        QMessageBox::warning(
            this, tonara::pick({"warning", "警告"}),
            tonara::pick({"The file holds %1 data lines; only the first %2 are read.",
                          "文件中有 %1 行数据，只读取了前 %2 行。"})
                .arg(tonara::data_line_count(file.layout, english_mode))
                .arg(file.csv.count));
    file_length = file.csv.count;
    datarange_min = file.csv.range_min;
    datarange_max = file.csv.range_max;
    auto source = std::make_shared<waveform_source>();
    source->what = waveform_source::kind::csv_samples;
    source->drawn = tonara::samples_to_draw(file);
    source->period = record_period(file.samples);
    document.set_source(std::move(source));
    return true;
}
