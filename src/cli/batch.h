// Many input files in one run of info, convert or render: each file is run
// through the command exactly as it would be alone, on worker threads, and
// what each printed is written in the order the files were given.
#pragma once

#include <QCommandLineOption>
#include <QList>
#include <QStringList>

namespace tonara::cli {

struct batch_command
{
    const char *name;
    int (*run)(const QStringList &arguments);
    QList<QCommandLineOption> (*options)(); // the command's own, without -h
    // The suffix of the output a file gives in --out-dir (".wvt"); null for
    // a command that only prints.
    const char *output_suffix;
    // With --json each file prints one JSON document, written as one line.
    bool json_lines;
};

// The lines of help on -j, and those on what several files give.
extern const char batch_options_help[];
extern const char batch_help[];

// Runs the command: unchanged on a line of one file, without -j and
// --out-dir; else each file alone with -o DIR/NAME (NAME: the file's name,
// its last suffix replaced by the output suffix) on -j worker threads.
// A file that fails is named on stderr and the others go on; the status is
// 1 when any failed, 2 when the line itself is wrong (nothing is run).
int run_command(const batch_command &command, const QStringList &arguments);

} // namespace tonara::cli
