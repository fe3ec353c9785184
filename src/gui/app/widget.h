// The main window: holds all program state, lays out its seventeen children
// and runs every command. Its member functions live beside the subsystem they
// belong to (app/, harmonics/, signal/, files/).
#pragma once

#include "gui/harmonics/dialog.h"
#include "gui/signal/graphic.h"
#include "core/common/device.h"
#include "core/files/waveform_file.h"
#include "core/signal/plot_builder.h"
#include "core/signal/synthesis.h"
#include "core/signal/transform.h"

#include "gui/app/waveform_document.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QMenu;
class QSessionManager;
class QStandardItemModel;
class table_fit_dialog;
struct WidgetUi;
namespace tonara {
class measuring_view;
struct recovery_access;
}

class Widget : public QWidget
{
    Q_OBJECT

    // The one owner of the waveform's state; declared first, as the views
    // below read it from their construction on.
    waveform_document document;
    // The copy of unsaved work kept for a crash reads it too.
    friend struct tonara::recovery_access;

public:
    explicit Widget(QWidget *parent = nullptr);
    ~Widget() override;

    // Interface language (app/).
    void apply_language();

    // Harmonic table (harmonics/).
    void reset_header_and_orders();

    // Synthesis and plots (signal/).
    int gen_harmonic(double *values, int order, double proportion, int phase);
    int normalize_data(double *values, int count);
    int synthesize_wave();
    int draw_plots(const double *samples, int count);
    void fft(const tonara::complex_value *in, tonara::complex_value *out, int k);
    // The measuring view of the waveform on show, made when first asked for
    // and fed on every redraw while it is open.
    void open_measuring_view();
    tonara::measuring_view *measuring_view() const;

    // Waveform files (files/).
    bool write_wave_file(const QString &path);
    bool read_wvt_file(const QString &path);
    bool read_csv_file(const QString &path);
    // What Open does once a file is chosen; also for a file named at start
    // (the first argument after the program's name) and a dropped file.
    void open_waveform(const QString &path);
    void open_from_command_line(const QStringList &arguments);

    // The waveform's state lives in `document`; the members below it that
    // name its values (`open_path` to `file_length`) are views of it.
    std::array<double, tonara::sample_count> wave_data; // one period, 0..16383, from the table
    WidgetUi *ui = nullptr;
    QStandardItemModel *harmonic_model = nullptr; // the document's table
    Dialog add_dialog;
    graphic plot_area;
    double frequency = tonara::startup_frequency.value; // Hz
    double amplitude = tonara::startup_amplitude.value; // V
    double dc_offset = tonara::startup_offset.value;    // V
    document_view<double> datarange_max; // units of the last CSV file's own samples
    document_view<double> datarange_min;
    int synth_length = tonara::sample_count;
    document_view<QString> open_path;  // the last file opened, the next Open's start
    document_view<bool> csv_loaded;    // Save reads the opened CSV file again
    document_view<QString> save_name;  // the name the Save dialog proposes
    document_view<bool> saved;         // no unsaved changes
    document_view<int> file_length;    // samples of the last file read

    // For features that show or extend the waveform (a measuring view, a
    // capture's extracted period): read its source, follow waveform_changed,
    // put a new kind of source in with set_source. Table edits go through
    // replace_table, so that they can be undone.
    waveform_document &waveform() { return document; }

    // The whole table replaced by rows of (order, proportion, phase) texts,
    // each order at most once, as one undoable command called text (for
    // instance "Fit of a square wave"). The waveform is then the table's.
    void replace_table(const QList<QStringList> &rows, const QString &text);

    // Features that act on the table add their entries to its context menu
    // (right button or the Menu key) here; each builder runs every time the
    // menu opens, after the window's own entries, with the row under the
    // pointer or the current row (-1 when none).
    using table_menu_builder = std::function<void(QMenu &menu, int row)>;
    void add_table_menu_entries(table_menu_builder builder);

    // The desktop's log-out: with unsaved work, and when the desktop lets us
    // ask, the closing question is asked. False when the session should go
    // on (Cancel, or a Save that wrote nothing).
    bool answer_session_end(bool interaction_allowed);

protected:
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private slots:
    void on_add_signal_clicked();
    void on_del_signal_clicked();
    void on_clear_signal_clicked();
    void on_open_file_clicked();
    void on_save_file_clicked();
    void on_about_software_clicked();
    void on_help_clicked();
    void on_line_freq_editingFinished();
    void on_line_amp_editingFinished();
    void on_line_offset_editingFinished();

private:
    void render_plots_for_screen();
    void feed_measuring_view(const double *samples, int count);
    void setup_measuring_view_entry();
    // Draws what the document's source shows: an opened file's samples, or
    // the table synthesised.
    void show_waveform();
    void show_title();
    void commit_session_data(QSessionManager &manager);

    // The question before unsaved changes are left. False when the user
    // chose to stay (only offered when closing, with Cancel) or when saving
    // for a close failed.
    bool ask_to_save_first(bool closing);
    // The Save dialog, the name rule, the writing; false when nothing was
    // written (a cancelled dialog included, which says nothing).
    bool save_command();

    // The Open command's steps: ask for a file, read it with the reader its
    // kind names, then start afresh from it (empty table, nothing to undo).
    QString ask_for_file_to_open();
    bool read_waveform_file(const QString &path, tonara::waveform_kind kind);
    bool show_wvt_file(tonara::opened_waveform &file);
    bool show_csv_file(const tonara::opened_waveform &file);
    void start_after_open();
    void setup_table_editing();
    void edit_cell(int row, int column, const QString &text);
    void install_shortcuts();
    // "Standard waveform…" and "Formula…": entries of the table's menu and
    // shortcuts that fit a shape or a formula into the table.
    void setup_shape_commands();
    void run_fit_dialog(table_fit_dialog *&dialog, table_fit_dialog *(*make)(Widget *));
    // "Extract one period" and "Fit harmonics" for a record of many periods,
    // and the label that says what the plots show.
    void setup_period_commands();
    void extract_one_period();
    void fit_one_period();
    void show_record_label();

    void setup_table_menu();
    void show_table_menu(const QPoint &where, int row);
    // The window's own entries (undo, redo, recent files), then every
    // registered feature's.
    void build_table_menu(QMenu &menu, int row);
    void add_recent_files_menu(QMenu &menu);
    void remember_recent_file(const QString &path);
    void open_recent_file(const QString &path);
    void show_new_row(int row);

    tonara::wave_synthesizer synthesizer;
    std::vector<tonara::harmonic_value> table_rows; // reused by every synthesis
    tonara::plot_builder plots;
    std::vector<table_menu_builder> table_menu_builders;
    QPointer<tonara::measuring_view> measuring; // a window of its own, deleted with this one
    table_fit_dialog *shape_window = nullptr; // made when first asked for
    table_fit_dialog *formula_window = nullptr;
    QLabel *record_label = nullptr; // shown only when the plots come from a record
};
