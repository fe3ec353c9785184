// The floor of a command-line tool's start-up on the toolkit: a QtCore-only
// program that prints one string. tonara-cli's start-up is measured against it.
#include <QCoreApplication>
#include <QString>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    std::fputs(qPrintable(QStringLiteral("hello %1\n").arg(1)), stdout);
    return 0;
}
