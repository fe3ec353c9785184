/*
 * Measures an edit as the first of its kind in a process. The parent starts its own executable
 * again with --fresh=name; the child sets the scenario up, runs the edit once and prints its
 * processor time and minor page faults, which the parent parses. Both run the same static
 * registrations, so the child finds the scenario by name.
 */
#include "fresh_process.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>

#include <sys/resource.h>

#include <cstdio>
#include <ctime>
#include <map>

namespace bench {

namespace {

std::map<std::string, fresh_scenario> &scenarios()
{
    // A local static exists by the first registration, whichever source file's initialisers run
    // first.
    static std::map<std::string, fresh_scenario> registered;
    return registered;
}

double process_cpu_ms()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

double minor_faults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_minflt);
}

} // namespace

bool add_fresh_scenario(const char *name, fresh_scenario scenario)
{
    scenarios()[name] = std::move(scenario);
    return true;
}

int run_fresh_scenario(const std::string &name)
{
    const auto found = scenarios().find(name);
    if (found == scenarios().end()) {
        std::fprintf(stderr, "no fresh-process scenario named %s\n", name.c_str());
        return 2;
    }
    // The scenario's preparation happens here, before the counters are read.
    const std::function<void()> edit = found->second();
    const double faults = minor_faults();
    const double cpu = process_cpu_ms();
    edit();
    std::printf("%.6f %.0f\n", process_cpu_ms() - cpu, minor_faults() - faults);
    return 0;
}

fresh_cost measure_in_fresh_process(const char *name)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--fresh=%1").arg(QString::fromUtf8(name))});
    fresh_cost cost;
    // A timeout, a non-zero exit or unreadable output gives -1, which callers test for.
    if (!child.waitForFinished(60000) || child.exitCode() != 0
        || std::sscanf(child.readAllStandardOutput().constData(), "%lf %lf", &cost.cpu_ms,
                       &cost.page_faults) != 2)
        cost.cpu_ms = -1;
    return cost;
}

} // namespace bench
