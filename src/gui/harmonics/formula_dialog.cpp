/*
 * Adds a typed formula to the shared table-fitting dialog. Every change of the text triggers the
 * base class's refresh, and compute, the override that does this dialog's own part, fits the text
 * as it stands at that moment. No parsed formula is kept between calls.
 */
#include "gui/harmonics/formula_dialog.h"

#include "core/common/text_pair.h"
#include "core/shapes/formula.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using tonara::pick;

formula_dialog::formula_dialog(QWidget *parent)
    : table_fit_dialog(parent), prompt_(new QLabel), formula_(new QLineEdit), hint_(new QLabel)
{
    setObjectName(QStringLiteral("formula_dialog"));
    formula_->setObjectName(QStringLiteral("formula"));
    // The starting example is a square wave: 1 in the first half of the period and -1 in the
    // second.
    formula_->setText(QStringLiteral("t < 0.5 ? 1 : -1"));
    formula_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    formula_->setMinimumWidth(360);
    hint_->setWordWrap(true);
    auto *row = new QHBoxLayout;
    row->addWidget(prompt_);
    row->addWidget(formula_, 1);
    own_fields()->addLayout(row);
    own_fields()->addWidget(hint_);
    // Connected after the starting text is set, so that setText does not call refresh while the
    // dialog is still being built.
    connect(formula_, &QLineEdit::textChanged, this, &table_fit_dialog::refresh);
}

void formula_dialog::apply_language()
{
    setWindowTitle(pick({"Formula", "公式"}));
    prompt_->setText(QStringLiteral("y ="));
    hint_->setText(pick({"t from 0 to 1 over the period, x the sample index; + - * / ^, a ? b : c, "
                         "pi, e, sin cos tan exp ln log10 sqrt abs sign floor ceil min max mod …",
                         "t 在一个周期内从 0 到 1，x 为采样序号；可用 + - * / ^、a ? b : c、"
                         "pi、e、sin cos tan exp ln log10 sqrt abs sign floor ceil min max mod 等"}));
    table_fit_dialog::apply_language();
}

tonara::shape_table formula_dialog::compute(const tonara::fit_options &options, QString *problem)
{
    tonara::formula_error error;
    tonara::shape_table fit = tonara::fit_formula(formula_->text(), options, &error);
    // The caller's string is written only on an error and otherwise keeps what it held. The fit is
    // returned in both cases, so the message is what tells a faulty formula.
    if (!error.none())
        *problem = error.text(english_mode);
    return fit;
}
