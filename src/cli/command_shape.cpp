// shape, formula and fit: any period as an editable harmonic table, printed
// as analyse prints one (or written as a .wvt file), with how close it comes.
#include "cli/cli_files.h"
#include "cli/cli_options.h"
#include "cli/cli_output.h"
#include "cli/commands.h"
#include "cli/period_support.h"

#include "core/shapes/formula.h"
#include "core/shapes/standard_shapes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace tonara::cli {

namespace {

// Reduces one period to a table of harmonics and reports how close the table comes. run_shape,
// run_formula and run_fit differ in where the period comes from: a named shape, an expression or a
// file. Each checks its options first, obtains a shape_table from fit_shape, fit_formula or
// fit_period, and ends in finish, which refuses an unusable table, writes the waveform for -o, and
// prints rows or JSON. Readers return false with status set, and the caller returns that status.
const char common_help[] =
    "  --orders K         the highest order the table holds, 2..99 (default 99)\n"
    "  --sigma            Lanczos smoothing: harmonic k times sinc(k/(K+1)), which\n"
    "                     tames the ringing at jumps; proportions are then shares of\n"
    "                     the smoothed fundamental\n"
    "  --json             print the table and the figures as one JSON object\n"
    "%1" // --frequency, --amplitude, --offset
    "%2" // --date
    "%3" // --strict
    "  -h, --help         this text\n"
    "\n"
    "The table is printed one ORDER:PROPORTION:PHASE a line, as \"tonara-cli analyse\"\n"
    "prints it and \"tonara-cli synth --table -\" reads it: every row one the add\n"
    "dialog accepts (proportions 0.1..100 % of the fundamental with three decimals at\n"
    "most, a share under 0.05 % left out and one under 0.1 % held as 0.1 %, whole\n"
    "degrees). The period is delayed until its fundamental has phase 0; a share above\n"
    "100 % is held as 100 %. On stderr: that delay, the orders held at 100 %, and\n"
    "the RMS and largest difference in device units (0..16383, at the best circular\n"
    "shift) between the shape and the table's waveform, and between the shape and\n"
    "its unrounded series of orders 1..99 (what the band limit alone costs).\n"
    "With -o the waveform of the table is written as a .wvt file instead of\n"
    "printing the table. A period without a usable fundamental is refused with\n"
    "exit status 1.\n";

// No arg() runs over this text, which full_help puts in front of the common part. The ranges and
// defaults are only described here; read_shape takes them from default_settings and
// settings_problem, so the two have to be kept in step.
const char shape_help[] =
    "Usage: tonara-cli shape NAME [PARAMETERS] [--orders K] [--sigma] [--json]\n"
    "                        [-o FILE.wvt [SETTINGS]]\n"
    "\n"
    "The harmonic table of a standard waveform, from its exact Fourier series where\n"
    "one exists (otherwise from a dense sampling). NAME and its parameters:\n"
    "  square\n"
    "  pulse        --duty P       high part in per cent, 0.1..99.9 (default 25)\n"
    "  triangle     --symmetry P   rising part in per cent, 0..100 (default 50)\n"
    "  sawtooth     --falling      falling instead of rising\n"
    "  half-wave                   half-wave rectified sine\n"
    "  trapezoid    --rise R --high H --fall F\n"
    "                              fractions of the period (0.125, 0.375, 0.125)\n"
    "  staircase    --steps N      rising steps, 2..64 (default 4)\n"
    "  exponential  --tau T        rise and decay with time constant T, a fraction\n"
    "                              of the period, 0.001..10 (default 0.1)\n"
    "  sinc         --zeros N      zeros each side, 1..49 (default 8)\n"
    "  gaussian     --width W      standard deviation, a fraction of the period,\n"
    "                              0.005..0.5 (default 0.1)\n"
    "\n";

const char formula_help[] =
    "Usage: tonara-cli formula EXPR [--orders K] [--sigma] [--json] [-o FILE.wvt [SETTINGS]]\n"
    "\n"
    "The harmonic table of y = EXPR over one period: t runs from 0 to 1, x is the\n"
    "sample index 0..32767. Operators + - * / ^, parentheses, comparisons with\n"
    "COND ? A : B, && and ||; pi and e; sin cos tan asin acos atan sinh cosh tanh\n"
    "exp ln log (both natural) log10 log2 sqrt abs sign rint floor ceil, min max\n"
    "(any number of arguments) and mod(a, b) (the sign of b). A formula that does\n"
    "not parse, or is not a finite number somewhere, is refused with the reason\n"
    "and where (exit status 2).\n"
    "\n";

const char fit_help[] =
    "Usage: tonara-cli fit FILE [--periods auto|P] [--layout L] [--column N] [--orders K]\n"
    "                      [--sigma] [--json] [-o FILE.wvt [SETTINGS]]\n"
    "       tonara-cli fit FILE... [OPTIONS] [-j N]\n"
    "\n"
    "The harmonic table of one period read from a .wvt or CSV file (any number of\n"
    "samples from 2, taken as one period and joined by straight lines). A period\n"
    "that synthesis wrote gives the table \"tonara-cli analyse\" finds.\n"
    "With --periods the file is a record of many periods: one period is taken out\n"
    "of it as \"tonara-cli period\" takes it (its figures come first on stderr, or\n"
    "as \"period\" in the JSON object), then fitted. Several files print a table\n"
    "each, in the order named (with --json one object a line); -o takes one file.\n"
    "\n"
    "%4" // --periods
    "%5" // csv options
    "\n";

// The options the three commands share. run_shape adds one for each shape parameter, and
// fit_file_options adds those for reading files. An option given a value name takes a value; sigma
// and json have none and are plain flags. The settings and -o matter to finish, which reads the
// settings only when -o is given.
QList<QCommandLineOption> fit_options_list()
{
    QList<QCommandLineOption> options = settings_options();
    options << output_option() << strict_option()
            << QCommandLineOption(QStringLiteral("orders"), QStringLiteral("Highest order."),
                                  QStringLiteral("K"))
            << QCommandLineOption(QStringLiteral("sigma"), QStringLiteral("Lanczos smoothing."))
            << QCommandLineOption(QStringLiteral("json"), QStringLiteral("JSON output."));
    return options;
}

// The arg() call binds to common_help alone, before the +, so markers in the command's own text
// survive for the caller. run_fit relies on that for %4 and %5: its later arg() searches the whole
// joined text, so none of the texts inserted here may hold a per cent sign followed directly by a
// digit.
QString full_help(const char *own)
{
    return QString::fromUtf8(own) + QString::fromUtf8(common_help)
                                        .arg(settings_options_help(), QLatin1String(date_option_help),
                                             QLatin1String(device_rules_help));
}

bool read_fit_options(const command_line &line, fit_options &options, int &status)
{
    options.sigma = line.is_set(QStringLiteral("sigma"));
    QString text;
    if (!line.single(QStringLiteral("orders"), text, status))
        return false;
    if (!text.isEmpty()) {
        bool ok = false;
        options.highest = text.toInt(&ok);
        if (!ok || options.highest < 2 || options.highest > 99) {
            status = fail(exit_bad_usage,
                          QStringLiteral("%1: --orders must be a whole number 2..99, not \"%2\"")
                              .arg(line.command(), text));
            return false;
        }
    }
    return true;
}

// The figures go in unrounded, unlike in figures_text, and clamped is present even when empty, so
// a script can rely on the key. finish adds the table and, where there is one, the period.
QJsonObject figures_json(const shape_table &fit)
{
    QJsonArray clamped;
    for (int order : fit.clamped)
        clamped.append(order);
    return {{QStringLiteral("rotation_degrees"), fit.rotation_degrees},
            {QStringLiteral("rotation_samples"), fit.rotation_samples},
            {QStringLiteral("clamped"), clamped},
            {QStringLiteral("recovered"), fit.recovered},
            {QStringLiteral("table_rms"), fit.figures.table_rms},
            {QStringLiteral("table_largest"), fit.figures.table_largest},
            {QStringLiteral("band_rms"), fit.figures.band_rms},
            {QStringLiteral("band_largest"), fit.figures.band_largest}};
}

// Builds the report for stderr. Each number is turned into text first to fix its decimals, for
// example 12.3456 to 12.35, and the lines about held orders and a recovered table appear only when
// they apply.
QString figures_text(const shape_table &fit)
{
    QString text = QStringLiteral("delayed by %1 degrees of the fundamental (%2 samples)\n")
                       .arg(QString::number(fit.rotation_degrees, 'f', 2),
                            QString::number(fit.rotation_samples, 'f', 2));
    if (!fit.clamped.empty()) {
        QStringList orders;
        for (int order : fit.clamped)
            orders << QString::number(order);
        text += QStringLiteral("above 100 %, held as 100 %: orders %1\n").arg(orders.join(QStringLiteral(", ")));
    }
    if (fit.recovered)
        text += QStringLiteral("a synthesised period: the table analyse reads from it\n");
    text += QStringLiteral("table:        RMS %1, largest %2 (device units)\n")
                .arg(QString::number(fit.figures.table_rms, 'f', 3),
                     QString::number(fit.figures.table_largest, 'f', 1));
    // These figures compare with the unrounded series of all 99 orders, so a table figure well
    // above them comes from the table's own limits, such as rounding, held shares or a lower
    // --orders, and not from the band limit.
    text += QStringLiteral("orders 1..99: RMS %1, largest %2 (device units, unrounded series)\n")
                .arg(QString::number(fit.figures.band_rms, 'f', 3),
                     QString::number(fit.figures.band_largest, 'f', 1));
    return text;
}

// What every command does with its table: refuse, print or write.
int finish(const command_line &line, const shape_table &fit, const extracted_period *period = nullptr)
{
    // Tested before anything is written, so a refused period leaves no new file behind and an
    // existing one untouched.
    if (!fit.ok())
        return fail(exit_failed, QStringLiteral("%1: %2").arg(line.command(), problem_text(fit, true)));

    QString output;
    int status = exit_done;
    if (line.is_set(QStringLiteral("o"))) {
        wave_settings settings;
        QStringList limited, warnings;
        // The order matters: read_settings fills limited and read_output fills output, and
        // check_device_rules takes both and fills warnings.
        if (!read_settings(line, settings, status, &limited) || !read_output(line, output, status)
            || !check_device_rules(line, output, limited, warnings, status))
            return status;
        if (!write_output(output, compose_synthesized_wvt(settings, fit.wave.data(), sample_count), status))
            return status;
        warn(line, warnings);
    }
    // JSON is printed with or without -o, and this branch returns early: the figures are in the
    // object, so they are not repeated on stderr.
    if (line.is_set(QStringLiteral("json"))) {
        QJsonArray rows;
        for (const harmonic_value &row : fit.rows)
            rows.append(QJsonObject{{QStringLiteral("order"), row.order},
                                    {QStringLiteral("proportion"), row.proportion},
                                    {QStringLiteral("phase"), row.phase}});
        QJsonObject all = figures_json(fit);
        all.insert(QStringLiteral("table"), rows);
        if (period)
            all.insert(QStringLiteral("period"), period_json(*period));
        print(QString::fromUtf8(QJsonDocument(all).toJson(QJsonDocument::Indented)));
        return exit_done;
    }
    if (output.isEmpty())
        print(table_text(fit.rows));
    const QString figures = (period ? period_figures_text(*period) : QString()) + figures_text(fit);
    // The text goes through "%s" because it can hold per cent signs of its own, as in "held as 100
    // %", which fprintf would read as conversions. On stderr it keeps stdout a bare table that
    // synth can read.
    fprintf(stderr, "%s", figures.toUtf8().constData());
    return exit_done;
}

// --duty 30 and the like: each parameter of the shape, and only those.
bool read_shape(const command_line &line, const QString &name, shape_settings &settings, int &status)
{
    const standard_shape *shape = find_shape(name);
    if (!shape) {
        QStringList names;
        for (const standard_shape &s : standard_shapes())
            names << QLatin1String(s.name);
        status = fail(exit_bad_usage, QStringLiteral("shape: unknown shape \"%1\" (one of %2)")
                                          .arg(name, names.join(QStringLiteral(", "))));
        return false;
    }
    settings = default_settings(*shape);
    // Walks the parameters of all shapes, not just the chosen one, so that an option belonging to
    // another shape is noticed: square with --duty 30 is refused, not accepted with the option
    // ignored. A name that several shapes share would be met more than once and store the same
    // value again.
    for (const standard_shape &other : standard_shapes()) {
        for (const shape_parameter &p : other.parameters) {
            const QString option = QLatin1String(p.name);
            if (!line.is_set(option))
                continue;
            // The position is looked up by name in the chosen shape's own list, since p may come
            // from another shape. That list and settings.values run in parallel, so the same index
            // serves both; -1 means the shape has no such parameter.
            int index = -1;
            for (size_t j = 0; j < shape->parameters.size(); ++j) {
                if (qstrcmp(shape->parameters[j].name, p.name) == 0)
                    index = int(j);
            }
            if (index < 0) {
                status = fail(exit_bad_usage,
                              QStringLiteral("shape: %1 takes no --%2").arg(name, option));
                return false;
            }
            // Shapes that share a parameter name have to agree on whether it is a flag, because p
            // may be another shape's entry.
            if (p.flag) {
                settings.values[index] = 1.0;
                continue;
            }
            QString text;
            if (!line.single(option, text, status))
                return false;
            bool ok = false;
            settings.values[index] = text.toDouble(&ok);
            if (!ok) {
                status = fail(exit_bad_usage,
                              QStringLiteral("shape: --%1 takes a number, not \"%2\"").arg(option, text));
                return false;
            }
        }
    }
    // Checked after the loop, when given values and defaults are all in place, so a rule that
    // spans several values sees the final set.
    const QString problem = settings_problem(settings, true);
    if (!problem.isEmpty()) {
        status = fail(exit_bad_usage, QStringLiteral("shape: %1").arg(problem));
        return false;
    }
    return true;
}

} // namespace

// The parser's options are built from standard_shapes(), the same list read_shape walks, so a new
// shape parameter needs no change here.
int run_shape(const QStringList &arguments)
{
    QList<QCommandLineOption> options = fit_options_list();
    for (const standard_shape &shape : standard_shapes()) {
        for (const shape_parameter &p : shape.parameters) {
            // A value name makes the parser expect a value. Given to a flag, it would swallow the
            // next argument as that value: sawtooth after --falling would no longer be the shape's
            // name.
            if (p.flag)
                options << QCommandLineOption(QLatin1String(p.name), QString());
            else
                options << QCommandLineOption(QLatin1String(p.name), QString(), QStringLiteral("VALUE"));
        }
    }
    command_line line(QStringLiteral("shape"), options);
    int status = exit_done;
    if (!line.parse_or_help(arguments, full_help(shape_help), status))
        return status;
    fit_options fit;
    shape_settings settings;
    // expect_positional goes first because read_shape needs a first positional argument to exist.
    if (!expect_positional(line, 1, QStringLiteral("the shape's name"), status)
        || !read_fit_options(line, fit, status) || !read_shape(line, line.positional().first(), settings, status))
        return status;
    return finish(line, fit_shape(settings, fit));
}

// An expression that is wrong ends here as bad usage, while one that is sound but gives no usable
// table ends in finish as a failure, so the two cases return different exit codes.
int run_formula(const QStringList &arguments)
{
    command_line line(QStringLiteral("formula"), fit_options_list());
    int status = exit_done;
    if (!line.parse_or_help(arguments, full_help(formula_help), status))
        return status;
    fit_options fit;
    if (!expect_positional(line, 1, QStringLiteral("the formula"), status) || !read_fit_options(line, fit, status))
        return status;
    formula_error error;
    const shape_table table = fit_formula(line.positional().first(), fit, &error);
    if (!error.none())
        return fail(exit_bad_usage, QStringLiteral("formula: %1").arg(error.text(true)));
    return finish(line, table);
}

QList<QCommandLineOption> fit_file_options()
{
    QList<QCommandLineOption> options = fit_options_list();
    options << csv_read_options() << periods_option();
    return options;
}

int run_fit(const QStringList &arguments)
{
    command_line line(QStringLiteral("fit"), fit_file_options());
    int status = exit_done;
    const QString help = full_help(fit_help).arg(QLatin1String(periods_option_help), QLatin1String(csv_options_help));
    if (!line.parse_or_help(arguments, help, status))
        return status;
    fit_options fit;
    period_options periods;
    if (!expect_positional(line, 1, QStringLiteral("the file to fit"), status) || !read_fit_options(line, fit, status)
        || !read_periods(line, periods, status))
        return status;
    const QString path = line.positional().first();
    csv_options csv;
    opened_waveform file;
    if (!read_csv_options(line, path, csv, status) || !open_file(path, file, status, csv))
        return status;
    // Without --periods the whole file is one period, whatever its length, so its own sample count
    // is passed. With it, period_of_file has to leave a period of sample_count values.
    if (!line.is_set(QStringLiteral("periods")))
        return finish(line, fit_period(file.samples.data(), int(file.samples.size()), fit));
    extracted_period period;
    if (!period_of_file(line, path, file, periods, period, status))
        return status;
    return finish(line, fit_period(period.samples.data(), sample_count, fit), &period);
}

} // namespace tonara::cli
