// The one owner of the window's state: where the shown waveform comes from
// (and so what Save writes), the harmonic table, the file it belongs to,
// whether it has unsaved changes and the undo history of its edits. Not a
// widget: the window shows it and forwards commands to it, and tells nobody
// anything the document does not already know.
#pragma once

#include <QObject>
#include <QString>
#include <QUndoStack>

#include "core/capture/period_extract.h"

#include <memory>
#include <string>
#include <vector>

class QStandardItemModel;

// Where the shown and saved waveform comes from. A new way of filling the
// window is one more kind here (an extracted period of a capture, say) or a
// command that replaces the table (a fitted shape or formula); never a flag
// beside it.
struct waveform_source
{
    enum class kind {
        table,       // synthesised from the harmonic table
        wvt_values,  // a .wvt file's values, written back as they were read
        csv_samples, // a CSV file's samples, read again from the opened path when saved
        one_period,  // one period taken out of a record of many, written like a CSV file's samples
    };
    kind what = kind::table;
    // A file's samples as the plots show them (0..16383); empty when the
    // plots show the table (a file that could not be read shows nothing).
    std::vector<double> drawn;
    // wvt_values: the texts Save writes back.
    std::string range_text;
    int count = 0;
    std::string data_text;
    // csv_samples, wvt_values: the period the record repeats, when it holds
    // one at least 1.5 times (it may still be refused: read its problem);
    // one_period: the period the values are; table: the period the table
    // was fitted to, until the table is edited.
    std::shared_ptr<const tonara::extracted_period> period;
};

class waveform_document : public QObject
{
    Q_OBJECT

public:
    using source_ptr = std::shared_ptr<const waveform_source>;

    explicit waveform_document(QObject *parent = nullptr);

    // The harmonic table: one row of three texts (order, proportion, phase)
    // per harmonic. Edited only through undoable commands.
    QStandardItemModel *table() const { return table_model; }
    QUndoStack &history() { return undo_stack; }

    // What the plots show and Save writes. Changing it tells the views.
    const source_ptr &source() const { return current_source; }
    waveform_source::kind source_kind() const { return current_source->what; }
    void set_source(source_ptr source);
    // The table is the waveform again (after an edit of the table).
    void use_table();
    // The table changed but the source stays (a row deleted under an opened
    // file keeps that file what Save writes).
    void table_edited();

    // The file last opened or saved (canonical path), empty before any.
    QString current_file() const { return file; }
    // The name the Save dialog proposes.
    QString proposed_name() const { return proposal; }
    void propose_name(QString name) { proposal = std::move(name); }
    // A file was written to or read from path: it becomes the current file,
    // the proposed name and, when written, the unsaved-changes baseline.
    void file_saved(const QString &path);
    void file_opened(const QString &path);

    bool is_saved() const { return saved_state; }
    void set_saved(bool saved);

    // What the last file read told (its path also starts the next Open).
    QString open_path() const { return last_open_path; }
    void set_open_path(QString path) { last_open_path = std::move(path); }
    int file_length() const { return last_length; }
    void set_file_length(int length) { last_length = length; }
    double range_min() const { return data_range_min; }
    void set_range_min(double value) { data_range_min = value; }
    double range_max() const { return data_range_max; }
    void set_range_max(double value) { data_range_max = value; }
    // Whether Save reads the opened CSV file again. Setting it switches the
    // source between the CSV kind and the table.
    bool csv_source() const { return source_kind() == waveform_source::kind::csv_samples; }
    void set_csv_source(bool csv);

    // After an Open: nothing to undo into the previous waveform.
    void start_afresh();

signals:
    // The shown waveform changed: its source or the table it comes from.
    void waveform_changed();
    void current_file_changed(const QString &path);
    void saved_changed(bool saved);

private:
    QStandardItemModel *table_model;
    QUndoStack undo_stack;
    source_ptr current_source;
    QString file;
    QString proposal;
    bool saved_state = true;
    QString last_open_path;
    int last_length = 0;
    double data_range_min = 0.0;
    double data_range_max = 0.0;
};

// A member of the window that shows one value of its document: reading it
// reads the document, assigning it sets the document. It keeps the window's
// long-standing member names while the document stays the one owner.
template <typename T>
class document_view
{
public:
    using getter = T (waveform_document::*)() const;
    using setter = void (waveform_document::*)(T);

    document_view(waveform_document &document, getter get, setter set)
        : document(document), get(get), set(set)
    {
    }
    document_view(const document_view &) = delete;

    T value() const { return (document.*get)(); }
    operator T() const { return value(); }
    document_view &operator=(const T &value)
    {
        (document.*set)(value);
        return *this;
    }
    document_view &operator=(const document_view &other) { return *this = other.value(); }

    friend bool operator==(const document_view &view, const T &value) { return view.value() == value; }
    friend bool operator==(const T &value, const document_view &view) { return view.value() == value; }
    friend bool operator!=(const document_view &view, const T &value) { return !(view == value); }
    friend bool operator!=(const T &value, const document_view &view) { return !(view == value); }

private:
    waveform_document &document;
    getter get;
    setter set;
};
