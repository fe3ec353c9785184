// The window as one document: the title and its unsaved-changes marker
// follow every way a file comes in or goes out, the add dialog confirms with
// Enter, added rows are shown, the toolkit's own texts follow the language,
// the desktop's log-out asks, and the table's context menu offers undo,
// redo, recent files and what other features add.
#include "gui/app/widget.h"

#include "core/common/text_pair.h"
#include "gui/files/recent_files.h"
#include "modal_script.h"
#include "scratch_dir.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>

using test_support::modal_script;

namespace {

const QByteArray small_wvt = "[frequency] = 2500;\r\n[amplitude] = 5;\r\n[offset] = 0;\r\n"
                             "[date] = 2024-01-01 00:00:00;\r\n[datarange] = 0,16383;\r\n"
                             "[length] = 4;\r\n[data] =\r\n0,16383,8191,0,\r\n";

// Answers the next popup menu: hands it to the handler, which triggers an
// entry or closes the menu; fails the wait when no menu comes.
class menu_script
{
public:
    explicit menu_script(std::function<void(QMenu *)> handler) : handler(std::move(handler))
    {
        QObject::connect(&poll, &QTimer::timeout, [this] { look(); });
        poll.start(10);
    }
    bool seen = false;

private:
    void look()
    {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu || seen)
            return;
        seen = true;
        poll.stop();
        handler(menu);
    }
    std::function<void(QMenu *)> handler;
    QTimer poll;
};

QAction *entry(QMenu *menu, const QString &object_name)
{
    for (QAction *action : menu->actions())
        if (action->objectName() == object_name)
            return action;
    return nullptr;
}

} // namespace

class tst_document_window : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test_support::scratch_dir> dir;
    std::unique_ptr<Widget> window;

    QTableView *table() { return window->findChild<QTableView *>("tableView"); }

    void click(const char *button) { window->findChild<QPushButton *>(button)->click(); }

    // Add through the dialog as a user does: type the proportion, press Enter.
    void add_by_enter(const QString &proportion)
    {
        modal_script script;
        script.handle<QDialog>([proportion](QDialog *dialog) {
            QLineEdit *field = dialog->findChild<QLineEdit *>("amplitude");
            if (dialog->focusWidget() != field || field->selectedText() != field->text())
                return; // left open: the script fails
            QTest::keyClicks(field, proportion);
            QTest::keyClick(field, Qt::Key_Return);
        });
        click("add_signal");
        QVERIFY2(script.done(), qPrintable(script.titles_and_texts().join(" | ")));
    }

    // Sends the context-menu request the right button or the Menu key gives.
    void open_table_menu(std::function<void(QMenu *)> handler)
    {
        menu_script script(std::move(handler));
        QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(5, 5));
        QApplication::sendEvent(table()->viewport(), &request);
        QTRY_VERIFY(script.seen);
    }

    // Undo from the table's menu.
    void undo()
    {
        open_table_menu([](QMenu *menu) {
            if (QAction *undo = entry(menu, "undo"))
                undo->trigger();
            menu->close();
        });
    }

    QString title_of(const QString &path)
    {
        return QFileInfo(path).canonicalFilePath() + QStringLiteral("[*]");
    }

private slots:
    void init()
    {
        english_mode = true;
        dir = std::make_unique<test_support::scratch_dir>();
        QVERIFY(dir->valid());
        recent_files().clear();
        window = std::make_unique<Widget>();
    }

    void cleanup()
    {
        window.reset();
        dir.reset();
        english_mode = true;
    }

    // However a file comes in, it becomes the title and what Save proposes,
    // and no unsaved changes are marked.
    void opened_file_is_the_title_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("Open") << "open";
        QTest::newRow("argument") << "argument";
        QTest::newRow("drop") << "drop";
    }

    void opened_file_is_the_title()
    {
        QFETCH(QString, way);
        QVERIFY(dir->write("shown.wvt", small_wvt));
        const QString path = dir->file("shown.wvt");
        if (way == "open") {
            modal_script script;
            script.choose(path);
            click("open_file");
            QVERIFY(script.done());
        } else if (way == "argument") {
            window->open_from_command_line({"tonara", path});
        } else {
            QMimeData data;
            data.setUrls({QUrl::fromLocalFile(path)});
            QDragEnterEvent enter(QPoint(100, 300), Qt::CopyAction, &data, Qt::LeftButton,
                                  Qt::NoModifier);
            QApplication::sendEvent(window.get(), &enter);
            QDropEvent drop(QPointF(100, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(window.get(), &drop);
        }
        QTRY_COMPARE(window->windowTitle(), title_of(path));
        QVERIFY(!window->isWindowModified());
        QCOMPARE(window->save_name.value(), QFileInfo(path).canonicalFilePath());

        // Save then proposes the file shown, not an earlier one.
        modal_script script;
        script.cancel();
        click("save_file");
        QVERIFY(script.done());
        QCOMPARE(script.seen[0].start, QFileInfo(path).canonicalFilePath());
    }

    // An opened CSV file is the title; Save proposes the .wvt beside it.
    void opened_csv_proposes_a_wvt()
    {
        QVERIFY(dir->write("scope.csv", "x\n1,,,,,4\n2\n3\n4\n"));
        window->open_from_command_line({"tonara", dir->file("scope.csv")});
        QCOMPARE(window->windowTitle(), title_of(dir->file("scope.csv")));
        QCOMPARE(window->save_name.value(),
                 QFileInfo(dir->file("scope.csv")).canonicalPath() + "/scope.wvt");
    }

    // The marker comes with an edit, goes with the undo back to the saved
    // state and with a save.
    void marker_follows_the_saved_state()
    {
        add_by_enter("50");
        QVERIFY(window->isWindowModified());
        {
            modal_script save;
            save.choose(dir->file("wave.wvt"));
            click("save_file");
            QVERIFY(save.done());
        }
        QCOMPARE(window->windowTitle(), title_of(dir->file("wave.wvt")));
        QVERIFY(!window->isWindowModified());

        add_by_enter("20");
        QVERIFY(window->isWindowModified());
        undo();
        QVERIFY(!window->isWindowModified());
        QVERIFY(window->saved);
        undo();
        QVERIFY(window->isWindowModified()); // before the saved state: unsaved again
    }

    // Enter in a field confirms after the checks; a wrong value keeps the
    // dialog open with its warning; Escape cancels.
    void add_dialog_keys()
    {
        add_by_enter("50");
        QCOMPARE(window->harmonic_model->rowCount(), 1);
        QCOMPARE(window->harmonic_model->item(0, 1)->text(), QString("50"));

        modal_script script;
        script.handle<QDialog>([](QDialog *dialog) {
            QLineEdit *field = dialog->findChild<QLineEdit *>("amplitude");
            QTest::keyClicks(field, "500");
            // After this step: the range warning opens a modal loop of its own.
            QTimer::singleShot(0, field, [field] { QTest::keyClick(field, Qt::Key_Return); });
        });
        script.handle<QMessageBox>([](QMessageBox *box) {
            box->button(QMessageBox::Yes)->click();
            // The dialog stays open; Escape then cancels it.
            QTimer::singleShot(0, [] {
                QWidget *open = QApplication::activeModalWidget();
                if (open && open->inherits("Dialog"))
                    QTest::keyClick(open, Qt::Key_Escape);
            });
        });
        click("add_signal");
        QVERIFY(script.done());
        QCOMPARE(window->harmonic_model->rowCount(), 1);
        QCOMPARE(script.seen.value(1).text, QString("Amplitude data error !"));
    }

    // Every added row is shown and selected, the 98th too.
    void added_rows_are_shown()
    {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        for (int i = 0; i < 98; ++i)
            add_by_enter("10");
        QCOMPARE(window->harmonic_model->rowCount(), 98);
        QCOMPARE(table()->currentIndex().row(), 97);
        QVERIFY(table()->selectionModel()->isRowSelected(97, QModelIndex()));
        const QRect last = table()->visualRect(window->harmonic_model->index(97, 0));
        QVERIFY(table()->viewport()->rect().contains(last));

        // Delete takes the selected last row and leaves the one above current.
        click("del_signal");
        QCOMPARE(window->harmonic_model->rowCount(), 97);
        QCOMPARE(table()->currentIndex().row(), 96);
    }

    // In Chinese the toolkit's own buttons speak Chinese; back in English,
    // English again the next time a box appears.
    void toolkit_texts_follow_the_language_data()
    {
        QTest::addColumn<bool>("english");
        QTest::addColumn<QString>("yes");
        QTest::newRow("Chinese") << false << QString::fromUtf8("是(&Y)");
        QTest::newRow("English") << true << QString("&Yes");
    }

    void toolkit_texts_follow_the_language()
    {
        QFETCH(bool, english);
        QFETCH(QString, yes);
        click("help"); // to Chinese
        if (english)
            click("help");
        add_by_enter("50");
        QString shown;
        modal_script script;
        script.handle<QMessageBox>([&shown](QMessageBox *box) {
            shown = box->button(QMessageBox::Yes)->text();
            box->button(QMessageBox::Cancel)->click();
        });
        QVERIFY(!window->close());
        QVERIFY(script.done());
        QCOMPARE(shown, yes);
    }

    // The desktop's log-out with unsaved work asks the closing question: Yes
    // saves and lets the session end, No lets it end, Cancel (or a Save that
    // wrote nothing) keeps it.
    void log_out_asks_data()
    {
        QTest::addColumn<bool>("english");
        QTest::addColumn<QString>("answer");  // Yes, No or Cancel
        QTest::addColumn<QString>("save_as"); // for Yes: the name typed, "" cancels
        QTest::addColumn<bool>("may_end");

        QTest::newRow("yes, saved") << true << "Yes" << "kept.wvt" << true;
        QTest::newRow("yes, saved, Chinese") << false << "Yes" << "kept.wvt" << true;
        QTest::newRow("yes, save cancelled") << true << "Yes" << "" << false;
        QTest::newRow("no") << true << "No" << "" << true;
        QTest::newRow("cancel") << true << "Cancel" << "" << false;
    }

    void log_out_asks()
    {
        QFETCH(bool, english);
        QFETCH(QString, answer);
        QFETCH(QString, save_as);
        QFETCH(bool, may_end);

        add_by_enter("50");
        english_mode = english;
        modal_script script;
        script.press(answer == "Yes" ? QMessageBox::Yes
                     : answer == "No" ? QMessageBox::No
                                      : QMessageBox::Cancel);
        if (answer == "Yes")
            script.choose(save_as.isEmpty() ? QString() : dir->file(save_as));
        QCOMPARE(window->answer_session_end(true), may_end);
        QVERIFY2(script.done(), qPrintable(script.titles_and_texts().join(" | ")));
        QCOMPARE(script.seen[0].title, english ? QString("HV903 Waveform Edit") : QString("警告"));
        QCOMPARE(script.seen[0].text, english ? QString("Save Chanages to Waveform ?")
                                              : QString("文件尚未保存，是否保存？ "));
        const bool written = answer == "Yes" && !save_as.isEmpty();
        QCOMPARE(dir->exists("kept.wvt"), written);
        QCOMPARE(bool(window->saved), written);
        QCOMPARE(window->harmonic_model->rowCount(), 1);
    }

    // Saved work, or a desktop that gives no leave to ask: no question, and
    // the session may end.
    void log_out_without_question_data()
    {
        QTest::addColumn<bool>("unsaved");
        QTest::addColumn<bool>("interaction_allowed");

        QTest::newRow("saved") << false << true;
        QTest::newRow("no leave to ask") << true << false;
    }

    void log_out_without_question()
    {
        QFETCH(bool, unsaved);
        QFETCH(bool, interaction_allowed);

        if (unsaved)
            add_by_enter("50");
        modal_script script;
        QVERIFY(window->answer_session_end(interaction_allowed));
        QVERIFY2(script.done(), qPrintable(script.titles_and_texts().join(" | ")));
        QCOMPARE(bool(window->saved), !unsaved);
    }

    // The menu's Undo names the command it undoes and undoes it.
    void menu_undo_names_the_command()
    {
        add_by_enter("50");
        QString undo_text;
        open_table_menu([&undo_text](QMenu *menu) {
            QAction *undo = entry(menu, "undo");
            undo_text = undo ? undo->text() : QString();
            if (undo)
                undo->trigger();
            menu->close();
        });
        QCOMPARE(undo_text, QString("Undo Add harmonic 2"));
        QTRY_COMPARE(window->harmonic_model->rowCount(), 0);
    }

    // Another feature's entries come after the window's own, with the row.
    void menu_takes_other_entries()
    {
        add_by_enter("50");
        int row_seen = -2;
        window->add_table_menu_entries([&row_seen](QMenu &menu, int row) {
            row_seen = row;
            menu.addAction("Fit a shape")->setObjectName("fit");
        });
        bool listed = false;
        open_table_menu([&listed](QMenu *menu) {
            listed = entry(menu, "fit") != nullptr && menu->actions().first()->objectName() == "undo";
            menu->close();
        });
        QVERIFY(listed);
        QCOMPARE(row_seen, 0);
    }

    // A whole table put in at once is one command: one undo brings the old
    // table and the free orders back.
    void replaced_table_is_one_undo()
    {
        add_by_enter("50");
        auto *orders = window->add_dialog.findChild<QComboBox *>("num_box");
        const QStringList orders_before = window->add_dialog.order_entries();
        window->replace_table({{"3", "33.3", "0"}, {"5", "20", "180"}}, "Square wave");
        QCOMPARE(window->harmonic_model->rowCount(), 2);
        QCOMPARE(orders->findText("3"), -1);
        QCOMPARE(orders->findText("2"), 0); // free again
        QVERIFY(!window->saved);
        undo();
        QCOMPARE(window->harmonic_model->rowCount(), 1);
        QCOMPARE(window->add_dialog.order_entries(), orders_before);
    }

    // Files opened or saved are offered again from the menu, newest first;
    // one gone since is said and taken off.
    void recent_files_are_offered()
    {
        QVERIFY(dir->write("one.wvt", small_wvt));
        QVERIFY(dir->write("two.wvt", small_wvt));
        window->open_from_command_line({"tonara", dir->file("one.wvt")});
        window->open_from_command_line({"tonara", dir->file("two.wvt")});
        window.reset();
        window = std::make_unique<Widget>(); // the list outlives the window

        QStringList listed;
        open_table_menu([&listed](QMenu *menu) {
            auto *recent = menu->findChild<QMenu *>("recent_files");
            for (QAction *action : recent->actions())
                listed << action->text();
            recent->actions().at(1)->trigger(); // one.wvt
            menu->close();
        });
        QCOMPARE(listed.size(), 2);
        QVERIFY(listed[0].endsWith("two.wvt"));
        QVERIFY(listed[1].endsWith("one.wvt"));
        QTRY_COMPARE(window->windowTitle(), title_of(dir->file("one.wvt")));

        QVERIFY(QFile::remove(dir->file("two.wvt")));
        modal_script script;
        script.press(QMessageBox::Ok);
        open_table_menu([](QMenu *menu) {
            auto *recent = menu->findChild<QMenu *>("recent_files");
            recent->actions().at(1)->trigger(); // two.wvt, now gone
            menu->close();
        });
        QTRY_VERIFY(script.done());
        QVERIFY(script.seen[0].text.contains("no longer exists"));
        QCOMPARE(window->windowTitle(), title_of(dir->file("one.wvt")));
        open_table_menu([&listed](QMenu *menu) {
            listed.clear();
            for (QAction *action : menu->findChild<QMenu *>("recent_files")->actions())
                listed << action->text();
            menu->close();
        });
        QCOMPARE(listed.size(), 1);
        QVERIFY(listed[0].endsWith("one.wvt"));
    }
};

QTEST_MAIN(tst_document_window)
#include "tst_document_window.moc"
