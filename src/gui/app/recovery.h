// A copy of the window's unsaved work kept on disk, so that a crash, a power
// cut or a killed session loses at most the last moment: the table, the
// output fields and where the waveform comes from. Each window keeps its own
// file in the user's data folder, locked while the window lives; a clean
// end or a save removes it, and the next start offers what a window that
// did not end cleanly left.
#pragma once

#include <QJsonObject>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QTimer>

#include <memory>

class Widget;

namespace tonara {

// Where the recovery files live.
QString recovery_folder();

class recovery_keeper : public QObject
{
    Q_OBJECT

public:
    // Longest time between a change and its copy on disk.
    static constexpr int write_delay_ms = 1000;

    recovery_keeper(Widget &window, const QString &folder);
    ~recovery_keeper() override;

    QString file() const { return path; }
    // Waits until the copies asked for so far are on disk (for tests).
    void flush();

private:
    void changed();
    void write_now();
    void remove_file();

    Widget &window;
    QString path;
    std::unique_ptr<QLockFile> lock;
    QTimer delay;
    QThreadPool writer; // one thread: copies reach the disk in order
    bool fields_edited = false;
};

// The state of a window as a recovery file holds it, and back.
QJsonObject window_snapshot(Widget &window, bool fields_edited);
void restore_snapshot(Widget &window, const QJsonObject &snapshot);

// Offers, in a question box, the newest copy a window that did not end
// cleanly left in folder; restores it into window on Yes. Either way that
// copy is removed. False when there was none.
bool offer_recovery(Widget &window, const QString &folder = recovery_folder());

} // namespace tonara
