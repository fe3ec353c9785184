/*
 * Builds the main window around one waveform. The constructor connects the harmonic table to its
 * model, fills the starting wave, draws its plots and sets the output values and language.
 * Painting only copies the finished plot image, so a change to the wave shows once that image has
 * been drawn again.
 */
#include "app/widget.h"

#include "app/language.h"
#include "app/widget_ui.h"

#include <QCloseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>

Widget::Widget(QWidget *parent)
    : QWidget(parent), ui(new WidgetUi), add_dialog(nullptr), plot_area(nullptr)
{
    ui->setup_ui(this);
    setWindowFlags(Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    // The window is the model's parent and so frees it; the view only refers to it.
    harmonic_model = new QStandardItemModel(this);
    ui->tableView->setModel(harmonic_model);
    ui->tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    ui->tableView->setStyleSheet(QStringLiteral("selection-background-color: #436EEE"));
    reset_header_and_orders();

    save_name = tr("harmonic.wvt");
    open_path = tr("harmonic");
    gen_harmonic(wave_data.data(), 1, 100.0, 0);
    saved = true;
    add_dialog.setModal(true);

    connect(ui->Quit, &QPushButton::clicked, this, &QWidget::close);
    ui->Quit->setStyleSheet(QStringLiteral("background-color: rgb(255, 0, 0);"));
    ui->add_signal->setStyleSheet(QStringLiteral("background-color: rgb(0, 255, 0);"));

    draw_plots(wave_data.data(), tonara::sample_count);

    frequency = 1000.0;
    amplitude = 5.0;
    dc_offset = 0.0;
    synth_length = tonara::sample_count;

    english_mode = tonara::load_language_setting(QString::fromLatin1(tonara::settings_file_name));
    apply_language();
    csv_loaded = false;
}

Widget::~Widget() { delete ui; }

void Widget::paintEvent(QPaintEvent *)
{
    // Moved to a screen of another density: the last plots are drawn again
    // at its ratio.
    if (plot_area.image.devicePixelRatio() != devicePixelRatioF())
        render_plots_for_screen();
    QPainter painter(this);
    // The position is in logical pixels and the image carries its own pixel ratio, so the plots
    // keep their place at each density.
    painter.drawImage(QPointF(10.0, 175.0), plot_area.image);
    painter.end();
}

void Widget::closeEvent(QCloseEvent *event) { event->accept(); }
