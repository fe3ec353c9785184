// The main window as a whole keeps the user's work: the question before
// closing, what Save writes after a .wvt file was opened, the shortcuts, the
// tab order, dropped files and a file named at start.
#include "core/language/language.h"
#include "gui/app/widget.h"
#include "gui/app/widget_ui.h"
#include "core/files/wvt_format.h"
#include "core/signal/plot_layout.h"

#include "modal_script.h"
#include "scratch_dir.h"

#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QUrl>
#include <QtTest>

#include <memory>

using test_support::modal_script;
using test_support::scratch_dir;

namespace {

// Stands for the scratch directory in texts of a data table.
const QString dir_placeholder = QStringLiteral("<dir>");

// A .wvt file whose values are written in several ways: blanks around them,
// a line break, a plus sign, a fraction, a number too large for a double and
// a word, all of which a save must give back as they read.
const QByteArray odd_values_wvt =
    "; made elsewhere\r\n"
    "[frequency] = 2500;\r\n"
    "[amplitude] = 3;\r\n"
    "[offset] = -0.5;\r\n"
    "[datarange] = -3,100 ;\r\n"
    "[length] = 8;\r\n"
    "[data] =\r\n"
    " 12,\r\n+7,0.50,1e999,abc,-3,100 ,\r\n42,";

// The part of a saved file after its [date] line.
QByteArray after_date(const QByteArray &file)
{
    const int date = file.indexOf("[date] = ");
    return date < 0 ? QByteArray() : file.mid(file.indexOf('\n', date) + 1);
}

// The plots up to the frames' right edge: labels that run past it are never
// erased, so what lies beyond depends on earlier drawings.
QImage framed(const QImage &plots)
{
    return plots.copy(0, 0, tonara::frames_width, tonara::frames_height);
}

QMimeData *file_drag(const QString &path)
{
    auto *data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(path)});
    return data;
}

} // namespace

class tst_window_commands : public QObject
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

    // With unsaved changes, closing asks the Open command's question with a
    // third answer; the window goes only once the work is saved or let go.
    void close_with_unsaved_changes_data()
    {
        QTest::addColumn<bool>("english");
        QTest::addColumn<QString>("answer"); // Yes, No, Cancel or Escape
        QTest::addColumn<QString>("save_as"); // for Yes: the name typed, "" cancels
        QTest::addColumn<QString>("warning"); // for Yes: the box after the dialog
        QTest::addColumn<bool>("closed");

        QTest::newRow("yes, saved") << true << "Yes" << "kept.wvt" << "" << true;
        QTest::newRow("yes, saved, Chinese") << false << "Yes" << "kept.wvt" << "" << true;
        QTest::newRow("yes, save cancelled") << true << "Yes" << "" << "" << false;
        QTest::newRow("yes, name too long")
            << true << "Yes" << "ninechars.wvt"
            << "\nfile name length should less than 8 character:\n" << false;
        QTest::newRow("no") << true << "No" << "" << "" << true;
        QTest::newRow("cancel") << true << "Cancel" << "" << "" << false;
        QTest::newRow("escape") << true << "Escape" << "" << "" << false;
    }

    void close_with_unsaved_changes()
    {
        QFETCH(bool, english);
        QFETCH(QString, answer);
        QFETCH(QString, save_as);
        QFETCH(QString, warning);
        QFETCH(bool, closed);

        add_row();
        english_mode = english;
        if (answer == "Escape") {
            modal_script script(modal_script::others::leave);
            script.handle<QMessageBox>([](QMessageBox *box) { QTest::keyClick(box, Qt::Key_Escape); });
            QVERIFY(!window->close());
            QVERIFY(script.done());
        } else {
            modal_script script;
        script.ignore(window.get()); // the shown main window is window-modal itself
            script.press(answer == "Yes" ? QMessageBox::Yes
                         : answer == "No" ? QMessageBox::No
                                          : QMessageBox::Cancel);
            if (answer == "Yes") {
                script.choose(save_as.isEmpty() ? QString() : dir->file(save_as));
                if (!warning.isEmpty())
                    script.press(QMessageBox::Ok);
            }
            QCOMPARE(window->close(), closed);
            QVERIFY(script.done());
            QCOMPARE(script.seen[0].title,
                     english ? QString("HV903 Waveform Edit") : QString("警告"));
            QCOMPARE(script.seen[0].text, english ? QString("Save Chanages to Waveform ?")
                                                  : QString("文件尚未保存，是否保存？ "));
            if (!warning.isEmpty())
                QCOMPARE(script.seen.last().text, warning);
        }
        english_mode = true;
        QCOMPARE(window->isVisible(), !closed);
        QCOMPARE(window->harmonic_model->rowCount(), 1);
        const bool written = answer == "Yes" && !save_as.isEmpty() && warning.isEmpty();
        QCOMPARE(dir->exists(save_as.isEmpty() ? QString("kept.wvt") : save_as), written);
        QCOMPARE(window->saved, written);
    }

    // After a .wvt file was opened, Save writes the file's values, not the
    // waveform the table made before; the saved file opens to the same view.
    void wvt_sourced_save_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("data"); // from the [datarange] line on

        QTest::newRow("odd value texts")
            << odd_values_wvt
            << QByteArray("[datarange] = -3,100;\r\r\n[length] = 8;\r\r\n[data] =\r\r\n"
                          "12,+7,0.50,0,0,-3,100,42,");
        QTest::newRow("no data range")
            << QByteArray("[length] = 3;\r\n[data] =\r\n5,6,7,")
            << QByteArray("[datarange] = 0,16383;\r\r\n[length] = 3;\r\r\n[data] =\r\r\n5,6,7,");
        tonara::wave_settings other;
        other.date = "2020-01-02 03:04:05";
        std::vector<double> ramp(tonara::sample_count);
        for (int i = 0; i < tonara::sample_count; ++i)
            ramp[std::size_t(i)] = i / 2;
        const QByteArray synthesized = QByteArray::fromStdString(
            tonara::compose_synthesized_wvt(other, ramp.data(), tonara::sample_count));
        QTest::newRow("made by another table") << synthesized << after_date(synthesized);
    }

    void wvt_sourced_save()
    {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, data);
        QVERIFY(dir->write("first.wvt", file));
        add_row(); // a table the file has nothing to do with

        {
            modal_script script;
            script.ignore(window.get()); // the shown main window is window-modal itself
            script.press(QMessageBox::No);
            script.choose(dir->file("first.wvt"));
            window->ui->open_file->click();
            QVERIFY(script.done());
        }
        const QImage first_view = framed(window->plot_area.image);
        window->frequency = 1234.0; // the settings in force when saving go in the header

        QVERIFY(window->write_wave_file(dir->file("second.wvt")));
        const QByteArray second = dir->read("second.wvt");
        QVERIFY(second.contains("[frequency] = 1234;\r\r\n"));
        QCOMPARE(after_date(second), data);

        modal_script again;
        again.ignore(window.get()); // the shown main window is window-modal itself
        again.choose(dir->file("second.wvt"));
        window->ui->open_file->click();
        QVERIFY(again.done());
        QVERIFY(framed(window->plot_area.image) == first_view);
        QVERIFY(window->write_wave_file(dir->file("third.wvt")));
        QCOMPARE(after_date(dir->read("third.wvt")), data);
    }

    // Undoing the first edit after an Open shows the opened file again, and
    // Save writes it again; redoing makes the table the waveform once more.
    void undo_back_to_an_opened_file()
    {
        QVERIFY(dir->write("first.wvt", odd_values_wvt));
        window->open_waveform(dir->file("first.wvt"));
        const QImage file_view = framed(window->plot_area.image);
        add_row();
        QVERIFY(framed(window->plot_area.image) != file_view);
        keys(QKeySequence(Qt::CTRL + Qt::Key_Z));
        QCOMPARE(window->harmonic_model->rowCount(), 0);
        QVERIFY(framed(window->plot_area.image) == file_view);
        QVERIFY(window->saved);
        QVERIFY(window->write_wave_file(dir->file("back.wvt")));
        QVERIFY(dir->read("back.wvt").endsWith("12,+7,0.50,0,0,-3,100,42,"));

        keys(QKeySequence(Qt::CTRL + Qt::Key_Y));
        QCOMPARE(window->harmonic_model->rowCount(), 1);
        QVERIFY(window->write_wave_file(dir->file("table.wvt")));
        QVERIFY(dir->read("table.wvt").contains("[length] = 32768;"));
    }

    // Opening a file starts a new history.
    void open_clears_the_history()
    {
        QVERIFY(dir->write("first.wvt", odd_values_wvt));
        add_row();
        window->saved = true;
        window->open_waveform(dir->file("first.wvt"));
        keys(QKeySequence(Qt::CTRL + Qt::Key_Z));
        QCOMPARE(window->harmonic_model->rowCount(), 0);
        QVERIFY(window->saved);
    }

    // Each shortcut does what its button does.
    void shortcuts_data()
    {
        QTest::addColumn<QKeySequence>("keys");
        QTest::addColumn<QString>("shown"); // title of the first modal window
        QTest::newRow("Ctrl+O") << QKeySequence(Qt::CTRL + Qt::Key_O) << "Open Waveform File";
        QTest::newRow("Ctrl+S") << QKeySequence(Qt::CTRL + Qt::Key_S) << "Save";
        QTest::newRow("Insert") << QKeySequence(Qt::Key_Insert) << "Add signal";
        QTest::newRow("Ctrl+N") << QKeySequence(Qt::CTRL + Qt::Key_N) << "Add signal";
        QTest::newRow("F1") << QKeySequence(Qt::Key_F1) << "About...";
    }

    void shortcuts()
    {
        QFETCH(QKeySequence, keys);
        QFETCH(QString, shown);
        QString title;
        modal_script script(modal_script::others::leave);
        script.handle<QDialog>([&title](QDialog *open) {
            title = open->windowTitle();
            open->reject();
        });
        this->keys(keys);
        QVERIFY(script.done());
        QCOMPARE(title, shown);
    }

    void delete_and_quit_shortcuts()
    {
        add_row();
        QTableView *table = window->ui->tableView;
        table->setCurrentIndex(window->harmonic_model->index(0, 0));
        keys(QKeySequence(Qt::Key_Delete));
        QCOMPARE(window->harmonic_model->rowCount(), 0);

        // Through the close question: Cancel keeps the window.
        modal_script script;
        script.ignore(window.get()); // the shown main window is window-modal itself
        script.press(QMessageBox::Cancel);
        keys(QKeySequence(Qt::CTRL + Qt::Key_Q));
        QVERIFY(script.done());
        QVERIFY(window->isVisible());
        window->saved = true;
        keys(QKeySequence(Qt::CTRL + Qt::Key_Q));
        QVERIFY(!window->isVisible());
    }

    // Delete in an entry field deletes a character, not a row.
    void delete_key_in_a_field()
    {
        add_row();
        window->ui->tableView->setCurrentIndex(window->harmonic_model->index(0, 0));
        QLineEdit *field = window->ui->line_amp;
        field->setFocus();
        field->setCursorPosition(0);
        QTest::keyClick(field, Qt::Key_Delete);
        QCOMPARE(field->text(), QString(" V"));
        QCOMPARE(window->harmonic_model->rowCount(), 1);
    }

    // Tab visits the table, the buttons row by row, then the fields; the row
    // the keys act on shows as soon as the table has the focus.
    void tab_order()
    {
        add_row();
        add_row();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        window->ui->line_offset->setFocus(Qt::TabFocusReason);
        QStringList visited;
        for (int i = 0; i < 12; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(visited, (QStringList{"tableView", "add_signal", "del_signal", "clear_signal",
                                       "help", "open_file", "save_file", "about_software", "Quit",
                                       "line_freq", "line_amp", "line_offset"}));

        window->ui->line_offset->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCoreApplication::processEvents();
        const QModelIndexList rows = window->ui->tableView->selectionModel()->selectedRows();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().row(), window->ui->tableView->currentIndex().row());
    }

    // A dropped .wvt or .csv file is opened as Open would, after the question
    // when there are unsaved changes; of another kind, a box says why it is
    // not read and nothing changes.
    void drop_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("unsaved");
        QTest::addColumn<bool>("taken");
        QTest::newRow(".wvt") << "drop.wvt" << false << true;
        QTest::newRow(".wvt, unsaved") << "drop.wvt" << true << true;
        QTest::newRow(".CSV") << "drop.CSV" << false << true;
        QTest::newRow(".txt, unsaved") << "drop.txt" << true << false;
    }

    void drop()
    {
        QFETCH(QString, name);
        QFETCH(bool, unsaved);
        QFETCH(bool, taken);
        const QByteArray csv = "x\n1,,,,,4\n2\n3\n4\n";
        QVERIFY(dir->write(name, name.endsWith(".wvt") ? odd_values_wvt : csv));
        if (unsaved)
            add_row();

        std::unique_ptr<QMimeData> data(file_drag(dir->file(name)));
        QDragEnterEvent enter(QPoint(100, 300), Qt::CopyAction, data.get(), Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(window.get(), &enter);
        QVERIFY(enter.isAccepted());
        const QString path_before = window->open_path;

        modal_script script;
        script.ignore(window.get()); // the shown main window is window-modal itself
        if (taken && unsaved)
            script.press(QMessageBox::No);
        if (!taken)
            script.press(QMessageBox::Ok);
        QDropEvent drop(QPointF(100, 300), Qt::CopyAction, data.get(), Qt::LeftButton,
                        Qt::NoModifier);
        QApplication::sendEvent(window.get(), &drop);
        QVERIFY(drop.isAccepted());
        if (!taken) {
            QTRY_VERIFY(script.done());
            QCOMPARE(script.seen.size(), 1); // no question: nothing would be lost
            QVERIFY(script.seen[0].text.contains("drop.txt"));
            QCOMPARE(window->open_path, path_before);
            QCOMPARE(window->harmonic_model->rowCount(), 1);
            QVERIFY(!window->saved);
            return;
        }
        QTRY_COMPARE(window->open_path, dir->file(name));
        QVERIFY(script.done());
        QCOMPARE(script.seen.size(), unsaved ? 1 : 0);
        QCOMPARE(window->harmonic_model->rowCount(), 0);
        QVERIFY(window->saved);
        QCOMPARE(window->file_length, name.endsWith(".wvt") ? 8 : 4);
    }

    // `tonara FILE`: the file is opened as Open would, with its messages.
    void file_argument_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message"); // empty: none
        QTest::newRow("accepted") << "start.wvt" << odd_values_wvt << "";
        QTest::newRow("refused") << "bad.wvt" << QByteArray("[length] = 0;") << "\n file error! \n";
        QTest::newRow("wrong suffix")
            << "notes.txt" << QByteArray("hello")
            << dir_placeholder + "/notes.txt\nis neither a waveform file (.wvt) nor a CSV file (.csv).";
    }

    void file_argument()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        QVERIFY(dir->write(name, bytes));
        modal_script script;
        script.ignore(window.get()); // the shown main window is window-modal itself
        if (!message.isEmpty())
            script.press(QMessageBox::Ok);
        window->open_from_command_line({"tonara", dir->file(name)});
        QVERIFY(script.done());
        QCOMPARE(script.seen.size(), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty())
            QCOMPARE(script.seen[0].text, QString(message).replace(dir_placeholder, dir->path()));
        // A file that is not opened leaves everything, the start path too.
        QCOMPARE(window->open_path, name == "start.wvt" ? dir->file(name) : QString("harmonic"));
        QCOMPARE(window->frequency, name == "start.wvt" ? 2500.0 : 1000.0);
    }

private:
    // One row through the add dialog, leaving unsaved changes.
    void add_row()
    {
        modal_script script(modal_script::others::leave);
        script.handle<Dialog>([](Dialog *open) {
            QTest::mouseClick(open->findChild<QPushButton *>("dialog_ok"), Qt::LeftButton);
        });
        window->ui->add_signal->click();
        QVERIFY(script.done());
        QVERIFY(!window->saved);
    }

    // Shortcuts reach only the active window; a closed dialog may have left none.
    void keys(const QKeySequence &sequence)
    {
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QTest::keySequence(window.get(), sequence);
    }

    std::unique_ptr<scratch_dir> dir;
    std::unique_ptr<Widget> window;
};

QTEST_MAIN(tst_window_commands)
#include "tst_window_commands.moc"
