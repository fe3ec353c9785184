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

#include <QUndoStack>
#include <QWidget>

#include <array>
#include <memory>
#include <string>
#include <vector>

class QStandardItemModel;
class table_fit_dialog;
struct WidgetUi;

class Widget : public QWidget
{
    Q_OBJECT

public:
    explicit Widget(QWidget *parent = nullptr);
    ~Widget() override;

    // Interface language (app/).
    void apply_language();

    // Harmonic table (harmonics/).
    void reset_header_and_orders();
    // The whole table replaced by rows (as texts the add dialog accepts) in
    // one undoable command, which redraws and marks the work unsaved.
    void replace_table(const std::vector<tonara::harmonic_value> &rows);

    // Synthesis and plots (signal/).
    int gen_harmonic(double *values, int order, double proportion, int phase);
    int normalize_data(double *values, int count);
    int synthesize_wave();
    int draw_plots(const double *samples, int count);
    void fft(const tonara::complex_value *in, tonara::complex_value *out, int k);

    // Waveform files (files/).
    bool write_wave_file(const QString &path);
    bool read_wvt_file(const QString &path);
    bool read_csv_file(const QString &path);
    // What Open does once a file is chosen; also for a file named at start
    // (the first argument after the program's name) and a dropped file.
    void open_waveform(const QString &path);
    void open_from_command_line(const QStringList &arguments);

    std::array<double, tonara::sample_count> wave_data; // one period, 0..16383
    WidgetUi *ui = nullptr;
    QStandardItemModel *harmonic_model = nullptr;
    Dialog add_dialog;
    graphic plot_area;
    double frequency = tonara::startup_frequency.value; // Hz
    double amplitude = tonara::startup_amplitude.value; // V
    double dc_offset = tonara::startup_offset.value;    // V
    double datarange_max = 0.0; // units of the last CSV file's own samples
    double datarange_min = 0.0;
    int synth_length = tonara::sample_count;
    QString open_path;
    bool csv_loaded = false;
    QString save_name;
    bool saved = true;
    int file_length = 0; // samples of the last file read

protected:
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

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

    friend class table_command;
    friend class cell_delegate;

    // An opened file, while the plots show it rather than the table.
    struct file_view
    {
        bool csv = false;
        std::vector<double> drawn; // rescaled to 0..16383
        // A .wvt file: what saving writes back (see compose_wvt_sourced_wvt).
        std::string range_text;
        int count = 0;
        std::string data_text;
    };

    // The question before unsaved changes are left. False when the user
    // chose to stay (only offered when closing, with Cancel) or when saving
    // for a close failed.
    bool ask_to_save_first(bool closing);
    bool save_command();

    // The file state, changed only here: after a file was written, its name,
    // the title and no unsaved changes; whether there are unsaved changes
    // (`saved`); whether Save reads the opened CSV file again (`csv_loaded`).
    void set_current_file(const QString &path);
    void set_saved(bool now_saved);
    void set_csv_source(bool csv);

    // The Open command's steps: ask for a file, read it with the reader its
    // kind names, then start afresh from it (empty table, nothing to undo).
    QString ask_for_file_to_open();
    bool read_waveform_file(const QString &path, tonara::waveform_kind kind);
    bool show_wvt_file(tonara::opened_waveform &file);
    bool show_csv_file(const QString &path, const tonara::opened_waveform &file);
    void start_after_open();
    void setup_table_editing();
    void edit_cell(int row, int column, const QString &text);
    void install_shortcuts();
    // The table's context menu (right button, the Menu key) and its
    // shortcuts: a standard waveform or a formula as the table.
    void setup_table_menu();
    void show_table_menu(const QPoint &at);
    void run_fit_dialog(table_fit_dialog &dialog);

    QUndoStack undo_stack;
    std::shared_ptr<const file_view> shown_file;
    tonara::wave_synthesizer synthesizer;
    std::vector<tonara::harmonic_value> table_rows; // reused by every synthesis
    tonara::plot_builder plots;
    table_fit_dialog *shape_window = nullptr; // made when first asked for
    table_fit_dialog *formula_window = nullptr;
};
