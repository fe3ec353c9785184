// The About box: version and build date in the language of the moment.
#include "core/language/language.h"
#include "gui/app/widget.h"
#include "gui/app/widget_ui.h"
#include "build_info.h"

#include "modal_script.h"
#include "scratch_dir.h"

#include <QDate>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

using test_support::modal_script;
using test_support::scratch_dir;

class tst_about_box : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each data row as well, so the language one row ends in does not reach the next.
    void init() { english_mode = true; }

    // The date is fixed when the program is built, so it reads the same on
    // every day the program runs.
    void build_date_is_a_past_day()
    {
        const QString text = QString::fromLatin1(tonara::build_date);
        // The pattern fixes the form and prints the text on failure; the calendar check below is
        // still needed, as 2024-13-45 passes the pattern.
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$")).match(text).hasMatch(),
                 qPrintable(text));
        const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
        QVERIFY(date.isValid());
        // Today is allowed, for a program built and tested on the same day.
        QVERIFY(date <= QDate::currentDate());
    }

    // Each row gives the content of system.ini, the number of clicks on the language button and
    // the box expected after them. "1" starts in English and "0" in Chinese, and each click
    // switches over: "1" with two clicks is English again, "0" with one click is English too.
    void about_box_data()
    {
        QTest::addColumn<QByteArray>("setting");
        QTest::addColumn<int>("language_clicks");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text_before_date");

        const QString english_title = QStringLiteral("About...");
        const QString english_text = QStringLiteral("Version: 1.10\n\nCompiled Date: ");
        const QString chinese_title = QString::fromUtf8("关于...");
        const QString chinese_text = QString::fromUtf8("软件版本：1.10\n\n编译日期：");

        QTest::newRow("English") << QByteArray("1") << 0 << english_title << english_text;
        QTest::newRow("Chinese") << QByteArray("0") << 0 << chinese_title << chinese_text;
        QTest::newRow("switched to Chinese") << QByteArray("1") << 1 << chinese_title << chinese_text;
        QTest::newRow("switched back to English") << QByteArray("1") << 2 << english_title << english_text;
        QTest::newRow("switched to English") << QByteArray("0") << 1 << english_title << english_text;
    }

    void about_box()
    {
        QFETCH(QByteArray, setting);
        QFETCH(int, language_clicks);
        QFETCH(QString, title);
        QFETCH(QString, text_before_date);

        scratch_dir dir;
        QVERIFY(dir.valid());
        // The setting has to be on disk before the window is built, because the window reads it
        // from there.
        QVERIFY(dir.write(QStringLiteral("system.ini"), setting));
        Widget window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        for (int i = 0; i < language_clicks; ++i)
            QTest::mouseClick(window.ui->help, Qt::LeftButton);

        QString seen_title, seen_text;
        // Starts as something other than null, so the comparison with nullptr below can pass only
        // if the handler has stored the box's real parent.
        QWidget *seen_parent = &window;
        bool modal = false;
        QString language_text_while_open;
        modal_script script(modal_script::others::leave);
        script.ignore(&window);
        script.handle<QMessageBox>(
            [&](QMessageBox *box) {
                seen_title = box->windowTitle();
                seen_text = box->text();
                seen_parent = box->parentWidget();
                modal = box->isModal() && QApplication::activeModalWidget() == box;
                // A click on the window's language button goes nowhere while the box is open.
                const QPoint help = window.ui->help->geometry().center();
                // Sent through the native window, as real input arrives, so that the toolkit's
                // modal blocking applies. A click sent to the button widget itself would be
                // delivered past that blocking.
                QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, help);
                language_text_while_open = window.ui->Quit->text();
                // Comes last, since pressing the button ends the box that the lines above read
                // from.
                test_support::press(box, QMessageBox::Ok);
            });
        // The script has to be set up before this click, because the box is opened, examined and
        // closed by the time the next line runs.
        QTest::mouseClick(window.ui->about_software, Qt::LeftButton);

        QVERIFY2(script.done(), "no About box appeared");
        QCOMPARE(seen_title, title);
        QCOMPARE(seen_text, text_before_date + QString::fromLatin1(tonara::build_date));
        QCOMPARE(seen_parent, static_cast<QWidget *>(nullptr));
        QVERIFY(modal);
        // Would differ if the click held back by the box were delivered after it closed and
        // switched the language then.
        QCOMPARE(language_text_while_open, window.ui->Quit->text());
        // Once its button is pressed the box is gone.
        const QWidget *left_open = QApplication::activeModalWidget();
        // The window itself may be the active modal widget, which is also why the script ignores
        // it; anything else here would be a box left open.
        QVERIFY(!left_open || left_open == &window);
        // Looking at the About box must not mark the document as changed.
        QVERIFY(window.saved);
    }
};

QTEST_MAIN(tst_about_box)
#include "tst_about_box.moc"
