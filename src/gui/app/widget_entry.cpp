// Widget's output setting fields: each reads what was typed with its unit,
// keeps the value and rewrites the field in its normalised form.
#include "gui/app/widget.h"

#include "core/output/output_entry.h"
#include "gui/app/widget_ui.h"
#include "measure/measuring_view.h"

#include <QLineEdit>

void Widget::on_line_freq_editingFinished()
{
    const tonara::output_setting setting = tonara::frequency_entry(ui->line_freq->text());
    frequency = setting.value;
    ui->line_freq->setText(setting.text);
    if (measuring)
        measuring->set_frequency(frequency);
}

void Widget::on_line_amp_editingFinished()
{
    const tonara::output_setting setting = tonara::amplitude_entry(ui->line_amp->text());
    amplitude = setting.value;
    ui->line_amp->setText(setting.text);
}

void Widget::on_line_offset_editingFinished()
{
    const tonara::output_setting setting = tonara::offset_entry(ui->line_offset->text());
    dc_offset = setting.value;
    ui->line_offset->setText(setting.text);
}
