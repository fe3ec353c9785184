// A record of many periods (a capture read from a CSV or .wvt file): the
// label says how many periods it holds, "Extract one period" makes the one
// clean period the waveform, "Fit harmonics" turns that period into the
// table. Both are undoable and leave the window's written controls alone.
#include "gui/app/widget.h"

#include "core/common/text_pair.h"
#include "core/shapes/shape_fit.h"
#include "core/signal/harmonic_analysis.h"
#include "core/signal/synthesis.h"
#include "gui/harmonics/harmonic_cells.h"

#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QUndoCommand>

namespace {

const tonara::text_pair extract_text = {"Extract one period", "提取一个周期"};
const tonara::text_pair fit_text = {"Fit harmonics", "拟合谐波"};
const tonara::text_pair fit_undo_text = {"Fit harmonics of one period", "拟合一个周期的谐波"};

using period_ptr = std::shared_ptr<const tonara::extracted_period>;

// The document's source swapped for another, and back on undo.
class source_command : public QUndoCommand
{
public:
    source_command(waveform_document &document, waveform_document::source_ptr after,
                   const QString &text)
        : document(document), before(document.source()), after(std::move(after))
    {
        setText(text);
    }
    void redo() override { document.set_source(after); }
    void undo() override { document.set_source(before); }

private:
    waveform_document &document;
    waveform_document::source_ptr before;
    waveform_document::source_ptr after;
};

bool is_record(const waveform_source &source)
{
    return source.what == waveform_source::kind::csv_samples
        || source.what == waveform_source::kind::wvt_values;
}

// The period the menu entries work on: the shown record's or the shown period.
period_ptr period_shown(const waveform_source &source)
{
    if (is_record(source) || source.what == waveform_source::kind::one_period)
        return source.period;
    return {};
}

QString periods_text(const tonara::extracted_period &period)
{
    return QString::number(period.periods, 'f', 2);
}

} // namespace

void Widget::setup_period_commands()
{
    // In the free space right of the waveform plot's heading, so that the
    // written controls stay where they are; hidden for ordinary use.
    record_label = new QLabel(this);
    record_label->setObjectName(QStringLiteral("record_label"));
    record_label->setGeometry(175, 157, 335, 16);
    record_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    record_label->hide();
    connect(&document, &waveform_document::waveform_changed, this, &Widget::show_record_label);

    add_table_menu_entries([this](QMenu &menu, int) {
        const bool usable = period_shown(*document.source()) != nullptr;
        QAction *extract = menu.addAction(tonara::pick(extract_text), this, &Widget::extract_one_period);
        extract->setObjectName(QStringLiteral("extract_period"));
        extract->setEnabled(usable && is_record(*document.source()));
        QAction *fit = menu.addAction(tonara::pick(fit_text), this, &Widget::fit_one_period);
        fit->setObjectName(QStringLiteral("fit_period"));
        fit->setEnabled(usable);
    });
}

void Widget::show_record_label()
{
    if (!record_label)
        return;
    const waveform_source &source = *document.source();
    QString text;
    if (source.period) {
        const QString periods = periods_text(*source.period);
        if (is_record(source))
            text = tonara::pick({"Record: %1 periods found", "记录：找到 %1 个周期"}).arg(periods);
        else if (source.what == waveform_source::kind::one_period)
            text = tonara::pick({"One period of the record (%1 periods)", "记录中的一个周期（共 %1 个周期）"})
                       .arg(periods);
        else
            text = tonara::pick({"The table's synthesis (fit of one period)", "表格的合成（一个周期的拟合）"});
    }
    record_label->setText(text);
    record_label->setVisible(!text.isEmpty());
}

namespace {

bool refused(QWidget *window, const tonara::extracted_period &period, bool english)
{
    if (period.ok())
        return false;
    QMessageBox::warning(window, tonara::pick({"warning", "警告"}),
                         tonara::pick({"No period can be taken from this record:\n%1",
                                       "无法从此记录中提取周期：\n%1"})
                             .arg(tonara::period_problem_text(period, english)));
    return true;
}

} // namespace

void Widget::extract_one_period()
{
    const period_ptr period = period_shown(*document.source());
    if (!period || !is_record(*document.source()) || refused(this, *period, english_mode))
        return;
    auto source = std::make_shared<waveform_source>();
    source->what = waveform_source::kind::one_period;
    source->drawn = period->samples;
    tonara::normalize_data(source->drawn.data(), int(source->drawn.size()));
    source->period = period;
    document.history().push(new source_command(document, std::move(source), tonara::pick(extract_text)));
}

void Widget::fit_one_period()
{
    const period_ptr period = period_shown(*document.source());
    if (!period || refused(this, *period, english_mode))
        return;
    const tonara::shape_table fit = tonara::fit_period(period->samples.data(), int(period->samples.size()));
    if (!fit.ok()) {
        QMessageBox::warning(this, tonara::pick({"warning", "警告"}),
                             tonara::problem_text(fit, english_mode));
        return;
    }
    QList<QStringList> rows;
    for (const tonara::harmonic_value &row : fit.rows)
        rows << written_texts(row);
    // One undo step: the table, and the table's synthesis marked as the fit
    // of this period (an edit of the table drops the mark).
    const QString text = tonara::pick(fit_undo_text);
    auto source = std::make_shared<waveform_source>();
    source->period = period;
    document.history().beginMacro(text);
    replace_table(rows, text);
    document.history().push(new source_command(document, std::move(source), text));
    document.history().endMacro();
}
