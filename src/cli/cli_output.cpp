/*
 * Sends a command's text to stdout and its messages to stderr, or into a captured_output while a
 * capture_scope lives on the calling thread. The thread-local capture pointer decides which, and
 * fail() and print() look it up on every call. warn() and the Qt message handler go through
 * fail(), so they are captured as well.
 */
#include "cli/cli_output.h"

#include "core/files/file_access.h"

#include <cstdio>

#ifdef Q_OS_WIN
#include <windows.h>

#include <shellapi.h>
#endif

namespace tonara::cli {

namespace {

void toolkit_messages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        fail(exit_failed, message);
}

} // namespace

void keep_toolkit_notes_quiet()
{
    qInstallMessageHandler(toolkit_messages);
}

QStringList program_arguments(int argc, char *argv[])
{
    QStringList arguments;
#ifdef Q_OS_WIN
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    int count = 0;
    wchar_t **wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    // CommandLineToArgvW returns null on failure, which leaves the list empty. Index 0 is the
    // program's name.
    for (int i = 1; wide && i < count; ++i)
        arguments << QString::fromWCharArray(wide[i]);
    ::LocalFree(wide);
#else
    for (int i = 1; i < argc; ++i)
        arguments << file_name_from_bytes(QByteArray(argv[i]));
#endif
    return arguments;
}

namespace {

thread_local captured_output *capture = nullptr;

} // namespace

capture_scope::capture_scope(captured_output &into)
    : previous_(capture)
{
    capture = &into;
}

capture_scope::~capture_scope()
{
    // Going back to the earlier target instead of null lets scopes nest, provided they end in
    // reverse order on the same thread.
    capture = previous_;
}

int fail(int status, const QString &message)
{
    // One line, whatever the message carries (reasons from the system may
    // hold line ends).
    QString line = message;
    line.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (capture) {
        capture->messages << line.trimmed();
        return status;
    }
    const QByteArray bytes =
        utf8_with_name_bytes(QStringLiteral("tonara-cli: ") + line.trimmed() + QLatin1Char('\n'));
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stderr);
    std::fflush(stderr);
    return status;
}

void print(const QString &text)
{
    if (capture) {
        capture->out += text;
        return;
    }
    const QByteArray bytes = utf8_with_name_bytes(text);
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

void warn(const QString &message)
{
    fail(exit_done, message);
}

} // namespace tonara::cli
