/*
 * Adds a list of standard shapes and the chosen shape's parameter fields to the shared
 * table-fitting dialog. A row of the list is also the index into standard_shapes, and editors_
 * holds one field per parameter in the parameters' order; labelling and compute depend on both.
 * Choosing another row rebuilds the fields and then labels them. Editing a field calls the base
 * class's refresh, and compute reads the fields back into plain numbers for the fit.
 */
#include "gui/harmonics/shape_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

using tonara::pick;

namespace {

const tonara::standard_shape &shape_at(int index)
{
    // A combo box without a current entry reports -1, which is taken as the first shape.
    return tonara::standard_shapes().at(size_t(std::max(0, index)));
}

} // namespace

shape_dialog::shape_dialog(QWidget *parent)
    : table_fit_dialog(parent), shape_label_(new QLabel), shapes_(new QComboBox), parameters_(new QFormLayout)
{
    setObjectName(QStringLiteral("shape_dialog"));
    shapes_->setObjectName(QStringLiteral("shapes"));
    // The visible text stays empty until apply_language fills it. The shape's name is stored as
    // item data, so choose_shape finds it in either language.
    for (const tonara::standard_shape &shape : tonara::standard_shapes())
        shapes_->addItem(QString(), QString::fromLatin1(shape.name));
    auto *row = new QHBoxLayout;
    row->addWidget(shape_label_);
    row->addWidget(shapes_, 1);
    own_fields()->addLayout(row);
    own_fields()->addLayout(parameters_);
    // Called directly because the first shape became current while the list was filled, before the
    // connection below existed.
    build_parameters();
    connect(shapes_, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] {
        // The new fields come with empty labels, so the texts have to be set after the rebuild.
        build_parameters();
        apply_language();
    });
}

void shape_dialog::apply_language()
{
    setWindowTitle(pick({"Standard waveform", "标准波形"}));
    shape_label_->setText(pick({"Shape:", "波形："}));
    for (int i = 0; i < shapes_->count(); ++i)
        shapes_->setItemText(i, pick(shape_at(i).title));
    const tonara::standard_shape &shape = shape_at(shapes_->currentIndex());
    for (int j = 0; j < editors_.size(); ++j) {
        const QString label = pick(shape.parameters[size_t(j)].label);
        // A check box carries its own caption and fills its row alone; the other editors have a
        // separate label in front, which gets the colon.
        if (auto *box = qobject_cast<QCheckBox *>(editors_[j]))
            box->setText(label);
        else if (auto *text = qobject_cast<QLabel *>(parameters_->labelForField(editors_[j])))
            text->setText(label + pick({":", "："}));
    }
    table_fit_dialog::apply_language();
}

void shape_dialog::choose_shape(const QString &name)
{
    const int index = shapes_->findData(name);
    // An unknown name leaves the current shape as it is.
    if (index >= 0)
        shapes_->setCurrentIndex(index);
}

QWidget *shape_dialog::parameter_editor(const QString &name) const
{
    for (QWidget *editor : editors_) {
        if (editor->objectName() == name)
            return editor;
    }
    return nullptr;
}

void shape_dialog::build_parameters()
{
    // removeRow also deletes the widgets of the row, so the pointers in editors_ are stale from
    // here on and must be cleared before anything reads them.
    while (parameters_->rowCount() > 0)
        parameters_->removeRow(0);
    editors_.clear();
    for (const tonara::shape_parameter &p : shape_at(shapes_->currentIndex()).parameters) {
        QWidget *editor = nullptr;
        if (p.flag) {
            auto *box = new QCheckBox;
            // In all three branches the starting value is set before the signal is connected, so
            // building the fields does not call refresh once per parameter.
            box->setChecked(p.start != 0.0);
            connect(box, &QCheckBox::toggled, this, &table_fit_dialog::refresh);
            editor = box;
            parameters_->addRow(box);
        } else if (p.whole) {
            auto *spin = new QSpinBox;
            // The range comes before the value, because a spin box clips to its current range:
            // with the default limit of 99, a start of 150 would become 99.
            spin->setRange(int(p.lowest), int(p.highest));
            spin->setValue(int(p.start));
            connect(spin, qOverload<int>(&QSpinBox::valueChanged), this, &table_fit_dialog::refresh);
            editor = spin;
            parameters_->addRow(new QLabel, spin);
        } else {
            auto *spin = new QDoubleSpinBox;
            // The decimals come before the range, because the box rounds its bounds to them: at
            // the default two decimals a bound of 0.001 would become 0.
            spin->setDecimals(3);
            spin->setRange(p.lowest, p.highest);
            // A range reaching 100 moves by 1 per step, while one from 0 to 1 moves by 0.005 and
            // so has 200 steps.
            spin->setSingleStep(p.highest > 1.0 ? 1.0 : 0.005);
            spin->setValue(p.start);
            connect(spin, qOverload<double>(&QDoubleSpinBox::valueChanged), this, &table_fit_dialog::refresh);
            editor = spin;
            parameters_->addRow(new QLabel, spin);
        }
        editor->setObjectName(QLatin1String(p.name));
        editors_ << editor;
    }
}

tonara::shape_table shape_dialog::compute(const tonara::fit_options &options, QString *problem)
{
    const tonara::standard_shape &shape = shape_at(shapes_->currentIndex());
    tonara::shape_settings settings{&shape, {}};
    // The values carry no names, so their order alone ties them to the parameters. A check box
    // counts as 1 or 0, and the last branch relies on build_parameters making no fourth kind of
    // editor.
    for (QWidget *editor : qAsConst(editors_)) {
        if (auto *box = qobject_cast<QCheckBox *>(editor))
            settings.values.push_back(box->isChecked() ? 1.0 : 0.0);
        else if (auto *whole = qobject_cast<QSpinBox *>(editor))
            settings.values.push_back(whole->value());
        else
            settings.values.push_back(static_cast<QDoubleSpinBox *>(editor)->value());
    }
    if (settings.values.size() != shape.parameters.size())
        return {}; // between a change of shape and its new fields
    *problem = tonara::settings_problem(settings, english_mode);
    // Settings with a problem give an empty table, and the caller finds the reason in problem;
    // fit_shape runs only when that text is empty.
    if (!problem->isEmpty())
        return {};
    return tonara::fit_shape(settings, options);
}
