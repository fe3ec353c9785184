#include "gui/app/widget.h"

#include "gui/app/recovery.h"

#include "core/language/language.h"
#include "gui/app/widget_ui.h"

#include "core/files/waveform_file.h"

#include <QApplication>
#include <QCloseEvent>
#include <QSessionManager>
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

// The one local file a drag carries. One of another kind is taken too, so
// that Open can say why it does not read it.
QString dropped_file(const QMimeData *data)
{
    if (!data || !data->hasUrls() || data->urls().size() != 1)
        return QString();
    const QUrl url = data->urls().first();
    return url.isLocalFile() ? url.toLocalFile() : QString();
}

} // namespace

Widget::Widget(QWidget *parent)
    : QWidget(parent),
      ui(new WidgetUi),
      harmonic_model(document.table()),
      add_dialog(nullptr),
      plot_area(nullptr),
      datarange_max(document, &waveform_document::range_max, &waveform_document::set_range_max),
      datarange_min(document, &waveform_document::range_min, &waveform_document::set_range_min),
      open_path(document, &waveform_document::open_path, &waveform_document::set_open_path),
      csv_loaded(document, &waveform_document::csv_source, &waveform_document::set_csv_source),
      save_name(document, &waveform_document::proposed_name, &waveform_document::propose_name),
      saved(document, &waveform_document::is_saved, &waveform_document::set_saved),
      file_length(document, &waveform_document::file_length, &waveform_document::set_file_length)
{
    ui->setup_ui(this);
    setWindowFlags(Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    ui->tableView->setModel(harmonic_model);
    ui->tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    ui->tableView->setStyleSheet(QStringLiteral("selection-background-color: #436EEE"));
    reset_header_and_orders();
    setup_table_editing();
    setup_table_menu();
    setup_shape_commands();
    setup_period_commands();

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

    // The window shows the document: its waveform, its file and whether it
    // holds unsaved changes.
    connect(&document, &waveform_document::waveform_changed, this, &Widget::show_waveform);
    connect(&document, &waveform_document::current_file_changed, this, [this](const QString &file) {
        show_title();
        remember_recent_file(file);
    });
    connect(&document, &waveform_document::saved_changed, this,
            [this](bool now_saved) { setWindowModified(!now_saved); });
    show_title();
    // The desktop's log-out asks the question closing asks; the toolkit's own
    // fallback would close the window after it and ask again.
    QGuiApplication::setFallbackSessionManagementEnabled(false);
    connect(qApp, &QGuiApplication::commitDataRequest, this, &Widget::commit_session_data);
    install_shortcuts();
    setup_measuring_view_entry();
    setAcceptDrops(true);
    // Unsaved work is copied to disk as it changes, for a crash.
    new tonara::recovery_keeper(*this, tonara::recovery_folder());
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
    bind(QKeySequence(Qt::CTRL + Qt::Key_M), [this] { open_measuring_view(); });
    bind(QKeySequence(Qt::CTRL + Qt::Key_Z), [this] { document.history().undo(); });
    bind(QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_Z), [this] { document.history().redo(); });
    bind(QKeySequence(Qt::CTRL + Qt::Key_Y), [this] { document.history().redo(); });
}

void Widget::show_title()
{
    // The toolkit shows "[*]" as its unsaved-changes marker while the window
    // is modified, and nothing otherwise.
    const QString file = document.current_file();
    setWindowTitle((file.isEmpty() ? tr("Tonara") : file) + QLatin1String("[*]"));
    setWindowModified(!document.is_saved());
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

void Widget::commit_session_data(QSessionManager &manager)
{
    // Saved work needs no question, so the desktop is not held up for one.
    if (document.is_saved())
        return;
    const bool may_end = answer_session_end(manager.allowsInteraction());
    manager.release();
    if (!may_end)
        manager.cancel(); // where the platform lets a program keep the session
}

bool Widget::answer_session_end(bool interaction_allowed)
{
    // Without leave to ask, the desktop ends the session whatever we answer.
    if (document.is_saved() || !interaction_allowed)
        return true;
    return ask_to_save_first(true);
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
    if (!dropped_file(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void Widget::dropEvent(QDropEvent *event)
{
    const QString path = dropped_file(event->mimeData());
    if (path.isEmpty())
        return;
    event->acceptProposedAction();
    // Not inside the drop: the question and the file's messages are modal,
    // and the dragging program waits until the drop returns.
    QTimer::singleShot(0, this, [this, path] {
        if (tonara::waveform_kind_of(path) != tonara::waveform_kind::none)
            ask_to_save_first(false);
        open_waveform(path);
    });
}
