// Starting from the desktop menu: the launcher option is taken off the command
// line, and the window then keeps its settings in the user's own folder
// instead of the home folder a menu start would give it.
#include "core/files/file_access.h"
#include "gui/app/desktop_start.h"
#include "gui/app/widget.h"

#include "scratch_dir.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <vector>

using test_support::scratch_dir;

class tst_desktop_start : public QObject
{
    Q_OBJECT

private slots:
    void take_desktop_option_data();
    void take_desktop_option();
    void command_line_keeps_names_byte_for_byte();
    void menu_start_keeps_settings_in_the_user_folder();
    void unusable_user_folder_leaves_the_working_directory();
    void installed_icon_only_when_the_window_has_none();
    void cleanup() { qunsetenv("XDG_DATA_HOME"); }
};

void tst_desktop_start::take_desktop_option_data()
{
    QTest::addColumn<QStringList>("given");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QStringList>("left");

    const QString program = QStringLiteral("tonara");
    QTest::newRow("no arguments") << QStringList{program} << false << QStringList{program};
    QTest::newRow("option alone")
        << QStringList{program, "--desktop"} << true << QStringList{program};
    QTest::newRow("option and a file")
        << QStringList{program, "--desktop", "/home/u/a.wvt"} << true
        << QStringList{program, "/home/u/a.wvt"};
    // Only the launcher's own position counts: a file name that happens to
    // read --desktop further on stays a file name.
    QTest::newRow("file first")
        << QStringList{program, "a.wvt", "--desktop"} << false
        << QStringList{program, "a.wvt", "--desktop"};
    QTest::newRow("longer option") << QStringList{program, "--desktops"} << false
                                   << QStringList{program, "--desktops"};
}

void tst_desktop_start::take_desktop_option()
{
    QFETCH(QStringList, given);
    QFETCH(bool, taken);
    QFETCH(QStringList, left);

    std::vector<QByteArray> storage;
    for (const QString &word : given)
        storage.push_back(word.toUtf8());
    std::vector<char *> argv;
    for (QByteArray &word : storage)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    int argc = given.size();

    QCOMPARE(tonara::take_desktop_option(argc, argv.data()), taken);
    QStringList result;
    for (int i = 0; i < argc; ++i)
        result << QString::fromUtf8(argv[i]);
    QCOMPARE(result, left);
    QCOMPARE(argv[argc], nullptr); // the toolkit reads up to this end mark
}

// `tonara FILE` with a name that is not UTF-8 (a Latin-1 é): the toolkit's
// own argument list would turn the byte into a replacement character and
// the file could not be found.
void tst_desktop_start::command_line_keeps_names_byte_for_byte()
{
    QByteArray program("tonara"), name("caf\xe9.csv");
    char *argv[] = {program.data(), name.data(), nullptr};
    const QStringList arguments = tonara::command_line(2, argv);
    QCOMPARE(arguments.size(), 2);
    QCOMPARE(tonara::file_name_bytes(arguments.at(1)), name);
}

void tst_desktop_start::menu_start_keeps_settings_in_the_user_folder()
{
    scratch_dir home; // where a menu start would otherwise write
    QVERIFY(home.valid());
    const QString data_home = home.file(QStringLiteral("data/not/yet/made"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(data_home));

    QVERIFY(tonara::enter_user_folder());
    const QString folder = data_home + QStringLiteral("/tonara");
    QCOMPARE(QDir::currentPath(), QDir(folder).canonicalPath());
    {
        Widget window; // creates system.ini in the folder it works in
    }
    QFile settings(folder + QStringLiteral("/system.ini"));
    QVERIFY(settings.open(QIODevice::ReadOnly));
    QCOMPARE(settings.readAll(), QByteArray("1"));
    QVERIFY(!home.exists(QStringLiteral("system.ini")));

    // A second start finds the folder and the choice it holds.
    QVERIFY(settings.remove());
    QVERIFY(QFile(folder + QStringLiteral("/system.ini")).open(QIODevice::WriteOnly));
    QVERIFY(QDir::setCurrent(home.path()));
    QVERIFY(tonara::enter_user_folder());
    QCOMPARE(QDir::currentPath(), QDir(folder).canonicalPath());
}

void tst_desktop_start::unusable_user_folder_leaves_the_working_directory()
{
    scratch_dir home;
    QVERIFY(home.valid());
    // The data directory is a plain file: the folder cannot be made in it.
    QVERIFY(home.write(QStringLiteral("data"), "not a folder"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.file(QStringLiteral("data"))));

    QVERIFY(!tonara::enter_user_folder());
    QCOMPARE(QDir::currentPath(), QDir(home.path()).canonicalPath());
}

void tst_desktop_start::installed_icon_only_when_the_window_has_none()
{
    scratch_dir folder;
    QVERIFY(folder.valid());
    // A one-size icon theme standing in for the installed hicolor icons.
    QTemporaryDir themes;
    const QString apps = themes.filePath(QStringLiteral("hicolor/32x32/apps"));
    QVERIFY(QDir().mkpath(apps));
    QFile index(themes.filePath(QStringLiteral("hicolor/index.theme")));
    QVERIFY(index.open(QIODevice::WriteOnly));
    index.write("[Icon Theme]\nName=Hicolor\nDirectories=32x32/apps\n\n"
                "[32x32/apps]\nSize=32\nType=Fixed\n");
    index.close();
    QImage installed(32, 32, QImage::Format_ARGB32);
    installed.fill(Qt::green);
    QVERIFY(installed.save(apps + QStringLiteral("/tonara.png")));
    QIcon::setThemeSearchPaths({themes.path()});
    QIcon::setThemeName(QStringLiteral("hicolor"));

    {
        Widget window; // no velmora.ico in the working directory
        QVERIFY(window.windowIcon().pixmap(QSize(32, 32)).isNull());
        tonara::use_installed_icon_if_none(window);
        QCOMPARE(window.windowIcon().pixmap(QSize(32, 32)).toImage().pixelColor(16, 16),
                 QColor(Qt::green));
    }
    {
        QVERIFY(QFile::copy(QFINDTESTDATA("../../resources/velmora.ico"),
                            folder.file(QStringLiteral("velmora.ico"))));
        Widget window; // its own icon is there and stays
        const qint64 own = window.windowIcon().cacheKey();
        tonara::use_installed_icon_if_none(window);
        QCOMPARE(window.windowIcon().cacheKey(), own);
    }
}

QTEST_MAIN(tst_desktop_start)
#include "tst_desktop_start.moc"
