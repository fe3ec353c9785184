// The interface language: the texts of the main window in both languages, the
// language button, and the one-character settings file that keeps the choice.
#include "core/language/language.h"
#include "gui/app/widget.h"
#include "gui/app/widget_ui.h"

#include "modal_script.h"
#include "scratch_dir.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using test_support::modal_script;
using test_support::scratch_dir;

namespace {

// Checks that a Widget takes its language from a one-character settings file as it is built, that
// a click on the language button flips the texts, and that the new choice lands in the file. The
// tests prepare a scratch directory first, then build a Widget, which reads or makes the file, and
// only then click and compare. The current language is also held in english_mode, a flag shared by
// all windows of the process, so it is reset before each test row. Tables of rows cover the texts,
// odd file contents and settings paths that cannot be used.
const QString settings = QStringLiteral("system.ini");

// A null child also reaches the last return, because qobject_cast gives null for a null pointer.
// The fallback equals none of the expected texts, so a missing child fails the comparison in
// texts() instead of crashing it.
QString text_of(const QWidget *child)
{
    if (auto *label = qobject_cast<const QLabel *>(child))
        return label->text();
    if (auto *button = qobject_cast<const QAbstractButton *>(child))
        return button->text();
    return QStringLiteral("<not a label or button>");
}

// QTest hands the press and release straight to the button and returns once they are handled, so
// callers can compare texts, flag and file at once, and the window need not be shown.
void click_language(Widget &window) { QTest::mouseClick(window.ui->help, Qt::LeftButton); }

// Whether the main window shows the English or the Chinese texts, judged by
// two of them so that a half-done switch is not taken for either.
enum class shown_language { english, chinese, mixed };
// Whole strings are compared, so the space inside the Chinese button text and the full-width colon
// count. A window with "Quit" beside the Chinese caption matches neither pair and gives mixed.
shown_language language_of(const Widget &window)
{
    const QString quit = window.ui->Quit->text();
    const QString caption = window.ui->label_fre->text();
    if (quit == QLatin1String("Quit") && caption == QLatin1String("Frequency:"))
        return shown_language::english;
    if (quit == QString::fromUtf8("退 出") && caption == QString::fromUtf8("频率："))
        return shown_language::chinese;
    return shown_language::mixed;
}
// Never gives mixed, so a half-switched window fails the comparison for either value of english.
shown_language expected_language(bool english)
{
    return english ? shown_language::english : shown_language::chinese;
}

// Whether this process can write a file despite its permission bits (it can
// when it runs as the superuser); tests of unwritable files skip then.
bool permissions_bind(const QString &path)
{
    // access() returns 0 when writing is allowed, so true means that the mode bits do hold this
    // process back. For the superuser a 0444 file gives 0, the result is false, and the caller
    // skips its row.
    return ::access(QFile::encodeName(path).constData(), W_OK) != 0;
}

// Gives a path its permissions back when the test ends, whatever way it ends,
// so the scratch directory can be removed.
struct restore_mode {
    QByteArray path;
    mode_t mode;
    // The result is ignored on purpose of no row: where the path does not exist, chmod() fails and
    // nothing changes. Declare the object after the scratch_dir it serves, since locals are
    // destroyed in reverse order and the mode must be back before the directory is removed.
    ~restore_mode() { ::chmod(path.constData(), mode); }
};

} // namespace

Q_DECLARE_METATYPE(shown_language)

class tst_language : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test function and data row. The flag outlives the windows, so a row that
    // ended in Chinese would otherwise pass that state on to the next one.
    void init() { english_mode = true; }

    void texts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("chinese");

        // The texts go through fromUtf8 because the Chinese literals are UTF-8. Line breaks are
        // part of the button texts and are compared too. The row "help" has the same bilingual
        // text in both columns, so there the test shows that a switch leaves it unchanged.
        auto row = [](const char *name, const char *english, const char *chinese) {
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromUtf8(english)
                                << QString::fromUtf8(chinese);
        };
        row("label_2", "Time-domain", "时域波形");
        row("label_3", "Frequency-domain", "频域波形");
        row("add_signal", "Add", "添 加\n信 号");
        row("del_signal", "Delete", "删 除\n信 号");
        row("about_software", "About", "关 于");
        row("clear_signal", "Clear", "清 空\n信 号");
        row("help", "语 言\nLanguage", "语 言\nLanguage");
        row("Quit", "Quit", "退 出");
        row("open_file", "Open", "打 开\n文 件");
        row("save_file", "Save", "保 存\n文 件");
        row("label_fre", "Frequency:", "频率：");
        row("label_amp", "Amplitude:", "幅度：");
        row("label_offset", "DC Offset:", "偏置：");
    }

    // Each click on the language button flips every text at once, and a window
    // started afterwards shows the language last chosen.
    void texts()
    {
        QFETCH(QString, name);
        QFETCH(QString, english);
        QFETCH(QString, chinese);

        scratch_dir dir;
        QVERIFY(dir.valid());
        Widget first;
        // The pointer is fetched once and used before and after the click, so the switch must
        // change the text of the existing child rather than put a new child in its place.
        const QWidget *child = first.findChild<QWidget *>(name);
        QVERIFY(child);
        QCOMPARE(text_of(child), english);
        click_language(first);
        QCOMPARE(text_of(child), chinese);

        // Built after the first window has switched, so it must come up in Chinese; its own click
        // then has to lead back to English.
        Widget second;
        QCOMPARE(text_of(second.findChild<QWidget *>(name)), chinese);
        click_language(second);
        QCOMPARE(text_of(second.findChild<QWidget *>(name)), english);
    }

    // The title and the entry fields are not language texts; the table headers
    // follow the switch at once.
    void switch_keeps_title_and_entries()
    {
        scratch_dir dir;
        QVERIFY(dir.valid());
        Widget window;
        // Differs from the start text "1 KHz", so a switch that refilled the field with its
        // default would show up here.
        window.ui->line_freq->setText(QStringLiteral("2.5 KHz"));
        QStandardItemModel *model = window.harmonic_model;
        QCOMPARE(model->horizontalHeaderItem(0)->text(), QStringLiteral(" Sum "));

        click_language(window);
        QCOMPARE(window.windowTitle(), QStringLiteral("Tonara[*]"));
        QCOMPARE(window.ui->line_freq->text(), QStringLiteral("2.5 KHz"));
        QCOMPARE(window.ui->line_amp->text(), QStringLiteral("5 V"));
        QCOMPARE(window.ui->line_offset->text(), QStringLiteral("0 V"));
        QCOMPARE(model->horizontalHeaderItem(0)->text(), QString::fromUtf8(" 谐波次数 "));
    }

    void settings_file_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("english_at_start");
        QTest::addColumn<QByteArray>("after_start");
        QTest::addColumn<QByteArray>("after_switch");
        QTest::addColumn<bool>("english_after_restart");

        const QByteArray none;
        // The three last columns follow the file through start, click and restart. Without a file
        // the start is English and writes "1", the click writes "0", and the restart is Chinese.
        // An empty file, "2" and a NUL byte take the same course.
        QTest::newRow("missing") << false << none << true << QByteArray("1") << QByteArray("0") << false;
        QTest::newRow("1") << true << QByteArray("1") << true << QByteArray("1") << QByteArray("0") << false;
        QTest::newRow("0") << true << QByteArray("0") << false << QByteArray("0") << QByteArray("1") << true;
        QTest::newRow("empty") << true << QByteArray("") << true << QByteArray("1") << QByteArray("0") << false;
        QTest::newRow("2") << true << QByteArray("2") << true << QByteArray("1") << QByteArray("0") << false;
        // The explicit length 1 keeps the NUL byte; without it the array would end at the NUL and
        // repeat the row "empty".
        QTest::newRow("NUL byte is not the character 0")
            << true << QByteArray("\0", 1) << true << QByteArray("1") << QByteArray("0") << false;
        // Only the first character is ever written; a 0 further on keeps the
        // next start in Chinese.
        QTest::newRow("10") << true << QByteArray("10") << false << QByteArray("00") << QByteArray("10") << false;
        QTest::newRow("11") << true << QByteArray("11") << true << QByteArray("11") << QByteArray("01") << false;
        // The 0 at the end makes the start Chinese, which overwrites the "l" with 0; the click to
        // English then puts 1 there. The last 0 is still in the file, so the restart is Chinese
        // again.
        QTest::newRow("language=0") << true << QByteArray("language=0") << false
                                    << QByteArray("0anguage=0") << QByteArray("1anguage=0") << false;
        QTest::newRow("0 with a line end") << true << QByteArray("0\r\n") << false
                                           << QByteArray("0\r\n") << QByteArray("1\r\n") << true;
    }

    void settings_file()
    {
        QFETCH(bool, exists);
        QFETCH(QByteArray, content);
        QFETCH(bool, english_at_start);
        QFETCH(QByteArray, after_start);
        QFETCH(QByteArray, after_switch);
        QFETCH(bool, english_after_restart);

        scratch_dir dir;
        QVERIFY(dir.valid());
        if (exists)
            QVERIFY(dir.write(settings, content));

        modal_script guard;
        {
            // The inner block destroys this window before the restart is imitated, so only the
            // file and the flag carry over.
            Widget window;
            QCOMPARE(english_mode, english_at_start);
            QCOMPARE(language_of(window), expected_language(english_at_start));
            QVERIFY(dir.exists(settings));
            QCOMPARE(dir.read(settings), after_start);

            click_language(window);
            QCOMPARE(english_mode, !english_at_start);
            QCOMPARE(language_of(window), expected_language(!english_at_start));
            QCOMPARE(dir.read(settings), after_switch);
        }
        // Set to the opposite of the expected value, so that the next check can pass only if
        // building the Widget sets the flag from the file.
        english_mode = !english_after_restart;
        Widget restarted;
        QCOMPARE(english_mode, english_after_restart);
        QCOMPARE(language_of(restarted), expected_language(english_after_restart));
        QCOMPARE(guard.titles_and_texts(), QStringList());
    }

    // The file is made only when the program starts without one.
    void switch_does_not_create_the_file()
    {
        scratch_dir dir;
        QVERIFY(dir.valid());
        Widget window;
        // The check on remove() also proves that the start made the file; the click that follows
        // then finds none.
        QVERIFY(QFile::remove(dir.file(settings)));
        click_language(window);
        QCOMPARE(language_of(window), shown_language::chinese);
        QVERIFY(!dir.exists(settings));
    }

    // The file named relative to the working directory, not to the program.
    void settings_follow_working_directory()
    {
        scratch_dir chinese_dir;
        QVERIFY(chinese_dir.valid());
        QVERIFY(chinese_dir.write(settings, "0"));
        {
            // While this directory is in use, the "0" in the outer one must have no effect: the
            // start is English and a new "1" appears here.
            scratch_dir fresh_dir;
            QVERIFY(fresh_dir.valid());
            Widget window;
            QCOMPARE(language_of(window), shown_language::english);
            QCOMPARE(fresh_dir.read(settings), QByteArray("1"));
        }
        QCOMPARE(chinese_dir.read(settings), QByteArray("0"));
        // Needs the working directory to be chinese_dir again after fresh_dir is gone; its "0" was
        // left untouched and now decides the language.
        Widget window;
        QCOMPARE(language_of(window), shown_language::chinese);
    }

    // A settings file that cannot be read, created or written is never
    // reported; the language still switches for the running process.
    void unusable_settings_file_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("english_at_start");
        // The value "fifo" is also used, and checked by node type. For the dangling link "none"
        // means that the target is missing, because QFileInfo::exists() follows links.
        QTest::addColumn<QString>("left_behind"); // "none", "directory" or the file's bytes

        QTest::newRow("directory in its place") << "directory" << true << "directory";
        // Counts as missing, without blocking the start, and is not written.
        QTest::newRow("FIFO in its place") << "fifo" << true << "fifo";
        QTest::newRow("working directory removed") << "removed" << true << "none";
        QTest::newRow("link to a missing directory") << "dangling link" << true << "none";
        // This file can be read, so the start is Chinese, but the click cannot store "1" and the
        // "0" stays. In the next row reading fails as well, so the start falls back to English.
        QTest::newRow("read-only file holding 0") << "read-only file" << false << "0";
        QTest::newRow("unreadable file holding 0") << "unreadable file" << true << "0";
        QTest::newRow("read-only directory") << "read-only directory" << true << "none";
    }

    void unusable_settings_file()
    {
        QFETCH(QString, setup);
        QFETCH(bool, english_at_start);
        QFETCH(QString, left_behind);

        scratch_dir dir;
        QVERIFY(dir.valid());
        const QString path = dir.file(settings);
        restore_mode restore{QFile::encodeName(dir.path()), 0700};
        // Both guards are set up before the mode changes below, so they also act when a check or
        // QSKIP returns early. This one runs first, then the one for the directory, then the
        // scratch_dir itself.
        restore_mode restore_file{QFile::encodeName(path), 0700};

        if (setup == QLatin1String("directory")) {
            QVERIFY(QDir(dir.path()).mkdir(settings));
        } else if (setup == QLatin1String("fifo")) {
            QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        } else if (setup == QLatin1String("removed")) {
            QVERIFY(QDir(dir.path()).removeRecursively());
        } else if (setup == QLatin1String("dangling link")) {
            // The link is made at the settings path and points into a subdirectory that does not
            // exist, so opening it can neither read nor create a file.
            QVERIFY(QFile::link(dir.file(QStringLiteral("missing/system.ini")), path));
        } else if (setup == QLatin1String("read-only file")) {
            QVERIFY(dir.write(settings, "0"));
            QVERIFY(::chmod(QFile::encodeName(path).constData(), 0444) == 0);
            if (!permissions_bind(path))
                QSKIP("this user may write read-only files");
        } else if (setup == QLatin1String("unreadable file")) {
            QVERIFY(dir.write(settings, "0"));
            QVERIFY(::chmod(QFile::encodeName(path).constData(), 0) == 0);
            if (!permissions_bind(path))
                QSKIP("this user may read and write any file");
        } else if (setup == QLatin1String("read-only directory")) {
            QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0555) == 0);
            if (!permissions_bind(dir.path()))
                QSKIP("this user may write into read-only directories");
        }

        modal_script guard;
        Widget window;
        QCOMPARE(english_mode, english_at_start);
        QCOMPARE(language_of(window), expected_language(english_at_start));
        click_language(window);
        QCOMPARE(english_mode, !english_at_start);
        QCOMPARE(language_of(window), expected_language(!english_at_start));
        QCOMPARE(guard.titles_and_texts(), QStringList());

        const QFileInfo info(path);
        if (left_behind == QLatin1String("none")) {
            QVERIFY(!info.exists());
        } else if (left_behind == QLatin1String("directory")) {
            QVERIFY(info.isDir());
        } else if (left_behind == QLatin1String("fifo")) {
            struct stat node{};
            // stat() looks at the node without opening it; opening a FIFO for reading would wait
            // for a writer.
            QVERIFY(::stat(QFile::encodeName(path).constData(), &node) == 0);
            QVERIFY(S_ISFIFO(node.st_mode));
        } else {
            // The file may have mode 0 at this point, so it has to be made readable before its
            // bytes can be compared.
            QVERIFY(::chmod(QFile::encodeName(path).constData(), 0600) == 0);
            QCOMPARE(dir.read(settings), left_behind.toLatin1());
        }
    }
};

QTEST_MAIN(tst_language)
#include "tst_language.moc"
