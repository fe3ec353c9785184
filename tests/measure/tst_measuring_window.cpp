// The main window's measuring view: opened by a double click on the plots,
// by Ctrl+M and from the table's context menu; it follows an Add, an Undo
// and a new frequency while the window's own plots stay as they were.
#include "core/common/text_pair.h"
#include "core/signal/line_spectrum.h"
#include "gui/app/widget.h"
#include "gui/app/widget_ui.h"
#include "measure/measuring_view.h"
#include "measure/spectrum_plot.h"
#include "measure/time_plot.h"

#include "modal_script.h"
#include "scratch_dir.h"

#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

#include <memory>

using test_support::modal_script;
using test_support::scratch_dir;

class tst_measuring_window : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        english_mode = true;
        dir = std::make_unique<scratch_dir>();
        QVERIFY(dir->valid());
        window = std::make_unique<Widget>();
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }

    void cleanup()
    {
        window.reset();
        dir.reset();
    }

    void opened_three_ways_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("double click on the waveform") << "time";
        QTest::newRow("double click on the spectrum") << "spectrum";
        QTest::newRow("Ctrl+M") << "key";
        QTest::newRow("table context menu") << "menu";
    }

    void opened_three_ways()
    {
        QFETCH(QString, way);
        QVERIFY(!window->measuring_view());
        if (way == "time" || way == "spectrum") {
            const QPoint at(260, way == "time" ? 270 : 480);
            QTest::mouseDClick(window.get(), Qt::LeftButton, Qt::NoModifier, at);
        } else if (way == "key") {
            QTest::keySequence(window.get(), QKeySequence(Qt::CTRL + Qt::Key_M));
        } else {
            QTableView *table = window->ui->tableView;
            QTimer::singleShot(0, [] {
                auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
                QVERIFY(menu);
                auto *entry = menu->findChild<QAction *>("measuring_view");
                QVERIFY(entry);
                QCOMPARE(entry->text(), QStringLiteral("Measuring view\tCtrl+M"));
                entry->trigger();
                menu->close();
            });
            emit table->customContextMenuRequested(QPoint(20, 20));
        }
        tonara::measuring_view *view = window->measuring_view();
        QVERIFY(view);
        QVERIFY(view->isVisible());
        QCOMPARE(view->time()->values(), std::vector<double>(window->wave_data.begin(), window->wave_data.end()));
    }

    // The open view shows every edit at once, and only the window's samples.
    void follows_add_undo_and_frequency()
    {
        window->open_measuring_view();
        tonara::measuring_view *view = window->measuring_view();
        QVERIFY(view->spectrum()->lines()[1].percent < 1e-6);
        const QImage before = window->plot_area.image;

        modal_script script(modal_script::others::leave);
        script.handle<Dialog>([](Dialog *open) {
            open->findChild<QLineEdit *>("amplitude")->setText("50");
            QTest::mouseClick(open->findChild<QPushButton *>("dialog_ok"), Qt::LeftButton);
        });
        window->ui->add_signal->click();
        QVERIFY(script.done());
        QCOMPARE(window->harmonic_model->rowCount(), 1);
        QCOMPARE(view->time()->values(), std::vector<double>(window->wave_data.begin(), window->wave_data.end()));
        QVERIFY(std::abs(view->spectrum()->lines()[1].percent - 50) < 0.01);
        QVERIFY(window->plot_area.image != before);

        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QTest::keySequence(window.get(), QKeySequence(Qt::CTRL + Qt::Key_Z));
        QCOMPARE(window->harmonic_model->rowCount(), 0);
        QVERIFY(view->spectrum()->lines()[1].percent < 1e-6);
        QCOMPARE(window->plot_area.image, before);

        window->ui->line_freq->setText("2 kHz");
        emit window->ui->line_freq->editingFinished();
        QCOMPARE(view->time()->frequency(), 2000.0);
        QCOMPARE(view->time()->visible_range().right(), 500.0); // µs
    }

    // Closed and opened again, the view is where it was; the language follows.
    void keeps_its_place_and_language()
    {
        window->open_measuring_view();
        tonara::measuring_view *view = window->measuring_view();
        view->resize(777, 555);
        view->close();
        QVERIFY(dir->exists("measuring.ini"));
        window->open_measuring_view();
        QCOMPARE(view->size(), QSize(777, 555));
        window->ui->help->click();
        QCOMPARE(view->windowTitle(), QStringLiteral("测量视图"));
        window->ui->help->click();
    }

private:
    std::unique_ptr<scratch_dir> dir;
    std::unique_ptr<Widget> window;
};

QTEST_MAIN(tst_measuring_window)
#include "tst_measuring_window.moc"
