#include "gui/app/widget.h"

#include "core/language/language.h"
#include "gui/app/widget_ui.h"

#include "core/files/waveform_file.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QUrl>

namespace {

// The one local file a drag carries, when the Open command would read it.
QString dropped_waveform(const QMimeData *data)
{
    if (!data || !data->hasUrls() || data->urls().size() != 1)
        return QString();
    const QUrl url = data->urls().first();
    if (!url.isLocalFile())
        return QString();
    const QString path = url.toLocalFile();
    return tonara::waveform_kind_of(path) == tonara::waveform_kind::none ? QString() : path;
}

} // namespace

Widget::Widget(QWidget *parent)
    : QWidget(parent), ui(new WidgetUi), add_dialog(nullptr), plot_area(nullptr)
{
    ui->setup_ui(this);
    setWindowFlags(Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    harmonic_model = new QStandardItemModel(this);
    ui->tableView->setModel(harmonic_model);
    ui->tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    ui->tableView->setStyleSheet(QStringLiteral("selection-background-color: #436EEE"));
    reset_header_and_orders();
    setup_table_editing();
    setup_table_menu();

    save_name = tr("harmonic.wvt");
    open_path = tr("harmonic");
    gen_harmonic(wave_data.data(), 1, 100.0, 0);
    add_dialog.setModal(true);

    connect(ui->Quit, &QPushButton::clicked, this, &QWidget::close);
    ui->Quit->setStyleSheet(QStringLiteral("background-color: rgb(255, 0, 0);"));
    ui->add_signal->setStyleSheet(QStringLiteral("background-color: rgb(0, 255, 0);"));

    draw_plots(wave_data.data(), tonara::sample_count);

    english_mode = tonara::load_language_setting(QString::fromLatin1(tonara::settings_file_name));
    apply_language();

    // Undoing back to the last saved state counts as saved.
    connect(&undo_stack, &QUndoStack::cleanChanged, this, [this](bool clean) { set_saved(clean); });
    connect(&undo_stack, &QUndoStack::indexChanged, this,
            [this] { set_saved(undo_stack.isClean()); });
    install_shortcuts();
    setAcceptDrops(true);
}

Widget::~Widget() { delete ui; }

void Widget::install_shortcuts()
{
    // Shortcuts act on the window: no menu, nothing added to the layout.
    auto bind = [this](const QKeySequence &keys, auto action) {
        connect(new QShortcut(keys, this), &QShortcut::activated, this, action);
    };
    bind(QKeySequence(Qt::CTRL + Qt::Key_O), [this] { ui->open_file->click(); });
    bind(QKeySequence(Qt::CTRL + Qt::Key_S), [this] { ui->save_file->click(); });
    bind(QKeySequence(Qt::CTRL + Qt::Key_Q), [this] { close(); });
    bind(QKeySequence(Qt::Key_Insert), [this] { ui->add_signal->click(); });
    bind(QKeySequence(Qt::CTRL + Qt::Key_N), [this] { ui->add_signal->click(); });
    bind(QKeySequence(Qt::Key_Delete), [this] { ui->del_signal->click(); });
    bind(QKeySequence(Qt::Key_F1), [this] { ui->about_software->click(); });
    bind(QKeySequence(Qt::CTRL + Qt::Key_Z), [this] { undo_stack.undo(); });
    bind(QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_Z), [this] { undo_stack.redo(); });
    bind(QKeySequence(Qt::CTRL + Qt::Key_Y), [this] { undo_stack.redo(); });
}

void Widget::paintEvent(QPaintEvent *)
{
    // Moved to a screen of another density: the last plots are drawn again
    // at its ratio.
    if (plot_area.image.devicePixelRatio() != devicePixelRatioF())
        render_plots_for_screen();
    QPainter painter(this);
    painter.drawImage(QPointF(10.0, 175.0), plot_area.image);
    painter.end();
}

void Widget::closeEvent(QCloseEvent *event)
{
    if (ask_to_save_first(true))
        event->accept();
    else
        event->ignore();
}

void Widget::dragEnterEvent(QDragEnterEvent *event)
{
    if (!dropped_waveform(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void Widget::dropEvent(QDropEvent *event)
{
    const QString path = dropped_waveform(event->mimeData());
    if (path.isEmpty())
        return;
    event->acceptProposedAction();
    // Not inside the drop: the question and the file's messages are modal,
    // and the dragging program waits until the drop returns.
    QTimer::singleShot(0, this, [this, path] {
        ask_to_save_first(false);
        open_waveform(path);
    });
}
