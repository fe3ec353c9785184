// What the "Standard waveform…" and "Formula…" dialogs share: the highest
// order and σ smoothing, the live preview, the figures of the fit and OK,
// which is only offered for a table that exists.
#pragma once

#include "core/shapes/shape_fit.h"

#include <QDialog>

#include <vector>

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QSpinBox;
class QVBoxLayout;
class fit_preview;

class table_fit_dialog : public QDialog
{
    Q_OBJECT

public:
    explicit table_fit_dialog(QWidget *parent);

    // The rows of the last fit (empty when it was refused).
    const std::vector<tonara::harmonic_value> &rows() const { return fit_.rows; }
    const tonara::shape_table &fit() const { return fit_; }

    // The texts of the current language, then a fresh fit.
    virtual void apply_language();

public slots:
    // Fits again and shows the result: called on every change.
    void refresh();

protected:
    // The fit of what the dialog's own fields hold; *problem gets why there is
    // none when the fields themselves are wrong.
    virtual tonara::shape_table compute(const tonara::fit_options &options, QString *problem) = 0;

    QVBoxLayout *own_fields() const { return own_fields_; }

private:
    QVBoxLayout *own_fields_;
    QLabel *orders_label_;
    QSpinBox *orders_;
    QCheckBox *sigma_;
    fit_preview *preview_;
    QLabel *figures_;
    QDialogButtonBox *buttons_;
    tonara::shape_table fit_;
};
