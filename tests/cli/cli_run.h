// Runs the real tonara-cli executable and collects what it did, and builds
// the window that the command-line results are compared with.
#pragma once

#include "gui/app/widget.h"
#include "gui/app/widget_ui.h"

#include "scratch_dir.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QStringList>

#include <memory>

namespace cli_test {

struct run_result
{
    bool finished = false;
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// How long a run may take before it counts as hung.
constexpr int process_timeout_ms = 60 * 1000;

// What a started process gave once it ended.
inline run_result wait_for(QProcess &process, int timeout_ms = process_timeout_ms)
{
    run_result result;
    result.finished = process.waitForFinished(timeout_ms) && process.exitStatus() == QProcess::NormalExit;
    result.status = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

inline run_result run_cli(const QStringList &arguments,
                          const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(),
                          const QString &working_dir = QString(),
                          int timeout_ms = process_timeout_ms)
{
    // Under the leak checker a clean run still lists the suppressions it
    // used on stderr; that list is not the program's output. Leaks are still
    // reported, and fail the run through its exit status.
    QProcessEnvironment checked = environment;
    const QString leak_options = checked.value(QStringLiteral("LSAN_OPTIONS"));
    checked.insert(QStringLiteral("LSAN_OPTIONS"),
                   leak_options.isEmpty() ? QStringLiteral("print_suppressions=0")
                                          : leak_options + QStringLiteral(":print_suppressions=0"));

    QProcess process;
    process.setProcessEnvironment(checked);
    if (!working_dir.isEmpty())
        process.setWorkingDirectory(working_dir);
    process.start(QStringLiteral(TONARA_CLI), arguments);
    return wait_for(process, timeout_ms);
}

inline QByteArray file_bytes(const QString &path)
{
    QFile in(path);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

inline bool write_bytes(const QString &path, const QByteArray &bytes)
{
    QFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
}

// The [date] line of a saved file set to a given date, so that files saved
// at different moments can be compared byte for byte. Empty when the file
// has no date line of the saved form.
inline QByteArray with_date(QByteArray bytes, const QByteArray &date)
{
    static const QRegularExpression line(
        QStringLiteral("\\[date\\] = \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d;\r\r\n"));
    const QString text = QString::fromLatin1(bytes);
    const QRegularExpressionMatch found = line.match(text);
    if (!found.hasMatch())
        return QByteArray();
    return bytes.replace(found.capturedStart(), found.capturedLength(),
                         "[date] = " + date + ";\r\r\n");
}

// Pixels in which two images differ (every pixel when the sizes differ).
inline int differing_pixels(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return qMax(a.width() * a.height(), b.width() * b.height());
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    int differing = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int column = 0; column < x.width(); ++column)
            differing += x.pixel(column, row) != y.pixel(column, row);
    return differing;
}

// A main window in a scratch working directory (it keeps its language
// setting there), to be given inputs as its commands would give them.
class window
{
public:
    window() { widget_ = std::make_unique<Widget>(); }
    window(const window &) = delete;
    window &operator=(const window &) = delete;

    Widget &operator*() { return *widget_; }
    Widget *operator->() { return widget_.get(); }
    QString file(const QString &name) const { return dir_.file(name); }

    // Rows as the add command appends them, then the synthesis it runs.
    void add_harmonics(const QStringList &rows)
    {
        for (const QString &row_text : rows) {
            const QStringList cells = row_text.split(QLatin1Char(':'));
            QList<QStandardItem *> row;
            for (const QString &cell : cells)
                row << new QStandardItem(cell);
            widget_->harmonic_model->appendRow(row);
        }
        if (!rows.isEmpty())
            widget_->synthesize_wave();
    }

    // Types into a field and finishes editing, as the user does.
    static void type(QLineEdit *field, const QString &text)
    {
        field->setText(text);
        emit field->editingFinished();
    }

private:
    test_support::scratch_dir dir_; // made before the window and left after it
    std::unique_ptr<Widget> widget_;
};

} // namespace cli_test
