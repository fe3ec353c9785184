/*
 * Keeps a JSON copy of a window's unsaved state on disk and puts it back at a later start. A
 * recovery_keeper listens to the document, the table and the output fields; a change starts a
 * one-shot timer, whose end builds the snapshot and hands its bytes to a writer thread, or has the
 * copy removed when nothing is unsaved. offer_recovery goes the other way: it looks for copies
 * whose lock is free, asks, and passes the newest to restore_snapshot. window_snapshot and
 * restore_snapshot share their keys, so a key changed in one must change in the other.
 */
#include "gui/app/recovery.h"

#include "core/common/text_pair.h"
#include "core/files/atomic_save.h"
#include "core/files/file_access.h"
#include "gui/app/widget.h"
#include "gui/app/widget_ui.h"
#include "gui/harmonics/harmonic_cells.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QMessageBox>
#include <QStandardItemModel>
#include <QStandardPaths>

#include <cstring>

namespace tonara {
namespace {

// offer_recovery deletes a copy with any other number, so raising it discards the copies already
// on disk.
constexpr int snapshot_format = 1;
constexpr qint64 largest_snapshot = 4 * 1024 * 1024; // a full waveform takes about 350 KB

// Both names the copies and finds them again. A lock ends in ".recovery.lock", so the search for
// "*.recovery" passes it by.
const char suffix[] = ".recovery";

// Doubles as their bits, so that a restored waveform is the same to the bit.
QString doubles_text(const std::vector<double> &values)
{
    // Two doubles make 16 bytes and 24 characters of Base64. The bytes keep the machine's own
    // order.
    QByteArray bytes(int(values.size() * sizeof(double)), Qt::Uninitialized);
    // The data pointer of an empty vector may be null, which memcpy must not get even for zero
    // bytes.
    if (!values.empty())
        std::memcpy(bytes.data(), values.data(), std::size_t(bytes.size()));
    return QString::fromLatin1(bytes.toBase64());
}

std::vector<double> doubles_of(const QString &text)
{
    const QByteArray bytes = QByteArray::fromBase64(text.toLatin1());
    // The division drops a tail shorter than a double: 20 bytes give 2 values. An absent key
    // arrives as empty text and gives an empty vector.
    std::vector<double> values(std::size_t(bytes.size()) / sizeof(double));
    if (!values.empty())
        std::memcpy(values.data(), bytes.constData(), values.size() * sizeof(double));
    return values;
}

// These names go into the file and restore_snapshot compares against them, so they must stay as
// they are. With no default branch, the compiler can warn when a new kind is not handled.
const char *kind_name(waveform_source::kind kind)
{
    switch (kind) {
    case waveform_source::kind::wvt_values:
        return "wvt";
    case waveform_source::kind::csv_samples:
        return "csv";
    case waveform_source::kind::one_period:
        return "period";
    case waveform_source::kind::table:
        break;
    }
    return "table";
}

// The keeper and offer_recovery both build the name here; the lock protects a copy only while they
// agree on it.
QString lock_name(const QString &file) { return file + QStringLiteral(".lock"); }

} // namespace

// The window's document, which only it and this copy of it may reach.
struct recovery_access
{
    static waveform_document &document(Widget &window) { return window.document; }
};

QString recovery_folder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/recovery");
}

// Reads widgets and the table model, so it must run on the window's thread; write_now calls it
// before the writer thread takes over.
QJsonObject window_snapshot(Widget &window, bool fields_edited)
{
    waveform_document &document = recovery_access::document(window);
    QJsonArray table;
    const QStandardItemModel *model = document.table();
    for (int row = 0; row < model->rowCount(); ++row)
        table.append(QJsonArray::fromStringList(row_texts(*model, row)));
    // Needs no null check: set_source puts the table's source in place of a null one.
    const waveform_source &source = *document.source();
    QJsonObject snapshot{
        {"format", snapshot_format},
        {"saved", document.is_saved()},
        {"fields_edited", fields_edited},
        {"table", table},
        {"frequency", window.frequency},
        {"amplitude", window.amplitude},
        {"offset", window.dc_offset},
        {"frequency_text", window.ui->line_freq->text()},
        {"amplitude_text", window.ui->line_amp->text()},
        {"offset_text", window.ui->line_offset->text()},
        {"source", QString::fromLatin1(kind_name(source.what))},
        {"drawn", doubles_text(source.drawn)},
        {"range_text", QString::fromStdString(source.range_text)},
        {"count", source.count},
        {"data_text", QString::fromStdString(source.data_text)},
        {"period", source.period ? doubles_text(source.period->samples) : QString()},
        {"period_facts", source.period ? doubles_text({source.period->periods, source.period->range_min,
                                                       source.period->range_max})
                                       : QString()},
        {"file", document.current_file()},
        {"proposed_name", document.proposed_name()},
        {"open_path", document.open_path()},
        {"file_length", document.file_length()},
        {"range", doubles_text({document.range_min(), document.range_max()})},
    };
    return snapshot;
}

// The table goes in first and the file, source and fields after it, so that nothing the
// replacement does to them is left standing.
void restore_snapshot(Widget &window, const QJsonObject &snapshot)
{
    waveform_document &document = recovery_access::document(window);
    QList<QStringList> rows;
    for (const QJsonValue &row : snapshot.value("table").toArray()) {
        QStringList cells;
        for (const QJsonValue &cell : row.toArray())
            cells << cell.toString();
        // A row with too few or too many cells is dropped whole; the rows around it are kept.
        if (cells.size() == tonara::harmonic_columns)
            rows << cells;
    }
    window.replace_table(rows, pick({"Restore unsaved work", "恢复未保存的内容"}));

    const QString file = snapshot.value("file").toString();
    if (!file.isEmpty())
        document.file_opened(file);
    // Must follow file_opened, which derives a proposal of its own while the source is not yet
    // restored; the stored name replaces it.
    document.propose_name(snapshot.value("proposed_name").toString());
    document.set_open_path(snapshot.value("open_path").toString());
    document.set_file_length(snapshot.value("file_length").toInt());
    const std::vector<double> range = doubles_of(snapshot.value("range").toString());
    if (range.size() == 2) {
        document.set_range_min(range[0]);
        document.set_range_max(range[1]);
    }
    const QString kind = snapshot.value("source").toString();
    if (kind != QLatin1String("table")) {
        // Filled completely before set_source, which makes it const and tells the views at once.
        auto source = std::make_shared<waveform_source>();
        source->what = kind == QLatin1String("csv") ? waveform_source::kind::csv_samples
            : kind == QLatin1String("period")       ? waveform_source::kind::one_period
                                                    : waveform_source::kind::wvt_values;
        source->drawn = doubles_of(snapshot.value("drawn").toString());
        source->range_text = snapshot.value("range_text").toString().toStdString();
        source->count = snapshot.value("count").toInt();
        source->data_text = snapshot.value("data_text").toString().toStdString();
        // The record's period (or the period shown) comes back with its facts.
        const std::vector<double> facts = doubles_of(snapshot.value("period_facts").toString());
        // Three doubles mean that a period was stored; without one the snapshot holds empty text,
        // which decodes to none. The order is that of period_facts in window_snapshot.
        if (facts.size() == 3) {
            auto period = std::make_shared<tonara::extracted_period>();
            period->samples = doubles_of(snapshot.value("period").toString());
            period->periods = facts[0];
            period->range_min = facts[1];
            period->range_max = facts[2];
            source->period = std::move(period);
        }
        // A period without its values could not be written: the table stays.
        if (source->what != waveform_source::kind::one_period || source->period)
            document.set_source(std::move(source));
    }

    window.frequency = snapshot.value("frequency").toDouble(window.frequency);
    window.amplitude = snapshot.value("amplitude").toDouble(window.amplitude);
    window.dc_offset = snapshot.value("offset").toDouble(window.dc_offset);
    window.ui->line_freq->setText(snapshot.value("frequency_text").toString());
    window.ui->line_amp->setText(snapshot.value("amplitude_text").toString());
    window.ui->line_offset->setText(snapshot.value("offset_text").toString());
    // What was restored is not in any file yet.
    document.set_saved(false);
}

// The window owns the keeper as its QObject child. Nothing is written here; the first copy follows
// the first change.
recovery_keeper::recovery_keeper(Widget &window, const QString &folder)
    : QObject(&window), window(window)
{
    // With two threads a removal could overtake an older write, and a copy of work already saved
    // would stay behind.
    writer.setMaxThreadCount(1);
    QDir().mkpath(folder);
    // Several windows, of one process or of several, each have a file of
    // their own, locked while the window lives.
    static int windows = 0;
    // The process id and the counter tell living windows apart, as in window-4120-2-... for the
    // second window of process 4120. The time keeps a reused process id from meeting an old copy.
    path = QStringLiteral("%1/window-%2-%3-%4%5")
               .arg(folder)
               .arg(QCoreApplication::applicationPid())
               .arg(++windows)
               .arg(QDateTime::currentMSecsSinceEpoch())
               .arg(QLatin1String(suffix));
    lock = std::make_unique<QLockFile>(lock_name(path));
    // Zero keeps a lock from going stale by age; otherwise a window open for long could pass for a
    // dead one. The lock of a process that has ended can still be taken.
    lock->setStaleLockTime(0);
    lock->tryLock(0);

    delay.setSingleShot(true);
    delay.setInterval(write_delay_ms);
    connect(&delay, &QTimer::timeout, this, &recovery_keeper::write_now);

    // Every change only starts the timer (if it does not run yet): the copy
    // is made later, and written on a thread of its own.
    waveform_document &document = recovery_access::document(window);
    QStandardItemModel *model = document.table();
    connect(&document, &waveform_document::waveform_changed, this, &recovery_keeper::changed);
    connect(&document, &waveform_document::saved_changed, this, &recovery_keeper::changed);
    // Emitted by file_saved and file_opened even when the path stays the same, so saving again
    // over one file also clears the flag.
    connect(&document, &waveform_document::current_file_changed, this, [this] {
        fields_edited = false;
        changed();
    });
    // One edit may arrive through several of these signals; all after the first find the timer
    // running and cost nothing.
    connect(model, &QStandardItemModel::dataChanged, this, &recovery_keeper::changed);
    connect(model, &QStandardItemModel::rowsInserted, this, &recovery_keeper::changed);
    connect(model, &QStandardItemModel::rowsRemoved, this, &recovery_keeper::changed);
    connect(model, &QStandardItemModel::modelReset, this, &recovery_keeper::changed);
    // textEdited reports typing but not setText, so texts the program puts into the fields do not
    // count as unsaved work.
    for (QLineEdit *field : {window.ui->line_freq, window.ui->line_amp, window.ui->line_offset}) {
        connect(field, &QLineEdit::textEdited, this, [this] {
            fields_edited = true;
            changed();
        });
    }
}

recovery_keeper::~recovery_keeper()
{
    // A clean end: nothing to recover.
    delay.stop();
    // A write still queued would otherwise bring the file back after its removal.
    writer.waitForDone();
    QFile::remove(path);
    // Released last, so that no other start finds the copy unlocked while it is being removed.
    lock->unlock();
}

void recovery_keeper::flush()
{
    if (delay.isActive()) {
        delay.stop();
        write_now();
    }
    // Needed even when the timer was idle, since an earlier job may still be running.
    writer.waitForDone();
}

// A running timer is not restarted: with edits every 200 ms a restart would put the copy off
// without end, while now it is made 1000 ms after the first of them.
void recovery_keeper::changed()
{
    if (!delay.isActive())
        delay.start();
}

void recovery_keeper::write_now()
{
    const bool unsaved = !recovery_access::document(window).is_saved() || fields_edited;
    const QString target = path;
    if (!unsaved) {
        writer.start([target] { QFile::remove(target); });
        return;
    }
    // Shared with the job, because the string_view below only points into these bytes and they
    // must outlive this call.
    auto text = std::make_shared<QByteArray>(
        QJsonDocument(window_snapshot(window, fields_edited)).toJson(QJsonDocument::Compact));
    writer.start([target, text] {
        save_atomically(target, std::string_view(text->constData(), std::size_t(text->size())));
    });
}

bool offer_recovery(Widget &window, const QString &folder)
{
    // Copies whose window is gone: their lock can be taken.
    QFileInfoList left = QDir(folder).entryInfoList({QStringLiteral("*") + QLatin1String(suffix)}, QDir::Files,
                                                    QDir::Time);
    QString chosen;
    QJsonObject snapshot;
    // QDir::Time puts the newest first, so the first good copy wins. Older good ones stay on disk
    // for later starts.
    for (const QFileInfo &info : left) {
        // Only a probe: the lock is tried without waiting and given back at once.
        QLockFile owner(lock_name(info.filePath()));
        owner.setStaleLockTime(0);
        if (!owner.tryLock(0))
            continue; // a window that runs
        owner.unlock();
        QByteArray bytes;
        const bool read = read_small_file(info.filePath(), largest_snapshot, bytes).ok();
        // Bytes that are not JSON give an empty object, whose format reads as 0 and is refused
        // below.
        const QJsonObject found = QJsonDocument::fromJson(bytes).object();
        if (!read || found.value("format").toInt() != snapshot_format) {
            QFile::remove(info.filePath());
            continue;
        }
        if (chosen.isEmpty()) {
            chosen = info.filePath();
            snapshot = found;
        }
    }
    if (chosen.isEmpty())
        return false;

    QMessageBox ask(&window);
    ask.setWindowTitle(pick({"Tonara", "Tonara"}));
    ask.setIcon(QMessageBox::Question);
    ask.setText(pick({"Tonara did not end normally last time. Restore the unsaved waveform?",
                      "Tonara 上次未正常退出。是否恢复未保存的波形？"}));
    ask.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    if (ask.exec() == QMessageBox::Yes)
        restore_snapshot(window, snapshot);
    QFile::remove(chosen);
    QFile::remove(lock_name(chosen));
    // Tells that a copy was found, also when the answer was No.
    return true;
}

} // namespace tonara
