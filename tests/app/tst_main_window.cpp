// The main window as it comes up: its own properties, its seventeen children
// and their settings, the first state of the data, and closing.
#include "gui/app/widget.h"
#include "gui/app/widget_ui.h"

#include "modal_script.h"
#include "scratch_dir.h"

#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyleFactory>
#include <QTableView>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <memory>

#include <sys/stat.h>

using test_support::modal_script;
using test_support::scratch_dir;

// Checks a freshly built Widget: its fixed size and fonts, the order and geometry of its children,
// the colours as painted, the first values, closing, and the window icon. A new scratch directory
// and then a new Widget are made before each test row, and destroyed in the opposite order after
// it, so no row sees another's changes. Colour tests show the window, grab its pixels and reduce a
// region to one colour, which they compare exactly or by hue. The policy enum is declared to the
// meta-type system because the layout table carries it in test columns.
Q_DECLARE_METATYPE(QSizePolicy::Policy)

namespace {

// The family name is given in Chinese characters, so it must be decoded from UTF-8 to match what
// QFont::family() returns.
const QString song_ti = QString::fromUtf8("宋体");

// The pixel colour that dominates an image region; styles shade edges and
// draw text, but a flat fill covers most of a cell.
QRgb dominant_colour(const QImage &image, const QRect &region)
{
    // The mask drops the alpha byte, so pixels that differ only in alpha count as one colour.
    // QRect::bottom() and right() are the last row and column inside the region, which is why the
    // loops use <=.
    QHash<QRgb, int> counts;
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x)
            ++counts[image.pixel(x, y) & 0xFFFFFF];
    QRgb best = 0;
    // Starts below any real count, so the first entry is always taken. An empty region has no
    // entries and gives 0, which is black. With equal counts the winner depends on the order of
    // the hash.
    int best_count = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > best_count) {
            best = it.key();
            best_count = it.value();
        }
    }
    return best;
}

// The mean colour of a region, for fills the style draws as a gradient.
QColor mean_colour(const QImage &image, const QRect &region)
{
    // The region must hold at least one pixel, because count is the divisor below. The sums are
    // 64-bit so that large regions cannot overflow them, and the division drops fractions: red
    // values 10 and 21 give 31 / 2 = 15.
    qint64 red = 0, green = 0, blue = 0, count = 0;
    for (int y = region.top(); y <= region.bottom(); ++y) {
        for (int x = region.left(); x <= region.right(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            red += qRed(pixel);
            green += qGreen(pixel);
            blue += qBlue(pixel);
            ++count;
        }
    }
    return QColor(int(red / count), int(green / count), int(blue / count));
}

// Distance between two hues in degrees, around the circle.
int hue_distance(int a, int b)
{
    // Takes the shorter way round: for 355 and 5 the difference is 350, and 360 - 350 gives 10.
    // QColor reports hue -1 for greys, which would look close to red, so saturation has to be
    // checked before a hue near 0 means anything.
    const int d = qAbs(a - b) % 360;
    return qMin(d, 360 - d);
}

} // namespace

class tst_main_window : public QObject
{
    Q_OBJECT

private:
    // Declared before window, so that the directory outlives the Widget even if the members are
    // destroyed without cleanup().
    std::unique_ptr<scratch_dir> dir;
    std::unique_ptr<Widget> window;

private slots:
    // Runs once, before the first init(), so every Widget here is built under this style. The
    // pixel tests depend on it, since they expect flat row fills and shaded buttons. QApplication
    // takes ownership of the style object.
    void initTestCase()
    {
        // The program runs in the Fusion style.
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("fusion")));
    }

    void init()
    {
        // The directory has to come first, because the Widget looks for files while it is being
        // built. If the check fails, QTest skips the test function and window stays empty, which
        // cleanup() can handle.
        dir = std::make_unique<scratch_dir>();
        QVERIFY(dir->valid());
        window = std::make_unique<Widget>();
    }

    void cleanup()
    {
        // The window goes first, while the directory it was built in still exists.
        window.reset();
        dir.reset();
    }

    void window_properties()
    {
        QCOMPARE(window->objectName(), QStringLiteral("Widget"));
        // "[*]" is where the toolkit shows its unsaved-changes marker.
        QCOMPARE(window->windowTitle(), QStringLiteral("Tonara[*]"));
        QVERIFY(!window->isWindowModified());
        QVERIFY(window->isEnabled());
        QCOMPARE(window->windowModality(), Qt::WindowModal);
        QCOMPARE(window->size(), QSize(520, 610));
        // Equal minimum and maximum sizes are what fix the window at 520 by 610; the size policy
        // alone would not.
        QCOMPARE(window->minimumSize(), QSize(520, 610));
        QCOMPARE(window->maximumSize(), QSize(520, 610));
        QCOMPARE(window->sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
        QCOMPARE(window->sizePolicy().verticalPolicy(), QSizePolicy::Preferred);

        const QFont font = window->font();
        QCOMPARE(font.family(), song_ti);
        QVERIFY(!font.bold());
        QCOMPARE(font.weight(), int(QFont::Normal));
    }

    void window_cannot_be_resized_or_maximised()
    {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // QWidget::resize() clamps to the size limits, so the request for 800 by 900 must leave
        // 520 by 610.
        window->resize(800, 900);
        QCOMPARE(window->size(), QSize(520, 610));

        const Qt::WindowFlags flags = window->windowFlags();
        QCOMPARE(window->windowType(), Qt::Window);
        QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(!flags.testFlag(Qt::FramelessWindowHint));
    }

    // The children in creation order, each also held by the layout record.
    void children_in_order()
    {
        const QStringList expected = {
            "tableView", "about_software", "save_file", "open_file", "clear_signal",
            "del_signal", "add_signal", "label_2", "label_3", "help", "Quit",
            "label_fre", "label_amp", "label_offset", "line_freq", "line_amp", "line_offset"};
        QStringList names;
        // Direct children only, otherwise the viewport, headers and scroll bars inside the table
        // would join the list. findChildren() returns them in the order in which they were added
        // to the parent.
        for (QWidget *child : window->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            names << child->objectName();
        // After the written controls, the record label: hidden unless a
        // record of several periods is shown.
        QCOMPARE(names, expected + QStringList{"record_label"});
        // The window is not shown in this test, so isVisible() would be false for every child;
        // isHidden() tells whether the label itself is hidden.
        QVERIFY(window->findChild<QWidget *>(QStringLiteral("record_label"))->isHidden());

        const WidgetUi &ui = *window->ui;
        const QList<QWidget *> record = {
            ui.tableView, ui.about_software, ui.save_file, ui.open_file, ui.clear_signal,
            ui.del_signal, ui.add_signal, ui.label_2, ui.label_3, ui.help, ui.Quit,
            ui.label_fre, ui.label_amp, ui.label_offset, ui.line_freq, ui.line_amp,
            ui.line_offset};
        // Both lists must keep the same order, since entries are paired by index. The null check
        // comes first because QVERIFY2 returns on failure, before the pointer is used, and its
        // message names the control.
        for (int i = 0; i < record.size(); ++i) {
            QVERIFY2(record[i], qPrintable(expected[i]));
            QCOMPARE(record[i]->objectName(), expected[i]);
            QCOMPARE(record[i]->parentWidget(), window.get());
        }
    }

    void child_layout_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("class_name");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QSizePolicy::Policy>("horizontal");
        QTest::addColumn<QSizePolicy::Policy>("vertical");
        QTest::addColumn<int>("point_size"); // 0: the window's own

        const auto P = QSizePolicy::Preferred;
        const auto E = QSizePolicy::Expanding;
        const auto F = QSizePolicy::Fixed;
        const auto M = QSizePolicy::Minimum;
        const auto X = QSizePolicy::Maximum;
        // The four numbers in braces are left, top, width and height, not two corners.
        auto row = [](const char *name, const char *cls, QRect rect, QSizePolicy::Policy h,
                      QSizePolicy::Policy v, int points) {
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(cls)
                                << rect << h << v << points;
        };
        row("tableView", "QTableView", {10, 10, 241, 141}, E, F, 10);
        // The buttons form a grid of four columns and two rows. Lefts are 62 apart, 55 wide plus a
        // gap of 7 (266, 328, 390, 452), and tops are 52 apart, 45 high plus 7 (8 and 60). Moving
        // one button means changing its row here.
        row("about_software", "QPushButton", {390, 60, 55, 45}, M, F, 9);
        row("save_file", "QPushButton", {328, 60, 55, 45}, M, F, 9);
        row("open_file", "QPushButton", {266, 60, 55, 45}, M, F, 9);
        row("clear_signal", "QPushButton", {390, 8, 55, 45}, M, F, 9);
        row("del_signal", "QPushButton", {328, 8, 55, 45}, M, F, 9);
        row("add_signal", "QPushButton", {266, 8, 55, 45}, M, F, 9);
        row("label_2", "QLabel", {10, 157, 161, 16}, P, P, 0);
        row("label_3", "QLabel", {10, 377, 161, 16}, P, P, 0);
        row("help", "QPushButton", {452, 8, 55, 45}, M, F, 9);
        row("Quit", "QPushButton", {452, 60, 55, 45}, M, F, 9);
        row("label_fre", "QLabel", {267, 111, 71, 16}, P, P, 0);
        row("label_amp", "QLabel", {349, 111, 71, 16}, P, P, 0);
        row("label_offset", "QLabel", {430, 111, 71, 16}, P, P, 0);
        row("line_freq", "QLineEdit", {267, 130, 76, 21}, X, X, 0);
        row("line_amp", "QLineEdit", {349, 130, 75, 20}, X, X, 0);
        row("line_offset", "QLineEdit", {430, 130, 76, 20}, X, X, 0);
    }

    void child_layout()
    {
        QFETCH(QString, name);
        QFETCH(QString, class_name);
        QFETCH(QRect, geometry);
        QFETCH(QSizePolicy::Policy, horizontal);
        QFETCH(QSizePolicy::Policy, vertical);
        QFETCH(int, point_size);

        auto *child = window->findChild<QWidget *>(name);
        QVERIFY(child);
        // Compares the exact class name, so a subclass with its own Q_OBJECT macro would fail even
        // though it can do the same.
        QCOMPARE(QString::fromLatin1(child->metaObject()->className()), class_name);
        QCOMPARE(child->geometry(), geometry);

        const QSizePolicy policy = child->sizePolicy();
        QCOMPARE(policy.horizontalPolicy(), horizontal);
        QCOMPARE(policy.verticalPolicy(), vertical);
        QCOMPARE(policy.horizontalStretch(), 0);
        QCOMPARE(policy.verticalStretch(), 0);

        // Every child shows the window's family, also where only the size is its own.
        const QFont font = child->font();
        QCOMPARE(font.family(), song_ti);
        QVERIFY(!font.bold());
        QCOMPARE(font.weight(), int(QFont::Normal));
        // A 0 in the table selects the window's own size: label_2 must match the window, while
        // tableView must have 10 points whatever the window uses.
        QCOMPARE(font.pointSize(), point_size ? point_size : window->font().pointSize());
    }

    void buttons_share_one_font_and_height()
    {
        const auto buttons = window->findChildren<QPushButton *>(QString(), Qt::FindDirectChildrenOnly);
        // Guards the loop below, which would pass without checking anything if no button were
        // found.
        QCOMPARE(buttons.size(), 8);
        for (QPushButton *button : buttons) {
            QVERIFY2(button->font().kerning(), qPrintable(button->objectName()));
            QCOMPARE(button->minimumSize(), QSize(0, 45));
        }
        QCOMPARE(window->ui->about_software->locale(), QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void table_view_settings()
    {
        QTableView *table = window->ui->tableView;
        // The cast gives both sides the same pointer type, which QCOMPARE needs; the pointers
        // themselves must be equal.
        QCOMPARE(table->model(), static_cast<QAbstractItemModel *>(window->harmonic_model));
        QCOMPARE(table->frameShape(), QFrame::StyledPanel);
        QCOMPARE(table->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QVERIFY(table->dragEnabled());
        QCOMPARE(table->textElideMode(), Qt::ElideMiddle);
        QCOMPARE(table->gridStyle(), Qt::SolidLine);
        QCOMPARE(table->selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(table->styleSheet(), QStringLiteral("selection-background-color: #436EEE"));
        QCOMPARE(window->harmonic_model->rowCount(), 0);
        QCOMPARE(window->harmonic_model->columnCount(), 3);
    }

    // Clicking one cell selects its whole row, painted in the selection colour.
    void clicked_cell_selects_row_in_blue()
    {
        QStandardItemModel *model = window->harmonic_model;
        // The model takes ownership of the items. Two rows are needed, one to click and one that
        // must stay unselected.
        model->appendRow({new QStandardItem("3"), new QStandardItem("50"), new QStandardItem("0")});
        model->appendRow({new QStandardItem("5"), new QStandardItem("20"), new QStandardItem("90")});
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));

        QTableView *table = window->ui->tableView;
        // visualRect() gives viewport coordinates, so both the click and the later grab go to the
        // viewport and not to the table, whose origin is shifted by frame and headers. The window
        // is shown first so that the cells are laid out.
        const QRect cell = table->visualRect(model->index(1, 1));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());

        const QModelIndexList rows = table->selectionModel()->selectedRows();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().row(), 1);

        // The clicked cell is also the current one, which the style shades;
        // the rest of the row is filled flat.
        const QImage image = table->viewport()->grab().toImage();
        for (int column : {0, 2}) {
            // One pixel is cut from each side so that lines on the cell's edge do not count.
            // QColor::name() writes lower-case hex, hence #436eee here against #436EEE in the
            // style sheet.
            const QRect rect = table->visualRect(model->index(1, column)).adjusted(1, 1, -1, -1);
            QCOMPARE(QColor(dominant_colour(image, rect)).name(), QStringLiteral("#436eee"));
        }
        // The hue of #436EEE is about 225 degrees, so the shaded cell may lie between roughly 215
        // and 235.
        const QColor current = mean_colour(image, table->visualRect(model->index(1, 1)));
        QVERIFY2(hue_distance(current.hslHue(), QColor(0x43, 0x6e, 0xee).hslHue()) <= 10,
                 qPrintable(current.name()));
        // A cell of the unselected row, to show that the blue belongs to the selection and is not
        // the table's ordinary background.
        const QRect other = table->visualRect(model->index(0, 0)).adjusted(1, 1, -1, -1);
        QVERIFY(QColor(dominant_colour(image, other)).name() != QStringLiteral("#436eee"));
    }

    // The style draws button faces as gradients, so the fill is judged by its hue.
    void button_colours_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("switch_language");
        QTest::addColumn<int>("hue"); // -1: the style's own grey

        const char *const names[] = {"about_software", "save_file", "open_file", "clear_signal",
                                     "del_signal", "add_signal", "help", "Quit"};
        // Each of the eight buttons is tested before and after a language switch, sixteen rows in
        // all, so a switch that changed a button's colour along with its text would be caught.
        for (bool switched : {false, true}) {
            for (const char *name : names) {
                // Only two buttons have a colour of their own: Quit is red at 0 degrees and
                // add_signal green at 120.
                int hue = -1;
                if (qstrcmp(name, "Quit") == 0)
                    hue = 0;
                else if (qstrcmp(name, "add_signal") == 0)
                    hue = 120;
                QTest::addRow("%s%s", name, switched ? " after switch" : "")
                    << QString::fromLatin1(name) << switched << hue;
            }
        }
    }

    void button_colours()
    {
        QFETCH(QString, name);
        QFETCH(bool, switch_language);
        QFETCH(int, hue);

        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        if (switch_language)
            QTest::mouseClick(window->ui->help, Qt::LeftButton);

        auto *button = window->findChild<QPushButton *>(name);
        QVERIFY(button);
        const QImage image = button->grab().toImage();
        // Three pixels are cut from each side to leave the border out. The text stays in the mean,
        // which is why the checks below use limits instead of exact colours.
        const QColor fill = mean_colour(image, image.rect().adjusted(3, 3, -3, -3));
        // Hue says little about a near-grey colour, so plain buttons are checked by low saturation
        // alone, on a scale of 0 to 255. Coloured ones must pass the saturation check before their
        // hue is compared.
        if (hue < 0) {
            QVERIFY2(fill.hslSaturation() < 30, qPrintable(fill.name()));
        } else {
            QVERIFY2(fill.hslSaturation() > 150, qPrintable(fill.name()));
            QVERIFY2(hue_distance(fill.hslHue(), hue) <= 10, qPrintable(fill.name()));
        }
    }

    void initial_state()
    {
        QCOMPARE(window->ui->line_freq->text(), QStringLiteral("1 KHz"));
        QCOMPARE(window->ui->line_amp->text(), QStringLiteral("5 V"));
        QCOMPARE(window->ui->line_offset->text(), QStringLiteral("0 V"));
        // The field shows a number with its unit while the member holds the plain value, so "1
        // KHz" stands beside 1000.0. A change to either default must be made in both.
        QCOMPARE(window->frequency, 1000.0);
        QCOMPARE(window->amplitude, 5.0);
        QCOMPARE(window->dc_offset, 0.0);
        QCOMPARE(window->synth_length, 32768);
        QCOMPARE(window->save_name, QStringLiteral("harmonic.wvt"));
        QCOMPARE(window->open_path, QStringLiteral("harmonic"));
        QVERIFY(window->saved);
        QVERIFY(!window->csv_loaded);
    }

    // With nothing unsaved, closing asks nothing and ends the event loop.
    void closing_data()
    {
        QTest::addColumn<int>("how");
        // The numbers select the branch in closing(): 0 clicks the button, 1 calls the widget's
        // close(), and 2 closes the underlying QWindow.
        QTest::newRow("Quit button") << 0;
        QTest::newRow("close()") << 1;
        QTest::newRow("window system close") << 2;
    }

    void closing()
    {
        QFETCH(int, how);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QVERIFY(window->saved);

        modal_script guard;
        // A plain pointer is enough for the lambda, because the fixture owns the Widget until
        // cleanup().
        Widget *target = window.get();
        // The zero timeout fires only once exec() is running, so the close happens inside the loop
        // it is meant to end. windowHandle() is valid by then because the window has been shown.
        QTimer::singleShot(0, target, [target, how]() {
            if (how == 0)
                QTest::mouseClick(target->ui->Quit, Qt::LeftButton);
            else if (how == 1)
                target->close();
            else
                target->windowHandle()->close();
        });
        // Ends a loop that the close failed to end, so the test fails instead of hanging.
        QTimer watchdog;
        watchdog.setSingleShot(true);
        connect(&watchdog, &QTimer::timeout, qApp, []() { QCoreApplication::exit(1); });
        watchdog.start(5000);

        // A loop ended by the close returns 0, while the watchdog ends it with 1 after 5000 ms, so
        // the result tells the two apart.
        QCOMPARE(QApplication::exec(), 0);
        // Reads the Widget after it was closed, so closing must hide it and not delete it.
        QVERIFY(!window->isVisible());
        QCOMPARE(guard.titles_and_texts(), QStringList());
    }

    void window_icon_data()
    {
        QTest::addColumn<QString>("icon_file");
        // The texts are only tags that window_icon() compares; with "none" it creates no file.
        QTest::newRow("missing icon file") << "none";
        QTest::newRow("icon file present") << "icon";
        // Reading it once held up the start for ever.
        QTest::newRow("FIFO of the icon's name") << "fifo";
    }

    void window_icon()
    {
        QFETCH(QString, icon_file);
        // The Widget from init() was built before the icon file could be prepared, so it is
        // dropped here and a new one is built once the path is set up.
        window.reset();
        const QString path = dir->file(QStringLiteral("velmora.ico"));
        // Clears the path for all three rows; when there is nothing to remove, the call returns
        // false and that is ignored.
        QFile::remove(path);
        if (icon_file == "icon") {
            QImage image(32, 32, QImage::Format_ARGB32);
            image.fill(Qt::blue);
            QVERIFY(image.save(path, "ICO"));
        } else if (icon_file == "fifo") {
            // Nothing ever opens this FIFO for writing, so a plain blocking open for reading
            // during the start would wait without end.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        }
        modal_script guard;
        window = std::make_unique<Widget>();
        // The pixmap must be null exactly when no real icon was written. For the FIFO row, getting
        // this far already shows that the start did not block.
        QCOMPARE(window->windowIcon().pixmap(QSize(32, 32)).isNull(), icon_file != "icon");
        QCOMPARE(guard.titles_and_texts(), QStringList());
        QFile::remove(path);
    }
};

QTEST_MAIN(tst_main_window)
#include "tst_main_window.moc"
