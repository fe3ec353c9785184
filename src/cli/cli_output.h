// What a tonara-cli command prints and how it ends: exit statuses, one-line
// messages on stderr, text on stdout, and capturing both for a batch.
#pragma once

#include <QString>
#include <QStringList>

namespace tonara::cli {

constexpr int exit_done = 0;
constexpr int exit_failed = 1;    // a file could not be read, was rejected or could not be written
constexpr int exit_bad_usage = 2; // the arguments were wrong

// The toolkit's own notes (a missing runtime directory, font fallbacks) would
// mix with the one line a failing command prints; only its errors pass.
void keep_toolkit_notes_quiet();

// The command line after the program's name, every name as the system holds
// it: on Windows the UTF-16 command line (the C runtime's argv has turned
// what the locale's code page lacks into "?"), elsewhere the argument bytes,
// also those that are not text in the locale's encoding.
QStringList program_arguments(int argc, char *argv[]);

// "tonara-cli: message" as one line on stderr; returns status.
int fail(int status, const QString &message);
void print(const QString &text);

// "tonara-cli: message" on stderr for something the user should know while
// the command goes on.
void warn(const QString &message);

// What print() and fail() were given on a thread while it was captured: the
// printed text, and each message without the program's name.
struct captured_output
{
    QString out;
    QStringList messages;
};

// While one exists, print() and fail() on its thread collect into the given
// output instead of writing; a batch writes each file's output in turn.
class capture_scope
{
public:
    explicit capture_scope(captured_output &into);
    ~capture_scope();
    capture_scope(const capture_scope &) = delete;
    capture_scope &operator=(const capture_scope &) = delete;

private:
    captured_output *previous_;
};

} // namespace tonara::cli
