// The measuring view on its own: the spectrum's figures of known tables, the
// cursors' read-outs, zoom and its reset, and the exports read back.
#include "core/common/device.h"
#include "core/common/text_pair.h"
#include "core/signal/line_spectrum.h"
#include "core/signal/synthesis.h"
#include "core/signal/waveform_figures.h"
#include "measure/figures_panel.h"
#include "measure/measuring_view.h"
#include "measure/spectrum_plot.h"
#include "measure/time_plot.h"

#include "scratch_dir.h"

#include <qwt_plot_canvas.h>
#include <qwt_plot_zoomer.h>
#include <qwt_scale_div.h>

#include <QImage>
#include <QLabel>
#include <QXmlStreamReader>
#include <QtTest>

#include <cmath>
#include <vector>

using test_support::scratch_dir;

namespace {

std::vector<double> synthesized(const std::vector<tonara::harmonic_value> &rows)
{
    std::vector<double> wave(tonara::sample_count);
    tonara::synthesize_once(rows, wave.data());
    return wave;
}

tonara::harmonic_value row(int order, double proportion, int phase)
{
    return tonara::convert_row(QString::number(order), QString::number(proportion), QString::number(phase));
}

// The numbers of a CSV column, from line 2 on.
std::vector<double> csv_column(const QByteArray &text, int column)
{
    std::vector<double> values;
    const QList<QByteArray> lines = text.split('\n');
    for (int i = 1; i < lines.size(); ++i)
        if (!lines[i].isEmpty())
            values.push_back(lines[i].split(',').value(column).toDouble());
    return values;
}

} // namespace

Q_DECLARE_METATYPE(std::vector<double>)

class tst_measuring_view : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        english_mode = true;
        view = std::make_unique<tonara::measuring_view>();
        view->resize(1000, 700);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    }

    void cleanup() { view.reset(); }

    // A harmonic's level, share and phase come back as it was entered, and
    // its level is the one tonara-cli info gives of the same samples.
    void known_harmonics_data()
    {
        QTest::addColumn<int>("order");
        QTest::addColumn<double>("proportion");
        QTest::addColumn<int>("phase");
        QTest::newRow("3rd at a third, 45°") << 3 << 33.3 << 45;
        QTest::newRow("2nd at half, 0°") << 2 << 50.0 << 0;
        QTest::newRow("99th at 0.1 %, 300°") << 99 << 0.1 << 300;
        QTest::newRow("15th at 100 %, 180°") << 15 << 100.0 << 180;
    }

    void known_harmonics()
    {
        QFETCH(int, order);
        QFETCH(double, proportion);
        QFETCH(int, phase);
        const std::vector<double> wave = synthesized({row(order, proportion, phase)});
        view->set_waveform(wave.data(), int(wave.size()), 1000.0);

        const std::vector<tonara::spectrum_line> &lines = view->spectrum()->lines();
        QCOMPARE(int(lines.size()), 100);
        const tonara::spectrum_line &line = lines[std::size_t(order - 1)];
        QVERIFY(std::abs(line.percent - proportion) < 1e-3 * proportion + 1e-6);
        QVERIFY2(std::abs(std::remainder(line.phase - phase, 360.0)) < 0.05, qPrintable(QString::number(line.phase)));

        const tonara::harmonic_levels info = tonara::measure_harmonics(wave.data(), int(wave.size()), order);
        QVERIFY(std::abs(line.level_db - info.level_db[std::size_t(order - 1)]) < 1e-9);
        view->spectrum()->set_cursor(order);
        const QString readout = view->findChild<QLabel *>("spectrum_readout")->text();
        QVERIFY2(readout.contains(QString::number(info.level_db[std::size_t(order - 1)], 'f', 2) + " dB"),
                 qPrintable(readout));
        QVERIFY2(readout.contains(QStringLiteral("phase %1.0°").arg(phase)), qPrintable(readout));
        QVERIFY2(readout.contains(QStringLiteral("(%1 Hz)").arg(order * 1000)), qPrintable(readout));
    }

    // The figures panel shows what the info command's report holds.
    void figures_are_infos()
    {
        const std::vector<double> wave = synthesized({row(3, 10, 0), row(5, 5, 90)});
        view->set_waveform(wave.data(), int(wave.size()), 1000.0);
        const tonara::waveform_report info = tonara::report_samples(wave.data(), int(wave.size()), 10);
        tonara::figures_panel *panel = view->figures();
        QSignalSpy shown(panel, &tonara::figures_panel::figures_shown);
        QVERIFY(shown.wait(8000));
        QVERIFY(panel->current());
        QCOMPARE(panel->value_text(tonara::figures_panel::rms), QString::number(info.figures.rms, 'g', 6));
        QCOMPARE(panel->value_text(tonara::figures_panel::maximum), QString::number(info.figures.maximum, 'g', 6));
        QCOMPARE(panel->value_text(tonara::figures_panel::thd),
                 QStringLiteral("%1 % (%2 dB)")
                     .arg(QString::number(100 * info.levels.thd, 'g', 6),
                          QString::number(20 * std::log10(info.levels.thd), 'f', 2)));
        QCOMPARE(panel->value_text(tonara::figures_panel::periods), QStringLiteral("1"));

        // Edits faster than the report: only the last one's figures are shown.
        const std::vector<double> square = synthesized({row(3, 33.3, 0), row(5, 20, 0), row(7, 14.3, 0)});
        view->set_waveform(wave.data(), int(wave.size()), 1000.0);
        view->set_waveform(square.data(), int(square.size()), 1000.0);
        QVERIFY(!panel->current());
        panel->finish();
        QVERIFY(panel->current());
        const tonara::waveform_report last = tonara::report_samples(square.data(), int(square.size()), 10);
        QCOMPARE(panel->value_text(tonara::figures_panel::rms), QString::number(last.figures.rms, 'g', 6));
    }

    // A picture taken before the figures arrive waits for them and makes
    // room for them: no value is cut at the panel's edge.
    void picture_holds_whole_figures()
    {
        const std::vector<double> wave = synthesized({row(3, 33.3, 0), row(5, 20, 0), row(7, 14.3, 0)});
        view->set_waveform(wave.data(), int(wave.size()), 1000.0);
        view->picture(1.0);
        const QList<QLabel *> labels = view->figures()->findChildren<QLabel *>();
        QVERIFY(!labels.isEmpty());
        for (const QLabel *label : labels)
            QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->text()));
    }

    // Cursors on the fundamental at 1 kHz: a quarter period apart is 250 µs,
    // 4 kHz, from the middle value up to full scale; the keys move them.
    void time_cursors()
    {
        const std::vector<double> wave = synthesized({});
        view->set_waveform(wave.data(), int(wave.size()), 1000.0);
        tonara::time_plot *plot = view->time();
        plot->set_cursor(0, 0);
        plot->set_cursor(1, 8192);
        QString readout = view->findChild<QLabel *>("time_readout")->text();
        QVERIFY2(readout.contains(QStringLiteral("Δt = 250 µs")), qPrintable(readout));
        QVERIFY2(readout.contains(QStringLiteral("1/Δt = 4000 Hz")), qPrintable(readout));
        QVERIFY2(readout.contains(QStringLiteral("A: sample 0 (0 µs) = 8191.5")), qPrintable(readout));
        QVERIFY2(readout.contains(QStringLiteral("= 16383 ")), qPrintable(readout));

        plot->canvas()->setFocus();
        QTest::keyClick(plot->canvas(), Qt::Key_Right);
        QCOMPARE(plot->cursor(0), 1);
        QTest::keyClick(plot->canvas(), Qt::Key_Space);
        QTest::keyClick(plot->canvas(), Qt::Key_Left);
        QCOMPARE(plot->cursor(1), 8191);
        QTest::keyClick(plot->canvas(), Qt::Key_PageUp);
        QCOMPARE(plot->cursor(1), 8191 + 327);

        // Shift+click places A where it is clicked; Ctrl+click B.
        const QPoint middle = plot->canvas()->rect().center();
        QTest::mouseClick(plot->canvas(), Qt::LeftButton, Qt::ShiftModifier, middle);
        QVERIFY(std::abs(plot->cursor(0) - 16384) < 200);

        tonara::spectrum_plot *spectrum = view->spectrum();
        spectrum->canvas()->setFocus();
        spectrum->set_cursor(1);
        QTest::keyClick(spectrum->canvas(), Qt::Key_Right);
        QTest::keyClick(spectrum->canvas(), Qt::Key_Right);
        QCOMPARE(spectrum->cursor(), 3);
        QTest::keyClick(spectrum->canvas(), Qt::Key_Left);
        QCOMPARE(spectrum->cursor(), 2);
    }

    // Zoom by rectangle and by wheel, the linked axes follow, and the reset
    // brings back the whole period.
    void zoom_and_reset()
    {
        const std::vector<double> wave = synthesized({row(2, 50, 0)});
        view->set_waveform(wave.data(), int(wave.size()), 1000.0);
        tonara::time_plot *plot = view->time();
        const QRectF full = plot->visible_range();
        QCOMPARE(full.left(), 0.0);
        QCOMPARE(full.right(), 1.0); // one period of 1 kHz, in ms
        QCOMPARE(plot->axisTitle(tonara::time_plot::xBottom).text(), QStringLiteral("Time (ms)"));

        plot->zoomer()->zoom(QRectF(QPointF(0.25, 1000), QPointF(0.26, 2000)));
        QRectF zoomed = plot->visible_range();
        QCOMPARE(zoomed.left(), 0.25);
        const QwtInterval samples = plot->axisScaleDiv(tonara::time_plot::xTop).interval();
        QCOMPARE(samples.minValue(), 0.25 * 32768);
        QCOMPARE(samples.maxValue(), 0.26 * 32768);

        plot->reset_zoom();
        QCOMPARE(plot->visible_range(), full);

        // A drawn rectangle.
        QWidget *canvas = plot->canvas();
        const QPoint from = canvas->rect().center() - QPoint(40, 40), to = canvas->rect().center() + QPoint(40, 40);
        QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, from);
        QMouseEvent drag(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &drag);
        QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, to);
        zoomed = plot->visible_range();
        QVERIFY(zoomed.width() < full.width() / 2);

        // The wheel.
        plot->reset_zoom();
        QWheelEvent wheel(QPointF(canvas->rect().center()), canvas->mapToGlobal(canvas->rect().center()), QPoint(),
                          QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(canvas, &wheel);
        QVERIFY(plot->visible_range().width() < full.width());

        // Home, the zoomer's key, and Ctrl+0 both reset.
        canvas->setFocus();
        QTest::keyClick(canvas, Qt::Key_Home);
        QCOMPARE(plot->visible_range(), full);

        // The spectrum's right axis shows the same range in per cent.
        tonara::spectrum_plot *spectrum = view->spectrum();
        const QRectF levels = spectrum->visible_range();
        const QwtInterval percent = spectrum->axisScaleDiv(tonara::spectrum_plot::yRight).interval();
        QVERIFY(std::abs(percent.maxValue() - 100 * std::pow(10.0, levels.bottom() / 20)) < 1e-9);
    }

    // More orders than 99 on request, up to what the record holds.
    void orders_shown()
    {
        const std::vector<double> wave = synthesized({row(99, 10, 0)});
        view->set_waveform(wave.data(), int(wave.size()), 1000.0);
        view->set_orders_shown(1000);
        QCOMPARE(int(view->spectrum()->lines().size()), 1000);
        view->set_orders_shown(1 << 20);
        QCOMPARE(int(view->spectrum()->lines().size()), 16384);
        view->set_orders_shown(20);
        QCOMPARE(view->spectrum()->visible_range().right(), 20.5);
        // A record of 1000 samples, as a CSV file gives it: a direct transform.
        std::vector<double> odd(1000);
        for (int i = 0; i < 1000; ++i)
            odd[std::size_t(i)] = 8000 + 4000 * std::sin(2 * M_PI * i / 1000) + 400 * std::sin(2 * M_PI * 7 * i / 1000);
        view->set_waveform(odd.data(), 1000, 50.0);
        QVERIFY(std::abs(view->spectrum()->lines()[6].percent - 10) < 1e-9);
    }

    void exports_data() { QTest::addColumn<QString>("name"); QTest::newRow("png") << "view.png";
        if (tonara::measuring_view::can_write_svg()) QTest::newRow("svg") << "view.svg";
        QTest::newRow("csv") << "wave.csv"; }

    // Each kind written and read back: the CSV's values are the samples.
    void exports()
    {
        QFETCH(QString, name);
        scratch_dir dir;
        const std::vector<double> wave = synthesized({row(3, 33.3, 45)});
        view->set_waveform(wave.data(), int(wave.size()), 2000.0);
        const tonara::file_status exported = view->export_to(dir.file(name), false);
        QVERIFY2(exported.ok(), qPrintable(exported.detail));
        const QByteArray bytes = dir.read(name);
        if (name.endsWith(".csv")) {
            QVERIFY(bytes.startsWith("time_s,value\n"));
            QCOMPARE(csv_column(bytes, 1), wave);
            const std::vector<double> times = csv_column(bytes, 0);
            QCOMPARE(times[16384], 0.00025);
        } else if (name.endsWith(".svg")) {
            QXmlStreamReader xml(bytes);
            QVERIFY(xml.readNextStartElement());
            QCOMPARE(xml.name().toString(), QStringLiteral("svg"));
            int texts = 0;
            while (!xml.atEnd())
                if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("text"))
                    ++texts;
            QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
            QVERIFY(texts > 10); // axis numbers and titles as text, not pixels
        } else {
            QImage image;
            QVERIFY(image.loadFromData(bytes, "png"));
            QCOMPARE(image.size(), view->size() * view->devicePixelRatioF());
            // The curve's colour is there.
            bool blue = false;
            for (int y = 0; y < image.height() && !blue; y += 2)
                for (int x = 0; x < image.width() && !blue; ++x)
                    blue = image.pixelColor(x, y) == QColor(0, 90, 200);
            QVERIFY(blue);
        }
    }

    void spectrum_csv_and_refusals()
    {
        scratch_dir dir;
        const std::vector<double> wave = synthesized({row(3, 33.3, 45)});
        view->set_waveform(wave.data(), int(wave.size()), 1000.0);
        QVERIFY(view->export_to(dir.file("lines.csv"), true).ok());
        const QByteArray bytes = dir.read("lines.csv");
        QVERIFY(bytes.startsWith("order,frequency_hz,level_db,percent,phase_deg\n"));
        QCOMPARE(csv_column(bytes, 4)[2], view->spectrum()->lines()[2].phase);
        const tonara::file_status unknown = view->export_to(dir.file("view.jpgx"), false);
        QVERIFY(!unknown.ok());
        QCOMPARE(unknown.detail, QStringLiteral("Unknown file type \"jpgx\": use .png, .svg or .csv"));
        const tonara::file_status missing = view->export_to(dir.file("missing/dir/view.csv"), false);
        QCOMPARE(missing.problem, tonara::file_problem::unwritable);
        QVERIFY(!missing.detail.isEmpty());
    }

    void chinese_texts()
    {
        english_mode = false;
        view->apply_language();
        QCOMPARE(view->windowTitle(), QStringLiteral("测量视图"));
        QCOMPARE(view->time()->axisTitle(tonara::time_plot::yLeft).text(), QStringLiteral("设备单位"));
        english_mode = true;
    }

private:
    std::unique_ptr<tonara::measuring_view> view;
};

QTEST_MAIN(tst_measuring_view)
#include "tst_measuring_view.moc"
