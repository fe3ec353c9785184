#include "cli/batch.h"

#include "cli/cli_output.h"
#include "core/files/file_access.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QThread>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace tonara::cli {

const char batch_options_help[] =
    "  -j, --jobs N       with several files: how many are worked on at once\n"
    "                     (default: the processor's cores)\n";

const char batch_help[] =
    "\n"
    "Several files are worked on at once, each as it would be alone; what each\n"
    "prints comes in the order the files were named. A file that fails is named\n"
    "on stderr and the others go on; the exit status is then 1. A line that cannot\n"
    "work as a whole (a bad -j; for files written, -o with several files, two files\n"
    "that give the same output name, a --out-dir that is not a directory) gives\n"
    "exit status 2 before any file is read.\n";

namespace {

const QString jobs_name = QStringLiteral("jobs");
const QString out_dir_name = QStringLiteral("out-dir");

// The line for one file: the command's options as given (in their long
// form, so any value reads as a value), the output, then the file after
// "--" so that a name starting with "-" stays a name.
QStringList file_arguments(const batch_command &command, const QCommandLineParser &parser,
                           const QString &input, const QString &output)
{
    QStringList arguments{QLatin1String(command.name)};
    for (const QCommandLineOption &option : command.options()) {
        const QString name = option.names().constLast();
        if (!output.isEmpty() && option.names().contains(QStringLiteral("output")))
            continue;
        if (!parser.isSet(name))
            continue;
        if (option.valueName().isEmpty()) {
            arguments << QStringLiteral("--") + name;
            continue;
        }
        for (const QString &value : parser.values(name))
            arguments << QStringLiteral("--%1=%2").arg(name, value);
    }
    if (!output.isEmpty())
        arguments << QStringLiteral("--output=") + output;
    arguments << QStringLiteral("--");
    if (!input.isNull())
        arguments << input;
    return arguments;
}

struct file_run
{
    QStringList arguments;
    QString input;
    int status = 0;
    captured_output output;
    bool done = false;
};

// What one file printed, as it goes to stdout and stderr. Every message
// names the file, so that a batch's errors say which file they are about.
void write_file_output(const batch_command &command, const QCommandLineParser &parser,
                       const file_run &run, bool &printed)
{
    QStringList messages = run.output.messages;
    if (run.status != 0 && messages.isEmpty())
        messages << QStringLiteral("%1: %2 failed").arg(QLatin1String(command.name), run.input);
    for (const QString &message : messages)
        fail(0, message.contains(run.input) ? message : run.input + QStringLiteral(": ") + message);

    QByteArray out = utf8_with_name_bytes(run.output.out);
    if (command.json_lines && parser.isSet(QStringLiteral("json")) && !out.isEmpty()) {
        // Numbers are written shortest-exact, so the line holds the values
        // of the document alone, to the bit.
        const QJsonDocument document = QJsonDocument::fromJson(out);
        if (!document.isNull())
            out = document.toJson(QJsonDocument::Compact) + '\n';
    } else if (printed && !out.isEmpty()) {
        out.prepend('\n'); // an empty line between the blocks of two files
    }
    printed = printed || !out.isEmpty();
    std::fwrite(out.constData(), 1, std::size_t(out.size()), stdout);
    std::fflush(stdout);
}

// Each file's buffers (its samples, the text read and written) are freed
// before the next file asks for the same sizes again. By default the C
// library hands such blocks back to the system at once, so every file paid
// for its pages afresh: most of a file's processor time in a batch. Kept,
// freed memory serves the next file; the process then holds about one file's
// peak per worker.
void keep_freed_memory()
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
#endif
}

int run_files(const batch_command &command, const QCommandLineParser &parser,
              std::vector<file_run> &runs, int jobs)
{
    if (runs.size() > 1)
        keep_freed_memory();
    std::mutex lock;
    std::condition_variable finished;
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i = next++; i < runs.size(); i = next++) {
            file_run &run = runs[i];
            int status;
            {
                const capture_scope capture(run.output);
                status = command.run(run.arguments);
            }
            const std::lock_guard<std::mutex> hold(lock);
            run.status = status;
            run.done = true;
            finished.notify_all();
        }
    };
    std::vector<std::thread> workers;
    for (int i = 0; i < jobs; ++i)
        workers.emplace_back(work);

    // Each file's output as soon as it and every file before it are done.
    bool any_failed = false;
    bool printed = false;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        {
            std::unique_lock<std::mutex> hold(lock);
            finished.wait(hold, [&] { return runs[i].done; });
        }
        write_file_output(command, parser, runs[i], printed);
        any_failed = any_failed || runs[i].status != 0;
        runs[i].output = captured_output();
    }
    for (std::thread &worker : workers)
        worker.join();
    return any_failed ? exit_failed : exit_done;
}

bool read_jobs(const batch_command &command, const QCommandLineParser &parser, int &jobs,
               int &status)
{
    jobs = QThread::idealThreadCount();
    if (!parser.isSet(jobs_name))
        return true;
    const QStringList given = parser.values(jobs_name);
    if (given.size() > 1) {
        status = fail(exit_bad_usage,
                      QStringLiteral("%1: -j given more than once").arg(QLatin1String(command.name)));
        return false;
    }
    bool ok = false;
    jobs = given.first().toInt(&ok, 10);
    if (ok && jobs >= 1)
        return true;
    status = fail(exit_bad_usage, QStringLiteral("%1: bad -j \"%2\": expected a whole number from 1")
                                      .arg(QLatin1String(command.name), given.first()));
    return false;
}

} // namespace

int run_command(const batch_command &command, const QStringList &arguments)
{
    QList<QCommandLineOption> options = command.options();
    options << QCommandLineOption({QStringLiteral("j"), jobs_name}, QString(), QStringLiteral("N"));
    if (command.output_suffix)
        options << QCommandLineOption(out_dir_name, QString(), QStringLiteral("DIR"));
    options << QCommandLineOption(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    parser.addOptions(options);
    const bool parsed = parser.parse(arguments);
    const QStringList inputs = parser.positionalArguments();
    // Only a command that writes files has --out-dir; asking the parser of
    // another about it would log a warning, at the cost of setting up logging.
    const bool to_dir = command.output_suffix && parser.isSet(out_dir_name);
    const bool batch = parser.isSet(jobs_name) || to_dir || inputs.size() > 1;
    // Help, and any line the command reads alone, is the command's own.
    if (parser.isSet(QStringLiteral("help")) || (!batch && parsed))
        return command.run(arguments);
    const QString name = QLatin1String(command.name);
    if (!parsed)
        return fail(exit_bad_usage, name + QStringLiteral(": ") + parser.errorText());

    int status = exit_done;
    int jobs = 1;
    if (!read_jobs(command, parser, jobs, status))
        return status;
    const bool to_file = command.output_suffix && parser.isSet(QStringLiteral("output"));
    if (to_dir && to_file)
        return fail(exit_bad_usage, name + QStringLiteral(": give -o or --out-dir, not both"));
    if (inputs.size() > 1 && to_file)
        return fail(exit_bad_usage,
                    name + QStringLiteral(": -o names the output of one file; give --out-dir DIR "
                                          "for several"));
    // A command that prints for many files (fit) writes -o for one only.
    const QStringList given = parser.optionNames();
    if (inputs.size() > 1 && !command.output_suffix
        && (given.contains(QStringLiteral("o")) || given.contains(QStringLiteral("output"))))
        return fail(exit_bad_usage, name + QStringLiteral(": -o names the output of one file"));
    if (inputs.size() > 1 && command.output_suffix && !to_dir)
        return fail(exit_bad_usage, name + QStringLiteral(": several files need --out-dir DIR"));
    if (inputs.size() <= 1 && !to_dir)
        return command.run(file_arguments(command, parser, inputs.value(0), QString()));

    QString dir;
    if (to_dir) {
        const QStringList given = parser.values(out_dir_name);
        dir = given.first();
        if (given.size() > 1)
            return fail(exit_bad_usage, name + QStringLiteral(": --out-dir given more than once"));
        if (!QFileInfo(dir).isDir())
            return fail(exit_bad_usage,
                        QStringLiteral("%1: --out-dir %2 is not a directory").arg(name, dir));
        if (inputs.isEmpty())
            return fail(exit_bad_usage, name + QStringLiteral(": --out-dir needs files to work on"));
    }

    std::vector<file_run> runs(std::size_t(inputs.size()));
    QHash<QString, QString> taken; // output path -> the file that gives it
    for (int i = 0; i < inputs.size(); ++i) {
        file_run &run = runs[std::size_t(i)];
        run.input = inputs[i];
        QString output;
        if (to_dir) {
            output = QDir(dir).filePath(QFileInfo(run.input).completeBaseName()
                                        + QLatin1String(command.output_suffix));
            const QString key = QDir::cleanPath(QFileInfo(output).absoluteFilePath());
            if (taken.contains(key))
                return fail(exit_bad_usage, QStringLiteral("%1: %2 and %3 would both be written to %4")
                                                .arg(name, taken.value(key), run.input, output));
            taken.insert(key, run.input);
        }
        run.arguments = file_arguments(command, parser, run.input, output);
    }
    return run_files(command, parser, runs, qBound(1, jobs, inputs.size()));
}

} // namespace tonara::cli
