/*
 * Holds the waveform's source, the file names and the saved state, and signals their changes. The
 * undo history drives the saved state through its signals, while saving, opening and restoring
 * also set it directly.
 */
#include "gui/app/waveform_document.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardItemModel>

namespace {

// One shared default source, of kind table, stands for the table everywhere, so current_source is
// never null.
const waveform_document::source_ptr &table_source()
{
    static const waveform_document::source_ptr table = std::make_shared<const waveform_source>();
    return table;
}

} // namespace

waveform_document::waveform_document(QObject *parent)
    : QObject(parent), table_model(new QStandardItemModel(this)), current_source(table_source())
{
    // Undoing back to the last saved state counts as saved.
    connect(&undo_stack, &QUndoStack::indexChanged, this,
            [this] { set_saved(undo_stack.isClean()); });
    connect(&undo_stack, &QUndoStack::cleanChanged, this, [this](bool clean) { set_saved(clean); });
}

void waveform_document::set_source(source_ptr source)
{
    current_source = source ? std::move(source) : table_source();
    emit waveform_changed();
}

void waveform_document::use_table() { set_source(table_source()); }

void waveform_document::table_edited() { emit waveform_changed(); }

// Emits no waveform_changed, unlike set_source. When the kind already fits, the source is kept
// with its samples.
void waveform_document::set_csv_source(bool csv)
{
    if (csv == csv_source())
        return;
    if (!csv) {
        current_source = table_source();
        return;
    }
    // No samples to show: the plots keep what they show until the file is read.
    auto source = std::make_shared<waveform_source>();
    source->what = waveform_source::kind::csv_samples;
    current_source = std::move(source);
}

void waveform_document::file_saved(const QString &path)
{
    file = QFileInfo(path).canonicalFilePath();
    proposal = file;
    undo_stack.setClean();
    // Set explicitly, since a history that was already clean sends no signal.
    set_saved(true);
    emit current_file_changed(file);
}

void waveform_document::file_opened(const QString &path)
{
    const QFileInfo info(path);
    // The canonical path is empty when the file does not exist.
    file = info.canonicalFilePath();
    if (file.isEmpty())
        file = info.absoluteFilePath();
    // A CSV file is saved as the .wvt file beside it, never over itself.
    const QFileInfo shown(file);
    // For example, run.1.csv proposes run.1.wvt: only the last suffix is replaced.
    proposal = source_kind() == waveform_source::kind::csv_samples
            || shown.suffix().compare(QLatin1String("wvt"), Qt::CaseInsensitive) != 0
        ? shown.dir().filePath(shown.completeBaseName() + QLatin1String(".wvt"))
        : file;
    emit current_file_changed(file);
}

void waveform_document::set_saved(bool saved)
{
    if (saved == saved_state)
        return;
    saved_state = saved;
    emit saved_changed(saved);
}

void waveform_document::start_afresh()
{
    // Clearing an empty history may signal nothing, hence the explicit call after it.
    undo_stack.clear();
    set_saved(true);
}
