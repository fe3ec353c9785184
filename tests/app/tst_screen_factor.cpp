// The factor the window is drawn at on screens of several densities: a screen
// within 5 % of 96 dpi draws at 1, the others keep theirs. The factors are
// fixed when the application object meets the screens, so each case starts
// this program again, as the application, and reads what it reports.
#include "gui/app/screen_setup.h"
#include "gui/app/widget.h"

#include <QApplication>
#include <QProcess>
#include <QTest>

#include <cstdio>

namespace {

const char report_option[] = "--report-window";

// The child: the application made as the program makes it, the window shown,
// then "ratio width height" on one line.
int report_window(int argc, char **argv)
{
    const auto app = tonara::make_application(argc, argv);
    Widget window;
    window.show();
    QApplication::processEvents();
    std::printf("%.6f %d %d\n", window.devicePixelRatioF(), window.width(), window.height());
    return 0;
}

} // namespace

class tst_screen_factor : public QObject
{
    Q_OBJECT

private slots:
    void factor_by_screen_density_data()
    {
        QTest::addColumn<QString>("dpi");
        QTest::addColumn<QString>("user_factor"); // QT_SCALE_FACTOR, "" for none
        QTest::addColumn<double>("ratio");

        QTest::newRow("96 dpi") << "96" << "" << 1.0;
        QTest::newRow("100 dpi, within 5 %") << "100" << "" << 1.0;
        QTest::newRow("92 dpi, within 5 %") << "92" << "" << 1.0;
        QTest::newRow("101 dpi, beyond 5 %") << "101" << "" << 101.0 / 96.0;
        QTest::newRow("120 dpi") << "120" << "" << 1.25;
        QTest::newRow("144 dpi") << "144" << "" << 1.5;
        QTest::newRow("192 dpi") << "192" << "" << 2.0;
        QTest::newRow("100 dpi, the user's factor") << "100" << "1" << 100.0 / 96.0;
    }

    // The window keeps its 520 × 610 layout at every factor.
    void factor_by_screen_density()
    {
        QFETCH(QString, dpi);
        QFETCH(QString, user_factor);
        QFETCH(double, ratio);

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("QT_FONT_DPI", dpi);
        env.remove("QT_SCREEN_SCALE_FACTORS");
        if (user_factor.isEmpty())
            env.remove("QT_SCALE_FACTOR");
        else
            env.insert("QT_SCALE_FACTOR", user_factor);
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {report_option});
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitCode(), 0);
        const QStringList report = QString::fromLatin1(child.readAllStandardOutput()).split(' ');
        QCOMPARE(report.size(), 3);
        QVERIFY2(qAbs(report[0].toDouble() - ratio) < 1e-4, qPrintable(report[0]));
        QCOMPARE(report[1].toInt(), 520);
        QCOMPARE(report[2].trimmed().toInt(), 610);
    }
};

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], report_option) == 0)
        return report_window(argc, argv);
    QCoreApplication app(argc, argv);
    tst_screen_factor test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_screen_factor.moc"
