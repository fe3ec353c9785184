// "Standard waveform…": a shape from the list, its parameters, and the table
// that comes closest to it.
#pragma once

#include "core/shapes/standard_shapes.h"
#include "gui/harmonics/table_fit_dialog.h"

#include <QList>

class QComboBox;
class QFormLayout;
class QLabel;
class QWidget;

class shape_dialog : public table_fit_dialog
{
    Q_OBJECT

public:
    explicit shape_dialog(QWidget *parent);

    void apply_language() override;
    void choose_shape(const QString &name);
    // The editor of a parameter (a QDoubleSpinBox, QSpinBox or QCheckBox), by its name.
    QWidget *parameter_editor(const QString &name) const;

protected:
    tonara::shape_table compute(const tonara::fit_options &options, QString *problem) override;

private:
    void build_parameters();

    QLabel *shape_label_;
    QComboBox *shapes_;
    QFormLayout *parameters_;
    QList<QWidget *> editors_; // one per parameter of the chosen shape
};
