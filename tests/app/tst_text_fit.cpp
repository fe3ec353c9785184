// Every text of the main window, the add dialog and the About box is shown
// whole, in both languages, with the fonts the program resolves at start-up.
// CTest runs it also with the window scaled by 1.5 and by 2, as on screens of
// 144 and 192 dpi.
#include "gui/app/screen_setup.h"
#include "gui/app/widget.h"
#include "gui/app/widget_ui.h"

#include "modal_script.h"
#include "scratch_dir.h"
#include "text_fit.h"

#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QtMath>
#include <QtTest>

using test_support::modal_script;
using test_support::scratch_dir;
using test_support::texts_that_do_not_fit;

class tst_text_fit : public QObject
{
    Q_OBJECT

private:
    // Opens the modal window that clicking button brings up, collects what
    // does not fit in it and closes it again.
    template <typename W>
    static QStringList misfits_of_modal(QAbstractButton *button, bool &seen)
    {
        QStringList misfits;
        modal_script script(modal_script::others::leave);
        script.ignore(button->window());
        script.handle<W>([&](W *modal) {
            QVERIFY(QTest::qWaitForWindowExposed(modal));
            misfits = texts_that_do_not_fit(modal);
            modal->reject();
        });
        QTest::mouseClick(button, Qt::LeftButton);
        seen = script.done();
        return misfits;
    }

    static void language_rows()
    {
        QTest::addColumn<QByteArray>("setting");
        QTest::newRow("English") << QByteArray("1");
        QTest::newRow("Chinese") << QByteArray("0");
    }

private slots:
    // The program's own start-up step for fonts. The offscreen platform has
    // no desktop theme and falls back to a 12-point default font; an X11
    // session without a desktop theme gives the one set here.
    void initTestCase()
    {
        tonara::install_font_substitutes();
        QApplication::setFont(QFont(QStringLiteral("Sans Serif"), 9));
    }

    void main_window_data() { language_rows(); }
    void main_window()
    {
        QFETCH(QByteArray, setting);
        scratch_dir dir;
        QVERIFY(dir.valid());
        QVERIFY(dir.write(QStringLiteral("system.ini"), setting));
        Widget window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        const QStringList misfits = texts_that_do_not_fit(&window);
        QVERIFY2(misfits.isEmpty(), qPrintable(misfits.join(QLatin1Char('\n'))));
    }

    // The plots hold as many pixels as the screen shows for them: at 200 %
    // the 510 × 422 plot is an image of 1020 × 844.
    void plots_at_the_screens_ratio()
    {
        scratch_dir dir;
        QVERIFY(dir.valid());
        Widget window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const qreal ratio = window.devicePixelRatioF();
        QCOMPARE(ratio, qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")).toDouble());
        QCOMPARE(window.plot_area.image.devicePixelRatio(), ratio);
        QCOMPARE(window.plot_area.image.size(), QSize(qCeil(510 * ratio), qCeil(422 * ratio)));
    }

    // A selected row makes its number and the column headers bold. With
    // every order in the table the row numbers grow to two digits and the
    // vertical scroll bar appears, and still all three columns are shown whole.
    void table_data()
    {
        QTest::addColumn<QByteArray>("setting");
        QTest::addColumn<int>("rows");
        QTest::newRow("English, one row") << QByteArray("1") << 1;
        QTest::newRow("Chinese, one row") << QByteArray("0") << 1;
        QTest::newRow("English, every order") << QByteArray("1") << 98;
        QTest::newRow("Chinese, every order") << QByteArray("0") << 98;
    }

    void table()
    {
        QFETCH(QByteArray, setting);
        QFETCH(int, rows);
        scratch_dir dir;
        QVERIFY(dir.valid());
        QVERIFY(dir.write(QStringLiteral("system.ini"), setting));
        Widget window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        for (int order = 2; order < 2 + rows; ++order) {
            QList<QStandardItem *> row;
            for (const char *text : {"", "100", "360"})
                row << new QStandardItem(QString::fromLatin1(text));
            row[0]->setText(QString::number(order));
            window.harmonic_model->appendRow(row);
        }
        window.ui->tableView->selectRow(rows - 1);
        window.ui->tableView->scrollToBottom();
        QApplication::processEvents();
        QCOMPARE(window.ui->tableView->verticalScrollBar()->isVisible(), rows > 4);

        const QStringList misfits = texts_that_do_not_fit(&window);
        QVERIFY2(misfits.isEmpty(), qPrintable(misfits.join(QLatin1Char('\n'))));
    }

    void add_dialog_data() { language_rows(); }
    void add_dialog()
    {
        QFETCH(QByteArray, setting);
        scratch_dir dir;
        QVERIFY(dir.valid());
        QVERIFY(dir.write(QStringLiteral("system.ini"), setting));
        Widget window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        bool seen = false;
        const QStringList misfits = misfits_of_modal<QDialog>(window.ui->add_signal, seen);
        QVERIFY2(seen, "the add dialog did not appear");
        QVERIFY2(misfits.isEmpty(), qPrintable(misfits.join(QLatin1Char('\n'))));
    }

    void about_box_data() { language_rows(); }
    void about_box()
    {
        QFETCH(QByteArray, setting);
        scratch_dir dir;
        QVERIFY(dir.valid());
        QVERIFY(dir.write(QStringLiteral("system.ini"), setting));
        Widget window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        bool seen = false;
        const QStringList misfits = misfits_of_modal<QMessageBox>(window.ui->about_software, seen);
        QVERIFY2(seen, "the About box did not appear");
        QVERIFY2(misfits.isEmpty(), qPrintable(misfits.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(tst_text_fit)
#include "tst_text_fit.moc"
