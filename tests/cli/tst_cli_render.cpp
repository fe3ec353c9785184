// render draws the window's own plot image, pixel for pixel.
#include "cli_run.h"

#include "core/signal/plot_builder.h"
#include "measure/measuring_view.h"
#include "plot/plot_render.h"

#include <QtTest>

using namespace cli_test;

// Runs tonara-cli render in a child process and compares the PNG it writes with an image drawn by
// the window code inside the test process. Each test gives both sides the same waveform, either as
// harmonics or as a file, so a difference can only come from how the command reads or draws it.
// The plot tests allow no differing pixel, while the measuring view test allows a small share.
// Rows that must be refused are checked for their message and for the absence of a file.
class tst_cli_render : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls a slot whose name ends in _data to fill the rows, then runs the slot without
    // that ending once per row, so the two names must stay in step.
    void same_pixels_as_the_window_data();
    void same_pixels_as_the_window();
    void runs_without_a_display();
    void scaled_data();
    void scaled();
    void measuring_view_data();
    void measuring_view();
};

void tst_cli_render::same_pixels_as_the_window_data()
{
    QTest::addColumn<QString>("file");           // empty: harmonics
    QTest::addColumn<QStringList>("harmonics");

    QTest::newRow("fundamental alone") << QString() << QStringList();
    QTest::newRow("two harmonics, wide bars")
        << QString() << QStringList{"3:50:0", "5:20:90"};
    QTest::newRow("order 15: twenty slots") << QString() << QStringList{"15:30:45"};
    QTest::newRow("order 40: narrow bars") << QString() << QStringList{"40:60:0", "7:5:180"};
    QTest::newRow(".wvt file of 8 samples") << QFINDTESTDATA("fixtures/header.wvt") << QStringList();
    QTest::newRow("CSV file of 16 samples") << QFINDTESTDATA("fixtures/scope.csv") << QStringList();
    QTest::newRow("CSV file shorter than its count")
        << QFINDTESTDATA("fixtures/short.csv") << QStringList();
}

void tst_cli_render::same_pixels_as_the_window()
{
    QFETCH(QString, file);
    QFETCH(QStringList, harmonics);

    window w;
    QStringList arguments{"render"};
    if (file.isEmpty()) {
        w.add_harmonics(harmonics);
        for (const QString &h : harmonics)
            arguments << "--harmonic" << h;
    } else {
        // Loading is verified here so that an unreadable fixture fails on this line and not later
        // as a pixel difference.
        QVERIFY(file.endsWith(".wvt") ? w->read_wvt_file(file) : w->read_csv_file(file));
        arguments << file;
    }

    const QString made = w.file("plot.png");
    const run_result r = run_cli(arguments << "-o" << made);
    QVERIFY(r.finished);
    // stderr is compared before the status because the first failing check ends the test, and the
    // message tells more than a number.
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(r.status, 0);

    const QImage image(made);
    // A missing or undecodable PNG gives a null image of size 0x0, so this line catches it before
    // any pixels are compared.
    QCOMPARE(image.size(), QSize(510, 422));
    QCOMPARE(differing_pixels(image, w->plot_area.image), 0);
}

void tst_cli_render::runs_without_a_display()
{
    // Only the copy handed to the child loses these variables. The test process keeps its own
    // platform, which the reference window needs, while the command has to manage without being
    // told of any display.
    QProcessEnvironment bare = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        bare.remove(name);

    window w;
    w.add_harmonics({"2:50:0"});
    const QString made = w.file("plot.png");
    const run_result r = run_cli({"render", "--harmonic", "2:50:0", "-o", made}, bare);
    QVERIFY(r.finished);
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(r.status, 0);
    QCOMPARE(differing_pixels(QImage(made), w->plot_area.image), 0);
}

void tst_cli_render::scaled_data()
{
    // The scale stays text because it is passed to the command as typed; scaled() turns it into a
    // number for the expected image.
    QTest::addColumn<QString>("scale");
    QTest::addColumn<QSize>("size");
    QTest::newRow("1") << "1" << QSize(510, 422);
    // Both sides grow with the scale: 510 x 2 = 1020 and 422 x 2 = 844.
    QTest::newRow("2") << "2" << QSize(1020, 844);
    QTest::newRow("4") << "4" << QSize(2040, 1688);
}

// The window's drawing of the same waveform on a screen of that many device
// pixels per pixel.
void tst_cli_render::scaled()
{
    QFETCH(QString, scale);
    QFETCH(QSize, size);

    window w;
    w.add_harmonics({"3:50:0", "40:20:90"});
    const QString made = w.file("plot.png");
    const run_result r = run_cli({"render", "--harmonic", "3:50:0", "--harmonic", "40:20:90",
                                  "--scale", scale, "-o", made});
    QVERIFY(r.finished);
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(r.status, 0);

    // The expected image is drawn afresh at the scale from the window's samples, not enlarged from
    // its 510x422 image, which would give blocky lines where the command draws fine ones.
    QImage expected = tonara::make_plot_image(scale.toInt());
    tonara::plot_builder plots;
    tonara::render_plots(expected, plots.describe(w->wave_data.data(), tonara::sample_count));
    const QImage image(made);
    QCOMPARE(image.size(), size);
    QCOMPARE(differing_pixels(image, expected), 0);
}

void tst_cli_render::measuring_view_data()
{
    QTest::addColumn<QStringList>("given");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("status");
    QTest::newRow("1200x800 by default") << QStringList{"--view", "measuring"} << QSize(1200, 800) << 0;
    QTest::newRow("small, twice as sharp")
        << QStringList{"--view", "measuring", "--size", "640x480", "--scale", "2"} << QSize(1280, 960) << 0;
    // Refused rows carry an empty QSize, which is never compared because measuring_view() returns
    // early for a non-zero status.
    QTest::newRow("too small") << QStringList{"--view", "measuring", "--size", "100x300"} << QSize() << 2;
    QTest::newRow("no height") << QStringList{"--view", "measuring", "--size", "500"} << QSize() << 2;
    QTest::newRow("size without the view") << QStringList{"--size", "500x500"} << QSize() << 2;
    QTest::newRow("unknown view") << QStringList{"--view", "scope"} << QSize() << 2;
}

// The measuring view's picture: the window's view drawn at the given size,
// as the view itself draws it in this process.
void tst_cli_render::measuring_view()
{
    QFETCH(QStringList, given);
    QFETCH(QSize, size);
    QFETCH(int, status);

    window w;
    w.add_harmonics({"3:33.3:45"});
    const QString made = w.file("view.png");
    const run_result r = run_cli(QStringList{"render", "--harmonic", "3:33.3:45"} << given << "-o" << made);
    QVERIFY(r.finished);
    QCOMPARE(r.status, status);
    // A refusal must name the command and leave no file behind; there is no picture to compare
    // after that.
    if (status != 0) {
        QVERIFY(r.err.startsWith("tonara-cli: render: "));
        QVERIFY(!QFile::exists(made));
        return;
    }
    const QImage image(made);
    QCOMPARE(image.size(), size);
    // Recovers the scale from the row's image width: 1280 / 640 = 2 and 1200 / 1200 = 1. A row
    // with any other --size needs its own width here.
    const int scale = size.width() / (given.contains("640x480") ? 640 : 1200);
    w->open_measuring_view();
    tonara::measuring_view *view = w->measuring_view();
    // The view is sized in unscaled pixels, so 1280x960 at scale 2 becomes 640x480, and pending
    // events are processed before the picture is taken.
    view->setFixedSize(size / scale);
    QCoreApplication::processEvents();
    const QImage expected = view->picture(scale);
    // Fewer than one pixel in fifty may differ, which is 19200 for 1200x800. The format is
    // converted first, since the PNG read back may not have the format the view drew in.
    QVERIFY2(differing_pixels(image, expected.convertToFormat(image.format())) < size.width() * size.height() / 50,
             "the picture is not the window's measuring view");
}

QTEST_MAIN(tst_cli_render)
#include "tst_cli_render.moc"
