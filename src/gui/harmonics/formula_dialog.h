// "Formula…": y = f(t) typed, checked and fitted as it is typed.
#pragma once

#include "gui/harmonics/table_fit_dialog.h"

class QLabel;
class QLineEdit;

class formula_dialog : public table_fit_dialog
{
    Q_OBJECT

public:
    explicit formula_dialog(QWidget *parent);

    void apply_language() override;
    QLineEdit *formula_field() const { return formula_; }

protected:
    tonara::shape_table compute(const tonara::fit_options &options, QString *problem) override;

private:
    QLabel *prompt_;
    QLineEdit *formula_;
    QLabel *hint_;
};
