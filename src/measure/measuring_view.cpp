/*
 * Runs a window that shows one waveform as a time plot, a spectrum and a column of figures, with
 * read-outs under the plots. set_waveform keeps a copy of the samples and feeds all three parts;
 * changes of the shown orders start again from that copy. Cursor moves in either plot only rewrite
 * the read-outs. Exports build the whole file in memory, from the data or from a painted picture
 * of the window, and then save it in one step. The window's place is read at its first show and
 * written at each hide.
 */
#include "measure/measuring_view.h"

#include "core/files/atomic_save.h"
#include "core/signal/line_spectrum.h"
#include "measure/figures_panel.h"
#include "measure/measure_texts.h"
#include "measure/spectrum_plot.h"
#include "measure/time_plot.h"
#include "measure/view_export.h"

#include <qwt_plot_renderer.h>

#include <QBuffer>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QSettings>
#include <QShortcut>
#include <QVBoxLayout>

#ifdef TONARA_HAVE_SVG
#include <QSvgGenerator>
#endif

#include <cmath>

namespace tonara {

namespace {

// Used until a stored geometry replaces it at the first show.
const QSize start_size(1000, 720);
const QSize smallest_size(640, 480); // room for both plots' four scales beside the figures
const char geometry_key[] = "measuring_view/geometry";
// Ascending; fill_orders_choice offers those below the record's highest order.
constexpr int choices[] = {10, 20, 50, 100, 200, 500, 1000, 5000};

// The unit is chosen by size alone, so a negative distance gets the same unit as a positive one.
// With a unit of 0.001 seconds, -0.0025 reads -2.5.
QString seconds_text(double seconds)
{
    const time_unit unit = unit_for_period(std::abs(seconds));
    return QString::number(seconds / unit.seconds, 'g', 6) + QLatin1Char(' ') + QString::fromUtf8(unit.name);
}

QString hertz_text(double hertz)
{
    // Two cursors on the same sample have a distance of 0, whose reciprocal is infinite.
    if (!std::isfinite(hertz))
        return QStringLiteral("∞");
    return QString::number(hertz, 'g', 6) + QStringLiteral(" Hz");
}

} // namespace

// Qt::Window makes this a window of its own even with a parent, which still owns and deletes it.
// The parts must exist before apply_language at the end, which writes into all of them.
measuring_view::measuring_view(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("measuring_view"));
    time_ = new time_plot(this);
    spectrum_ = new spectrum_plot(this);
    time_readout_ = new QLabel(this);
    spectrum_readout_ = new QLabel(this);
    for (QLabel *label : {time_readout_, spectrum_readout_}) {
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->setWordWrap(true); // a narrow window wraps the read-outs instead of growing
    }
    time_readout_->setObjectName(QStringLiteral("time_readout"));
    spectrum_readout_->setObjectName(QStringLiteral("spectrum_readout"));

    side_ = new QWidget(this);
    orders_label_ = new QLabel(side_);
    orders_choice_ = new QComboBox(side_);
    orders_choice_->setObjectName(QStringLiteral("orders_choice"));
    // The width follows the minimum length set below, not the items, so refilling the list does
    // not shift the layout.
    orders_choice_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    orders_choice_->setMinimumContentsLength(10);
    orders_label_->setBuddy(orders_choice_);
    figures_ = new figures_panel(side_);
    auto *side_layout = new QVBoxLayout(side_);
    side_layout->addWidget(orders_label_);
    side_layout->addWidget(orders_choice_);
    side_layout->addWidget(figures_, 1);
    side_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred); // the plots take what is left

    auto *layout = new QGridLayout(this);
    // The waveform across the whole width; the figures beside the spectrum.
    layout->addWidget(time_, 0, 0, 1, 2);
    layout->addWidget(time_readout_, 1, 0, 1, 2);
    layout->addWidget(spectrum_, 2, 0);
    layout->addWidget(spectrum_readout_, 3, 0);
    layout->addWidget(side_, 2, 1, 2, 1);
    layout->setRowStretch(0, 3);
    layout->setRowStretch(2, 2);
    layout->setColumnStretch(0, 1);

    connect(time_, &time_plot::cursors_moved, this, &measuring_view::show_readouts);
    connect(spectrum_, &spectrum_plot::cursor_moved, this, &measuring_view::show_readouts);
    // activated comes only from a choice by the user, so setting the index in code does not come
    // back here.
    connect(orders_choice_, qOverload<int>(&QComboBox::activated), this,
            [this](int index) { set_orders_shown(orders_choice_->itemData(index).toInt()); });

    // Each shortcut belongs to this window and works wherever the focus is inside it.
    auto bind = [this](const QKeySequence &keys, auto action) {
        auto *shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, action);
    };
    // The focus decides which data a CSV export holds: the spectrum's lines if its canvas has it,
    // else the samples.
    bind(QKeySequence(Qt::CTRL + Qt::Key_E), [this] { ask_and_export(spectrum_->canvas()->hasFocus()); });
    bind(QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_E), [this] { ask_and_export(true); });
    bind(QKeySequence(Qt::CTRL + Qt::Key_0), [this] { reset_zoom(); });
    bind(QKeySequence(Qt::Key_Escape), [this] { close(); });
    bind(QKeySequence(Qt::CTRL + Qt::Key_W), [this] { close(); });

    setMinimumSize(smallest_size);
    resize(start_size);
    apply_language();
}

measuring_view::~measuring_view() = default;

void measuring_view::set_waveform(const double *samples, int count, double frequency)
{
    // Kept because the spectrum and the exports need the samples after the caller's buffer has
    // changed.
    samples_.assign(samples, samples + std::max(count, 0));
    frequency_ = frequency;
    time_->set_waveform(samples, count, frequency);
    spectrum_->set_waveform(samples, count, frequency, orders_);
    figures_->set_waveform(samples, count);
    // After the copy, since the list depends on its size; the read-outs come last because they
    // read both plots.
    fill_orders_choice();
    show_readouts();
}

void measuring_view::set_frequency(double frequency)
{
    // An unchanged frequency costs no new spectrum and no new report.
    if (frequency != frequency_)
        set_waveform(samples_.data(), int(samples_.size()), frequency);
}

void measuring_view::set_orders_shown(int orders)
{
    // Only the spectrum is computed again: neither the time plot nor the figures depend on the
    // number of orders shown.
    orders_ = std::max(orders, 1);
    spectrum_->set_waveform(samples_.data(), int(samples_.size()), frequency_, orders_);
    fill_orders_choice();
    show_readouts();
}

void measuring_view::fill_orders_choice()
{
    // At least 1, so that an empty record still gets an entry.
    const int most = std::max(highest_order(int(samples_.size())), 1);
    // Clearing and refilling change the current index; blocked, the box tells no one of these
    // passing states.
    orders_choice_->blockSignals(true);
    orders_choice_->clear();
    for (int orders : choices)
        if (orders < most)
            orders_choice_->addItem(QString::number(orders), orders);
    orders_choice_->addItem(pick(measure_text::orders_all).arg(most), most);
    // A wish above the record's highest order selects the last entry: 100 becomes 64 in that case.
    // orders_ itself is not lowered, so a longer record gets the 100 again.
    int index = orders_choice_->findData(std::min(orders_, most));
    orders_choice_->setCurrentIndex(index < 0 ? orders_choice_->count() - 1 : index);
    orders_choice_->blockSignals(false);
}

void measuring_view::apply_language()
{
    setWindowTitle(pick(measure_text::window_title));
    orders_label_->setText(pick(measure_text::orders_shown));
    time_->apply_language();
    spectrum_->apply_language();
    figures_->apply_language();
    // The last entry and the read-outs contain words, so they are built anew in the chosen
    // language.
    fill_orders_choice();
    show_readouts();
    time_->replot();
    spectrum_->replot();
}

// The record spans one period of the frequency. With 1000 samples at 50 Hz, sample 250 lies at 250
// / 1000 / 50 = 0.005 s; a second cursor at sample 500 gives a distance of 0.005 s and a
// reciprocal of 200 Hz.
QString measuring_view::time_readout() const
{
    // Without samples there is no value to look up and the division by the count has no meaning.
    if (time_->count() == 0)
        return QString();
    auto point = [this](int which) {
        const int sample = time_->cursor(which);
        return pick(measure_text::time_point).arg(sample).arg(seconds_text(double(sample) / time_->count() / frequency_));
    };
    auto value = [this](int which) { return QString::number(time_->values()[std::size_t(time_->cursor(which))], 'g', 8); };
    // Keeps its sign, negative when cursor B is left of A; only the reciprocal uses the absolute
    // value.
    const double dt = double(time_->cursor(1) - time_->cursor(0)) / time_->count() / frequency_;
    // All six texts go in by one call, so a percent sign inside one of them is not taken for a
    // place to fill.
    return pick(measure_text::time_readout)
        .arg(point(0), value(0), point(1), value(1), seconds_text(dt), hertz_text(1.0 / std::abs(dt)));
}

QString measuring_view::spectrum_readout() const { return spectrum_->readout(spectrum_->cursor()); }

void measuring_view::show_readouts()
{
    time_readout_->setText(time_readout());
    spectrum_readout_->setText(spectrum_readout());
}

void measuring_view::reset_zoom()
{
    time_->reset_zoom();
    spectrum_->reset_zoom();
}

void measuring_view::paint_view(QPainter &painter) const
{
    figures_->finish(); // a picture holds the figures of what it shows
    // Their texts may have just grown: place the parts for them before the
    // picture is taken, or a long value would be cut at the panel's edge.
    // The layouts hear of a grown text only through posted events, so they
    // are told here, from the inside out, and placed at once.
    figures_->updateGeometry();
    // The side column holds the figures panel, so its size hint is renewed after the panel's.
    side_->updateGeometry();
    if (QLayout *parts = layout())
        parts->activate();
    // The parts below are drawn without the window's own background, so it is laid down first.
    painter.fillRect(rect(), palette().window());
    QwtPlotRenderer renderer;
    // The renderer draws the plots anew into the painter instead of copying screen pixels, so the
    // curves stay lines in an SVG file.
    for (QWidget *part : {static_cast<QWidget *>(time_), static_cast<QWidget *>(spectrum_)})
        renderer.render(static_cast<QwtPlot *>(part), &painter, QRectF(part->geometry()));
    for (QWidget *part : {static_cast<QWidget *>(time_readout_), static_cast<QWidget *>(spectrum_readout_), side_})
        part->render(&painter, part->pos(), QRegion(), QWidget::DrawChildren);
}

// The image has more pixels, yet painting stays in window coordinates: a window of 1000 × 720 at a
// ratio of 2 gives 2000 × 1440 pixels.
QImage measuring_view::picture(qreal pixel_ratio) const
{
    QImage image(size() * pixel_ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(pixel_ratio);
    image.fill(Qt::white);
    QPainter painter(&image);
    paint_view(painter);
    // Ended by hand, so that nothing paints on the image when it is handed out.
    painter.end();
    return image;
}

bool measuring_view::can_write_svg()
{
#ifdef TONARA_HAVE_SVG
    return true;
#else
    return false;
#endif
}

// The suffix alone decides the type, in upper or lower case. spectrum_data matters only for CSV,
// as a picture shows the whole view. An unknown type or a failed encoding returns before the file
// is touched.
file_status measuring_view::export_to(const QString &path, bool spectrum_data) const
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    QByteArray bytes;
    if (suffix == QLatin1String("csv")) {
        const std::string text = spectrum_data ? spectrum_csv(spectrum_->lines(), frequency_)
                                               : waveform_csv(samples_, frequency_);
        bytes = QByteArray::fromStdString(text);
    } else if (suffix == QLatin1String("png")) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly); // bounded: memory, not a file
        // On a screen with a ratio below 1 the picture still gets one pixel per window pixel.
        if (!picture(std::max(devicePixelRatioF(), 1.0)).save(&buffer, "png")) { // bounded: into memory
            return problem_status(file_problem::unwritable, pick(measure_text::cannot_encode));
        }
    } else if (suffix == QLatin1String("svg")) {
#ifdef TONARA_HAVE_SVG
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly); // bounded: memory, not a file
        QSvgGenerator generator;
        generator.setOutputDevice(&buffer);
        generator.setSize(size());
        generator.setViewBox(rect());
        generator.setTitle(pick(measure_text::window_title));
        QPainter painter(&generator);
        paint_view(painter);
        // The generator completes its document when painting ends, so this must come before the
        // bytes are saved.
        painter.end();
#else
        return problem_status(file_problem::unwritable, pick(measure_text::no_svg));
#endif
    } else {
        return problem_status(file_problem::unwritable, pick(measure_text::unknown_type).arg(suffix));
    }
    return save_atomically(path, std::string_view(bytes.constData(), std::size_t(bytes.size())));
}

void measuring_view::ask_and_export(bool spectrum_data)
{
    // Offers SVG only where export_to can write it.
    const QString filter = pick(can_write_svg() ? measure_text::export_filter : measure_text::export_filter_no_svg);
    QString chosen_filter;
    QString path = QFileDialog::getSaveFileName(this, pick(measure_text::export_title), QString(), filter,
                                                &chosen_filter);
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty()) {
        // No suffix typed: the chosen type's.
        const int star = chosen_filter.indexOf(QLatin1String("*."));
        // From "PNG image (*.png)" the four characters after the star are taken, which gives
        // ".png".
        if (star >= 0)
            path += chosen_filter.mid(star + 1, 4);
    }
    const file_status exported = export_to(path, spectrum_data);
    if (!exported.ok())
        QMessageBox::warning(this, pick(measure_text::export_title),
                             pick(measure_text::cannot_write).arg(QDir::toNativeSeparators(path), exported.detail));
}

void measuring_view::contextMenuEvent(QContextMenuEvent *event)
{
    // childAt gives the innermost widget, mostly the canvas or a scale inside the plot; the second
    // test covers the plot's own bare area.
    const bool on_spectrum = spectrum_->isAncestorOf(childAt(event->pos())) || childAt(event->pos()) == spectrum_;
    QMenu menu(this);
    menu.addAction(pick(measure_text::export_view), this, [this, on_spectrum] { ask_and_export(on_spectrum); });
    menu.addAction(pick(measure_text::export_spectrum), this, [this] { ask_and_export(true); });
    menu.addAction(pick(measure_text::reset_zoom), this, &measuring_view::reset_zoom);
    menu.addSeparator();
    menu.addAction(pick(measure_text::close_view), this, &QWidget::close);
    // Blocks until the menu closes, so the menu can live on the stack.
    menu.exec(event->globalPos());
}

// The toolkit reads its settings file whole: only a regular file of the size
// a window's place has (or none yet) is handed to it, never a FIFO that would
// block the window or a huge file.
bool measuring_view::settings_usable() const
{
    // An empty path turns both reading and writing of the window's place off.
    constexpr qint64 settings_size_limit = 64 * 1024;
    const QFileInfo file(settings_path_);
    return !settings_path_.isEmpty() && (!file.exists() || (file.isFile() && file.size() <= settings_size_limit));
}

void measuring_view::showEvent(QShowEvent *event)
{
    // Only the first show restores the place; later ones leave the window where it was. A missing
    // entry gives an empty array, which restoreGeometry refuses without moving the window.
    if (!placed_ && settings_usable()) {
        const QSettings settings(settings_path_, QSettings::IniFormat); // bounded: settings_usable
        restoreGeometry(settings.value(QLatin1String(geometry_key)).toByteArray());
    }
    placed_ = true;
    QWidget::showEvent(event);
}

// Closing the window hides it, so its last place is stored here; the settings object writes the
// file when it goes out of scope.
void measuring_view::hideEvent(QHideEvent *event)
{
    if (settings_usable()) {
        QSettings settings(settings_path_, QSettings::IniFormat); // bounded: settings_usable
        settings.setValue(QLatin1String(geometry_key), saveGeometry());
    }
    QWidget::hideEvent(event);
}

} // namespace tonara
