// What the tonara-cli commands share: exit statuses, printing, the options
// that several commands take and writing an output file whole or not at all.
#pragma once

#include "core/files/waveform_file.h"
#include "core/files/wvt_format.h"
#include "core/signal/synthesis.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <string_view>
#include <vector>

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

// A command's parser: its options plus -h/--help. The arguments start with
// the command word, which the parser skips as it would a program name.
class command_line
{
public:
    command_line(const QString &command, const QList<QCommandLineOption> &options);

    // False after reporting the problem; help() tells whether help was asked
    // for, in which case the rest of the line is not looked at.
    bool parse(const QStringList &arguments, int &status);

    // Parses, and prints help_text when help was asked for. False when the
    // command is finished: status then holds its exit status.
    bool parse_or_help(const QStringList &arguments, const QString &help_text, int &status);
    bool help() const { return parser_.isSet(QStringLiteral("help")); }

    bool is_set(const QString &name) const { return parser_.isSet(name); }
    QString value(const QString &name) const { return parser_.value(name); }
    QStringList values(const QString &name) const { return parser_.values(name); }
    QStringList positional() const { return parser_.positionalArguments(); }

    // The one value of an option that may be given once; reports a repeat.
    bool single(const QString &name, QString &value, int &status) const;
    const QString &command() const { return command_; }

private:
    QString command_;
    QCommandLineParser parser_;
};

// Options of commands that take harmonics and output settings.
QCommandLineOption harmonic_option();
QCommandLineOption output_option();
QList<QCommandLineOption> settings_options(); // --frequency, --amplitude, --offset, --date

// The lines of help on --frequency, --amplitude and --offset, whose defaults
// are the settings of a freshly started window, and the line on --date.
QString settings_options_help();
extern const char date_option_help[];

// The --harmonic values, checked as the add dialog checks a row: the order
// one of those offered (2..99) and not yet taken, then the phase and the
// proportion with the dialog's own messages. Rows come in the order given,
// after those already in rows, whose orders count as taken.
bool read_harmonics(const command_line &line, std::vector<harmonic_value> &rows, int &status);

// --table FILE: harmonics one ORDER:PROPORTION:PHASE a line ("-" for stdin).
QCommandLineOption table_option();

// The rows of the --table file (blank lines and lines starting with # left
// out), checked as --harmonic values are and appended to rows. A file that
// cannot be read gives exit status 1, a wrong line 2.
bool read_harmonic_table(const command_line &line, std::vector<harmonic_value> &rows, int &status);

// The output settings and date of a saved file; options not given keep the
// values of a freshly started window and the date is the current local time.
// A setting the device's range changed is named in limited, when given.
bool read_settings(const command_line &line, wave_settings &settings, int &status,
                   QStringList *limited = nullptr);

// --strict: what the device would not take is an error, not a warning.
QCommandLineOption strict_option();

// The device loads a file only by a name of at most 8 characters before
// the .wvt suffix, and plays only what its ranges allow. With --strict the
// first problem (the name, then every limited setting) is an error with exit
// status 2, before anything is written; otherwise the problems are left in
// warnings, for warn() once the file is written.
bool check_device_rules(const command_line &line, const QString &output, const QStringList &limited,
                        QStringList &warnings, int &status);
void warn(const command_line &line, const QStringList &warnings);

// The lines of help on -o and --strict: the file written and those rules.
extern const char device_rules_help[];

// The -o path, which is required.
bool read_output(const command_line &line, QString &path, int &status);

// Exactly the positional arguments a command takes.
bool expect_positional(const command_line &line, int wanted, const QString &what, int &status);

// Writes the whole text or leaves the target as it was.
bool write_output(const QString &path, std::string_view bytes, int &status);

// --column N and --layout auto|written|plain: how a CSV file is read. They
// are refused for anything but a CSV file (path empty: no file at all).
QList<QCommandLineOption> csv_read_options();
bool read_csv_options(const command_line &line, const QString &path, csv_options &options,
                      int &status);

// The lines of help that describe --column and --layout.
extern const char csv_options_help[];

// "tonara-cli: message" on stderr for something the user should know while
// the command goes on.
void warn(const QString &message);

// Reads a file with the window's readers; reports unreadable, unknown and
// rejected files, and warns about lines of a CSV file that are not read.
bool open_file(const QString &path, opened_waveform &file, int &status,
               const csv_options &csv = {});

} // namespace tonara::cli
