// Widget's Open command and the two readers. Opening shows a file's samples;
// it does not make them the synthesised waveform, and the harmonic table is
// emptied after every Open.
#include "app/widget.h"

#include "app/language.h"
#include "app/output_entry.h"
#include "app/widget_ui.h"
#include "files/csv_format.h"
#include "files/wvt_format.h"

#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QStandardItemModel>

namespace {

// The whole file in one read; a mapping when the system offers one.
class file_bytes
{
public:
    explicit file_bytes(QFile &file)
    {
        const qint64 size = file.size();
        if (size > 0)
            mapped_ = file.map(0, size);
        if (mapped_)
            view_ = std::string_view(reinterpret_cast<const char *>(mapped_), std::size_t(size));
        else {
            copy_ = file.readAll();
            view_ = std::string_view(copy_.constData(), std::size_t(copy_.size()));
        }
    }

    std::string_view view() const { return view_; }

private:
    const uchar *mapped_ = nullptr;
    QByteArray copy_;
    std::string_view view_;
};

} // namespace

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
        if (open_path.contains(QLatin1String(".wvt"), Qt::CaseInsensitive)) {
            csv_loaded = false;
            ok = read_wvt_file(open_path);
        } else if (open_path.contains(QLatin1String(".csv"), Qt::CaseInsensitive)) {
            csv_loaded = true;
            ok = read_csv_file(open_path);
        }
        if (!ok)
            QMessageBox::warning(this, tr("warning"), tr("\n file error! \n"));
    }

    harmonic_model->clear();
    reset_header_and_orders();
    saved = true;
}

namespace {

void tell_unreadable(QWidget *window, const QString &path, const QFile &file)
{
    QMessageBox::warning(window, QStringLiteral("读取文件"),
                         QStringLiteral("无法读取文件 %1:\n%2.").arg(path, file.errorString()));
}

} // namespace

bool Widget::read_wvt_file(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        tell_unreadable(this, path, file);
        return false;
    }
    const file_bytes bytes(file);
    tonara::wvt_contents contents = tonara::read_wvt_text(bytes.view(), file_length);

    if (contents.frequency) {
        const tonara::output_setting setting = tonara::frequency_setting(*contents.frequency);
        frequency = setting.value;
        ui->line_freq->setText(setting.text);
    }
    if (contents.amplitude) {
        const tonara::output_setting setting = tonara::amplitude_setting(*contents.amplitude);
        amplitude = setting.value;
        ui->line_amp->setText(setting.text);
    }
    if (contents.offset) {
        const tonara::output_setting setting = tonara::offset_setting(*contents.offset);
        dc_offset = setting.value;
        ui->line_offset->setText(setting.text);
    }
    if (contents.length)
        file_length = *contents.length;
    if (!contents.accepted)
        return false;

    const int count = int(contents.samples.size());
    normalize_data(contents.samples.data(), count);
    draw_plots(contents.samples.data(), count);
    return true;
}

bool Widget::read_csv_file(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        tell_unreadable(this, path, file);
        return false;
    }
    const file_bytes bytes(file);
    tonara::csv_samples csv = tonara::read_csv_text(bytes.view());
    file_length = csv.count;
    datarange_min = csv.range_min;
    datarange_max = csv.range_max;
    normalize_data(csv.samples.data(), csv.count);
    draw_plots(csv.samples.data(), csv.count);
    return true;
}
