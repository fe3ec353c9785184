// A command's line: its parser, and the options several commands take (output
// settings and date, the device's rules, -o, how a CSV file is read).
#pragma once

#include "core/files/waveform_file.h"
#include "core/files/wvt_format.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>

namespace tonara::cli {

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

// Options of commands that write a file with output settings.
QCommandLineOption output_option();
QList<QCommandLineOption> settings_options(); // --frequency, --amplitude, --offset, --date

// The lines of help on --frequency, --amplitude and --offset, whose defaults
// are the settings of a freshly started window, and the line on --date.
QString settings_options_help();
extern const char date_option_help[];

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

// --column N and --layout auto|written|plain: how a CSV file is read. They
// are refused for anything but a CSV file (path empty: no file at all).
QList<QCommandLineOption> csv_read_options();
bool read_csv_options(const command_line &line, const QString &path, csv_options &options,
                      int &status);

// The lines of help that describe --column and --layout.
extern const char csv_options_help[];

} // namespace tonara::cli
