/*
 * Runs a live fit behind a small set of controls. A change of the highest order or of the
 * smoothing calls refresh, which asks the derived class for a fit through compute, stores it in
 * fit_ and updates the preview, the figures and the OK button from it. The caller reads the same
 * fit_ after the dialog closes. The constructor sets no texts and makes no fit, so apply_language
 * has to run before the dialog is shown.
 */
#include "gui/harmonics/table_fit_dialog.h"

#include "core/common/text_pair.h"
#include "gui/harmonics/fit_preview.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

using tonara::pick;

// The widgets are made without a parent; adding them to the layout of this dialog gives them one.
// The derived class's own fields come first, above the shared options.
table_fit_dialog::table_fit_dialog(QWidget *parent)
    : QDialog(parent), own_fields_(new QVBoxLayout), orders_label_(new QLabel), orders_(new QSpinBox),
      sigma_(new QCheckBox), preview_(new fit_preview), figures_(new QLabel),
      buttons_(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel))
{
    orders_->setObjectName(QStringLiteral("orders"));
    sigma_->setObjectName(QStringLiteral("sigma"));
    preview_->setObjectName(QStringLiteral("preview"));
    figures_->setObjectName(QStringLiteral("figures"));
    buttons_->setObjectName(QStringLiteral("buttons"));
    orders_->setRange(tonara::lowest_order_of_fit, tonara::highest_order_of_fit);
    orders_->setValue(tonara::highest_order_of_fit);
    figures_->setWordWrap(true);
    figures_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *options = new QHBoxLayout;
    options->addWidget(orders_label_);
    options->addWidget(orders_);
    options->addSpacing(12);
    options->addWidget(sigma_);
    options->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(own_fields_);
    layout->addLayout(options);
    layout->addWidget(preview_, 1);
    layout->addWidget(figures_);
    layout->addWidget(buttons_);

    // Connected after setRange and setValue, whose signals would otherwise call refresh, and
    // through it the pure virtual compute, while the derived class does not exist yet.
    connect(orders_, qOverload<int>(&QSpinBox::valueChanged), this, &table_fit_dialog::refresh);
    connect(sigma_, &QCheckBox::toggled, this, &table_fit_dialog::refresh);
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void table_fit_dialog::apply_language()
{
    orders_label_->setText(pick({"Highest order:", "最高谐波次数："}));
    sigma_->setText(pick({"σ smoothing (Lanczos)", "σ 平滑（Lanczos）"}));
    buttons_->button(QDialogButtonBox::Ok)->setText(pick({"OK", "确 定"}));
    buttons_->button(QDialogButtonBox::Cancel)->setText(pick({"Cancel", "取 消"}));
    // The figures and any problem text are worded during a fit, so a new language needs a new run.
    refresh();
}

void table_fit_dialog::refresh()
{
    QString problem;
    fit_ = compute({orders_->value(), sigma_->isChecked(), true}, &problem);
    // A problem with the fields goes first; the fit's own reason is asked for only when compute
    // reported none.
    if (problem.isEmpty() && !fit_.ok())
        problem = tonara::problem_text(fit_, english_mode);
    const bool usable = problem.isEmpty();
    // Drops whatever a refused fit left behind, so rows() cannot hand it out and the preview below
    // does not draw it.
    if (!usable)
        fit_ = tonara::shape_table();
    buttons_->button(QDialogButtonBox::Ok)->setEnabled(usable);
    preview_->show_fit(fit_.target, fit_.wave);
    if (!usable) {
        // The label reads this as rich text, so a "<" in the message has to be escaped to show as
        // itself.
        figures_->setText(QStringLiteral("<span style='color:#b00000'>%1</span>").arg(problem.toHtmlEscaped()));
        return;
    }

    const auto number = [](double value, int decimals) { return QString::number(value, 'f', decimals); };
    QStringList lines;
    lines << pick({"Rows: %1", "行数：%1"}).arg(fit_.rows.size());
    lines << pick({"Table against the shape: RMS %1, largest %2 (device units)",
                   "谐波表与目标波形之差：均方根 %1，最大 %2（设备单位）"})
                 .arg(number(fit_.figures.table_rms, 2), number(fit_.figures.table_largest, 1));
    lines << pick({"Orders 1..99 unrounded: RMS %1, largest %2",
                   "1..99 次未取整级数：均方根 %1，最大 %2"})
                 .arg(number(fit_.figures.band_rms, 2), number(fit_.figures.band_largest, 1));
    lines << pick({"Delayed by %1° (%2 samples) so that the fundamental starts at phase 0",
                   "已延迟 %1°（%2 个采样点），使基波相位为 0"})
                 .arg(number(fit_.rotation_degrees, 2), number(fit_.rotation_samples, 1));
    if (!fit_.clamped.empty()) {
        QStringList orders;
        for (int order : fit_.clamped)
            orders << QString::number(order);
        lines << pick({"Above 100 %, held as 100 %: orders %1", "超过 100 %，按 100 % 计：第 %1 次"})
                     .arg(orders.join(QStringLiteral(", ")));
    }
    // Escaping comes before the line breaks are turned into tags; the other way round the label
    // would show the tags as text.
    figures_->setText(lines.join(QLatin1Char('\n')).toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")));
}
