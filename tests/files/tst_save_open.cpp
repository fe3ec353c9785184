// Save and Open through the window: the real file dialogs and message boxes
// are driven, the files on disk and the window's state checked.
#include "core/language/language.h"
#include "gui/app/widget.h"
#include "core/files/csv_format.h"
#include "core/files/wvt_format.h"

#include "modal_script.h"
#include "scratch_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QtTest>

#include <memory>
#include <sys/stat.h>

using test_support::modal_script;

namespace {

// A file that cannot be opened gives the same empty array as an empty one, so callers compare with
// content that is not empty.
QByteArray read_file(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// WriteOnly empties a file that already exists. The QFile closes when the function returns, so the
// bytes are in place before the window opens the path.
bool write_file(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// When the fixture is not found the path is empty and so is the result. The test then fails at a
// later check of the content, not here.
QByteArray fixture(const QString &name)
{
    return read_file(QFINDTESTDATA(QStringLiteral("fixtures/") + name));
}

// The date line is the one thing a save does not fix in advance.
QByteArray date_line(const QByteArray &file)
{
    // The cut runs through the line feed, so the line end can be checked as well. Without a date
    // line the result is empty.
    const int start = file.indexOf("[date] = ");
    return start < 0 ? QByteArray() : file.mid(start, file.indexOf('\n', start) + 1 - start);
}

std::string date_of(const QByteArray &file)
{
    // "[date] = " takes 9 characters, and the date and time after it 19, as in "2024-05-17
    // 14:03:09". The semicolon and the line end are left out.
    return date_line(file).mid(9, 19).toStdString();
}

} // namespace

// Each test gets a new window and a new scratch directory. A test puts the window into a state,
// queues the answers to the coming dialogs in a modal_script, and then clicks a button or calls a
// read or write method directly. The script keeps what each dialog showed in seen, in order of
// appearance, and the test compares that, the files on disk and the window's fields. Some tests
// set fields such as csv_loaded or open_path by hand to reach a state without opening a file
// first.
class tst_save_open : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void save_writes_the_synthesised_waveform();
    void name_rule_data();
    void name_rule();
    void failed_saves_data();
    void failed_saves();
    void cancelled_save_says_nothing();
    void second_save_starts_at_the_first_file();
    void csv_sourced_save();
    void csv_source_gone_keeps_the_old_file();
    void open_wvt_shows_its_header();
    void open_rejected_wvt_changes_nothing();
    void open_csv_then_save();
    void reader_chosen_by_path_data();
    void reader_chosen_by_path();
    void prompt_answered_no_data();
    void prompt_answered_no();
    void prompt_yes_then_cancelled_save();
    void cancelled_open_changes_nothing();
    void unreadable_file_is_reported_data();
    void unreadable_file_is_reported();
    void special_file_is_refused_data();
    void special_file_is_refused();
    void value_line_cut_off_keeps_the_setting_data();
    void value_line_cut_off_keeps_the_setting();
    void csv_samples_too_long_for_a_value_are_not_saved();
    void csv_with_an_overlong_sample_line_is_refused();

private:
    void add_row(const QString &order, const QString &proportion, const QString &phase);
    void click(const char *button);
    QString path(const QString &name) const { return scratch->file(name); }

    // Declared before the window, and so destroyed after it: the directory outlives the window
    // even without cleanup().
    std::unique_ptr<test_support::scratch_dir> scratch;
    std::unique_ptr<Widget> window;
};

// Qt Test calls this before every test and before every data row, so rows cannot see each other's
// files or window state.
void tst_save_open::init()
{
    // This flag is global, and some tests switch it to Chinese. A failed check returns from the
    // test at once, so the flag is set again here and not left to the test that changed it.
    english_mode = true;
    scratch = std::make_unique<test_support::scratch_dir>();
    QVERIFY(scratch->valid()); // the settings file goes here
    window = std::make_unique<Widget>();
}

// The window goes first, while the directory with its settings file still exists.
void tst_save_open::cleanup()
{
    window.reset();
    scratch.reset();
}

// Puts a harmonic into the table without the add dialog. The model is filled directly, so the
// waveform must be computed by hand afterwards, and saved is cleared so that the next Open asks
// about unsaved changes.
void tst_save_open::add_row(const QString &order, const QString &proportion, const QString &phase)
{
    auto cell = [](const QString &text) { return new QStandardItem(text); };
    // The model takes ownership of the three items.
    window->harmonic_model->appendRow({cell(order), cell(proportion), cell(phase)});
    window->synthesize_wave();
    window->saved = false;
}

// Finds the button by its object name. The click runs the whole Save or Open, dialogs included,
// before it returns, so the answers must be queued beforehand. A failed check in here leaves only
// this helper. The calling test goes on and notices it at its own checks.
void tst_save_open::click(const char *button)
{
    auto *push = window->findChild<QPushButton *>(button);
    QVERIFY(push);
    push->click();
}

void tst_save_open::save_writes_the_synthesised_waveform()
{
    add_row("3", "50", "90");
    // The fields are set directly, without the line edits. 1500000 is a value that %g would write
    // with an exponent.
    window->frequency = 1500000;
    window->amplitude = 0.5;
    window->dc_offset = -0.25;
    modal_script script;
    script.choose(path("wave.wvt"));
    click("save_file");
    // Checked before seen is indexed, so that a dialog that did not come up is reported here and
    // not by a bad index.
    QVERIFY(script.done());
    QCOMPARE(script.seen[0].title, QString("Save"));
    QCOMPARE(script.seen[0].filters, QStringList{"File (*.wvt)"});

    const QByteArray written = read_file(path("wave.wvt"));
    // The time of the save is not known beforehand, so the date is taken from the written file.
    // All other bytes can then be compared at once with what compose_synthesized_wvt gives for the
    // window's own samples.
    tonara::wave_settings settings{1500000, 0.5, -0.25, date_of(written)};
    QCOMPARE(written, QByteArray::fromStdString(tonara::compose_synthesized_wvt(
                          settings, window->wave_data.data(), tonara::sample_count)));
    // The comparison above took the date from the file itself and so cannot judge it. Its form is
    // checked here, with the line end of two CR and one LF.
    QVERIFY(QRegularExpression("^\\[date\\] = \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d;\r\r\n$")
                .match(QString::fromLatin1(date_line(written)))
                .hasMatch());
    // Asked only after the save, because canonicalFilePath() is empty for a file that does not
    // exist.
    const QString canonical = QFileInfo(path("wave.wvt")).canonicalFilePath();
    QCOMPARE(window->save_name, canonical);
    // "[*]" is the place where Qt shows the mark for unsaved changes. windowTitle() returns it as
    // it was set.
    QCOMPARE(window->windowTitle(), canonical + "[*]");
    QVERIFY(!window->isWindowModified());
    QVERIFY(window->saved);
}

// The limit is 8 characters before ".wvt". The rows go to both sides of it, with and without a
// suffix, and add two longer names that are saved all the same.
void tst_save_open::name_rule_data()
{
    QTest::addColumn<QString>("directory");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("saved");
    QTest::newRow("8 characters") << "" << "abcdefgh.wvt" << true;
    QTest::newRow("9 characters") << "" << "abcdefghi.wvt" << false;
    // The name has 12 characters before the suffix and is still saved: with .WVT in capitals the
    // limit does not apply.
    QTest::newRow("suffix in capitals") << "" << "LONGFILENAME.WVT" << true;
    // The name has 13 characters before its suffix and is saved, because an earlier ".wvt" stands
    // in the path.
    QTest::newRow(".wvt in the directory part") << "old.wvt.d" << "averylongname.wvt" << true;
    // Without a suffix the name gets .wvt, and the rule counts the name before it.
    QTest::newRow("no suffix") << "" << "wave" << true;
    QTest::newRow("no suffix, 9 characters") << "" << "abcdefghi" << false;
}

void tst_save_open::name_rule()
{
    QFETCH(QString, directory);
    QFETCH(QString, name);
    QFETCH(bool, saved);
    // The dialog is given a path inside this directory, so it has to exist first. For an empty
    // entry "." names the scratch directory itself.
    QVERIFY(QDir(scratch->path()).mkpath(directory.isEmpty() ? "." : directory));
    const QString target = path(directory.isEmpty() ? name : directory + "/" + name);
    // The file to expect on disk. The suffix is looked for in the name alone, so a point in the
    // directory part does not count: "wave" becomes "wave.wvt" and "LONGFILENAME.WVT" stays as it
    // is.
    const QString written = QFileInfo(name).suffix().isEmpty() ? target + ".wvt" : target;
    add_row("2", "10", "0");

    modal_script script;
    script.choose(target);
    // A refused name brings up a warning after the Save dialog, which needs an answer of its own.
    if (!saved)
        script.press(QMessageBox::Ok);
    click("save_file");
    QVERIFY(script.done());
    // Works in both directions: an accepted name must have its file, and a refused one must not
    // leave any. On failure the message lists the directory and the name the window holds.
    QVERIFY2(QFile::exists(written) == saved,
             qPrintable(QDir(scratch->path()).entryList().join(' ') + " / " + window->save_name));
    QCOMPARE(window->saved, saved);
    if (!saved) {
        QCOMPARE(script.seen[1].title, QString("warning"));
        QCOMPARE(script.seen[1].text, QString("\nfile name length should less than 8 character:\n"));
        QVERIFY(script.seen[1].has_parent);
        QCOMPARE(window->save_name, written); // the name chosen is remembered
    }
}

// An empty reason stands for a text that comes from the system and is not fixed here. For such
// rows the test only asks that some reason follows the fixed part of the message.
void tst_save_open::failed_saves_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing directory") << "missing/a.wvt" << "";
    QTest::newRow("target is a directory") << "dir.wvt" << "";
    // Once replaced by a regular file.
    QTest::newRow("target is a FIFO") << "fifo.wvt" << "it is a FIFO, not a regular file";
}

void tst_save_open::failed_saves()
{
    QFETCH(QString, target);
    QFETCH(QString, reason);
    // Makes a directory with a waveform file's name. Both obstacles are set up for every row, and
    // the checks at the end look at both.
    QVERIFY(QDir(scratch->path()).mkpath("dir.wvt"));
    // mkfifo fails if the name is taken. That cannot happen here, since each row starts with a new
    // scratch directory.
    QCOMPARE(::mkfifo(QFile::encodeName(path("fifo.wvt")).constData(), 0600), 0);
    add_row("2", "10", "0");
    const QString title = window->windowTitle();

    modal_script script;
    // The dialog itself would not hand back such a path; the writer is what
    // must cope with it.
    target = path(target);
    script.press(QMessageBox::Ok);
    QVERIFY(!window->write_wave_file(target));
    QVERIFY(script.done());

    const auto &box = script.seen.last();
    QCOMPARE(box.title, QString("save file"));
    QVERIFY2(box.text.startsWith(QString("can't save file %1:\n ").arg(target)), qPrintable(box.text));
    // A known reason must match the whole text. Otherwise the box text has to be longer than its
    // fixed beginning.
    if (!reason.isEmpty())
        QCOMPARE(box.text, QString("can't save file %1:\n %2").arg(target, reason));
    else
        QVERIFY(box.text.size() > QString("can't save file %1:\n ").arg(target).size());
    // After a failed save the waveform still counts as unsaved and the title names no new file.
    QVERIFY(!window->saved);
    QCOMPARE(window->windowTitle(), title);
    QVERIFY(QFileInfo(path("dir.wvt")).isDir());
    struct stat fifo{};
    // A writer that puts a finished file in the target's place would turn the FIFO into a regular
    // file. stat() looks at the kind without opening the FIFO, which could block.
    QCOMPARE(::stat(QFile::encodeName(path("fifo.wvt")).constData(), &fifo), 0);
    QVERIFY(S_ISFIFO(fifo.st_mode));
}

// A cancelled Save dialog says nothing and changes nothing, the name the
// next Save proposes included.
void tst_save_open::cancelled_save_says_nothing()
{
    add_row("2", "10", "0");
    const QString title = window->windowTitle();
    const QString proposed = window->save_name;
    modal_script script;
    script.cancel();
    click("save_file");
    QVERIFY(script.done());
    // One dialog and no more: no message follows the cancelled one.
    QCOMPARE(script.seen.size(), 1);
    QVERIFY(!window->saved);
    QVERIFY(window->isWindowModified());
    QCOMPARE(window->windowTitle(), title);
    QCOMPARE(window->save_name, proposed);
}

// The second dialog must start at the file saved first, named by its canonical path and not by the
// path that was typed.
void tst_save_open::second_save_starts_at_the_first_file()
{
    // Creates the directory "sub". The detour through ".." gives the same place a second spelling
    // for the first save.
    QVERIFY(QDir(scratch->path()).mkpath("sub/../sub"));
    modal_script script;
    // Both answers are queued ahead, and each click uses one.
    script.choose(path("sub/../sub/first.wvt")); // canonical form differs
    script.choose(path("second.wvt"));
    click("save_file");
    click("save_file");
    QVERIFY(script.done());
    const QString canonical = QFileInfo(path("sub/first.wvt")).canonicalFilePath();
    QCOMPARE(script.seen[1].start, canonical);
    QVERIFY(QFile::exists(path("second.wvt")));
}

// Saves a waveform that came from a CSV file. The samples are read again from open_path during the
// save, while the range comes from the window's fields.
void tst_save_open::csv_sourced_save()
{
    QVERIFY(write_file(path("scope.csv"), fixture("scope.csv")));
    window->csv_loaded = true;
    window->open_path = path("scope.csv");
    // The upper limit is not the one the CSV reader finds for this file, which open_csv_then_save
    // shows to be 0.25001. The 0.12346 in the output therefore proves that the field was used.
    window->datarange_min = -0.50001;
    window->datarange_max = 0.12346;
    QVERIFY(window->write_wave_file(path("from_csv.wvt")));

    const QByteArray written = read_file(path("from_csv.wvt"));
    QVERIFY(written.contains("[datarange] = -0.50001,0.12346;\r\r\n[length] = 4;\r\r\n"
                             "[data] =\r\r\n0.12346,-0.50000,0.25000,0.00000,"));
    QVERIFY(written.endsWith("0.00000,"));
    // The length was not set beforehand: the save itself stores the number of samples read from
    // the source.
    QCOMPARE(window->file_length, 4);
    QVERIFY(window->saved);
}

// When the CSV file has gone, the save must stop before it touches the target. The old content
// would be lost if the target were emptied first.
void tst_save_open::csv_source_gone_keeps_the_old_file()
{
    const QByteArray old = "the previous file";
    QVERIFY(write_file(path("keep.wvt"), old));
    window->csv_loaded = true;
    window->open_path = path("gone.csv");
    window->saved = false;

    modal_script script;
    script.press(QMessageBox::Ok);
    QVERIFY(!window->write_wave_file(path("keep.wvt")));
    QVERIFY(script.done());
    QCOMPARE(script.seen[0].title, QString("file is not exist"));
    QVERIFY(script.seen[0].text.startsWith(QString("can't open file %1:\n ").arg(path("gone.csv"))));
    QCOMPARE(read_file(path("keep.wvt")), old);
    QVERIFY(!window->saved);
}

void tst_save_open::open_wvt_shows_its_header()
{
    QVERIFY(write_file(path("hand.wvt"), fixture("hand_made.wvt")));
    // The row gives the table something to lose, since opening a .wvt file must empty it. Setting
    // saved afterwards keeps the question about unsaved changes away.
    add_row("5", "20", "0");
    window->saved = true;
    const auto wave_before = window->wave_data;
    // A deep copy, so that drawing into the window's image later cannot change the picture kept
    // for comparison.
    const QImage plots_before = window->plot_area.image.copy();

    modal_script script;
    script.choose(path("hand.wvt"));
    click("open_file");
    QVERIFY(script.done());
    QCOMPARE(script.seen[0].title, QString("Open Waveform File"));
    QCOMPARE(script.seen[0].filters,
             (QStringList{"Harmonic(*.wvt)", "CSV (comma delimited)(*.csv)"}));

    // The header's values reach both the numbers and the fields, where the unit follows the size:
    // 1500 is shown as 1.5 KHz, 0.001 as 1 mV and 0.25 as 250 mV.
    QCOMPARE(window->frequency, 1500.0);
    QCOMPARE(window->amplitude, 0.001);
    QCOMPARE(window->dc_offset, 0.25);
    QCOMPARE(window->findChild<QLineEdit *>("line_freq")->text(), QString("1.5 KHz"));
    QCOMPARE(window->findChild<QLineEdit *>("line_amp")->text(), QString("1 mV"));
    QCOMPARE(window->findChild<QLineEdit *>("line_offset")->text(), QString("250 mV"));
    QCOMPARE(window->file_length, 8);
    QVERIFY(!window->csv_loaded);
    QCOMPARE(window->open_path, path("hand.wvt"));
    QCOMPARE(window->harmonic_model->rowCount(), 0);
    QVERIFY(window->saved);
    QVERIFY(window->wave_data == wave_before); // opening only shows a file
    QVERIFY(window->plot_area.image != plots_before);

    // A later save writes the file's values with the settings now in force.
    QVERIFY(window->write_wave_file(path("again.wvt")));
    const QByteArray again = read_file(path("again.wvt"));
    QVERIFY(again.contains("[frequency] = 1500;\r\r\n[amplitude] = 0.001;\r\r\n[offset] = 0.25;"));
    // The eight values come from the opened file. The synthesised waveform, which the window still
    // holds, must not be written here.
    QVERIFY(again.endsWith("[datarange] = 0,16383;\r\r\n[length] = 8;\r\r\n[data] =\r\r\n"
                           "0,1,2,3,4,5,6,7,"));
}

// A file that is refused part way must leave no trace, neither in the fields nor in the plots or
// the path for the next Open.
void tst_save_open::open_rejected_wvt_changes_nothing()
{
    QVERIFY(write_file(path("long.wvt"), fixture("long_value.wvt")));
    const QImage plots_before = window->plot_area.image.copy();
    const double frequency_before = window->frequency;
    const QString offset_before = window->findChild<QLineEdit *>("line_offset")->text();
    const QString open_path_before = window->open_path;
    modal_script script;
    // The first answer is for the Open dialog, the second for the warning that follows the
    // refusal.
    script.choose(path("long.wvt"));
    script.press(QMessageBox::Ok);
    click("open_file");
    QVERIFY(script.done());
    QCOMPARE(script.seen[1].title, QString("warning"));
    QCOMPARE(script.seen[1].text, QString("\n file error! \n"));
    // The values read before the rejection are not applied.
    QCOMPARE(window->frequency, frequency_before);
    QCOMPARE(window->findChild<QLineEdit *>("line_offset")->text(), offset_before);
    QCOMPARE(window->open_path, open_path_before);
    QVERIFY(window->plot_area.image == plots_before);
    QVERIFY(window->saved);
}

// Opens a CSV file, saves it as .wvt and reads that back.
void tst_save_open::open_csv_then_save()
{
    QVERIFY(write_file(path("scope.csv"), fixture("scope.csv")));
    const QString frequency_text = window->findChild<QLineEdit *>("line_freq")->text();
    modal_script script;
    script.choose(path("scope.csv"));
    click("open_file");
    QVERIFY(script.done());
    QVERIFY(window->csv_loaded);
    QCOMPARE(window->file_length, 4);
    // The limits lie 0.00001 outside the smallest and largest sample, -0.5 and 0.25.
    QCOMPARE(window->datarange_min, -0.50001);
    QCOMPARE(window->datarange_max, 0.25001);
    // A CSV file carries no frequency, so the field keeps its text.
    QCOMPARE(window->findChild<QLineEdit *>("line_freq")->text(), frequency_text);

    QVERIFY(window->write_wave_file(path("scope.wvt")));
    // The 0 is the previous length, which a file without a length would fall back on. With 0 the
    // file is accepted only if it states its own.
    const tonara::wvt_contents back = tonara::read_wvt_text(read_file(path("scope.wvt")).toStdString(), 0);
    QVERIFY(back.accepted);
    QCOMPARE(back.samples, (std::vector<double>{0.12346, -0.5, 0.25, 0}));
}

// The name alone picks the reader, in any letter case. The content plays no part: "notes.txt"
// holds a good waveform and is still turned down.
void tst_save_open::reader_chosen_by_path_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reader"); // "wvt", "csv" or "none"
    const QByteArray wvt = fixture("hand_made.wvt");
    QTest::newRow("capital suffix") << "WAVE.WVT" << wvt << "wvt";
    // With both suffixes in the name, .wvt decides, although the name ends in .csv.
    QTest::newRow(".wvt before .csv") << "x.wvt.csv" << wvt << "wvt";
    QTest::newRow("csv") << "x.CSV" << fixture("scope.csv") << "csv";
    QTest::newRow("neither") << "notes.txt" << wvt << "none";
}

void tst_save_open::reader_chosen_by_path()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, reader);
    QVERIFY(write_file(path(name), content));
    // Set to the opposite of what the reader should leave behind, so that a flag nobody touched
    // cannot pass for one set correctly.
    window->csv_loaded = reader == "wvt";
    const bool csv_before = window->csv_loaded;
    modal_script script;
    script.choose(path(name));
    if (reader == "none")
        script.press(QMessageBox::Ok); // a file of neither kind is named as such
    click("open_file");
    QVERIFY(script.done());
    QCOMPARE(script.seen.size(), reader == "none" ? 2 : 1);
    if (reader == "none")
        QVERIFY(script.seen[1].text.contains("neither a waveform file (.wvt) nor a CSV file"));
    // 1500 is the frequency in hand_made.wvt and 1000 the value a new window starts with, so this
    // tells whether the .wvt reader ran.
    QCOMPARE(window->frequency, reader == "wvt" ? 1500.0 : 1000.0);
    QCOMPARE(window->csv_loaded, reader == "none" ? csv_before : reader == "csv");
}

// The same course in both languages. The texts must match to the letter, including the blank at
// the end of the Chinese question.
void tst_save_open::prompt_answered_no_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("caption");
    QTest::newRow("English") << true << "HV903 Waveform Edit" << "Save Chanages to Waveform ?"
                             << "Open Waveform File";
    QTest::newRow("Chinese") << false << "警告" << "文件尚未保存，是否保存？ " << "打开文件";
}

void tst_save_open::prompt_answered_no()
{
    QFETCH(bool, english);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(QString, caption);
    english_mode = english;
    add_row("2", "10", "0");
    modal_script script;
    // No goes to the question about unsaved changes. The Open dialog that follows is then
    // cancelled.
    script.press(QMessageBox::No);
    script.cancel();
    click("open_file");
    // Put back before the checks, since a failing one returns at once.
    english_mode = true;
    QVERIFY(script.done());
    QCOMPARE(script.seen.size(), 2);
    QCOMPARE(script.seen[0].title, title);
    QCOMPARE(script.seen[0].text, text);
    QVERIFY(!script.seen[0].has_parent);
    QCOMPARE(script.seen[1].title, caption);
    QVERIFY(!window->saved); // the Open was cancelled: nothing changed
}

void tst_save_open::prompt_yes_then_cancelled_save()
{
    add_row("2", "10", "0");
    modal_script script;
    script.press(QMessageBox::Yes);
    script.cancel();                 // the Save dialog, which then says nothing
    script.cancel();                 // the Open dialog follows anyway
    click("open_file");
    QVERIFY(script.done());
    // Question, Save, Open, in this order: cancelling the Save dialog does not call off the Open.
    QCOMPARE(script.seen.size(), 3);
    QCOMPARE(script.seen[1].title, QString("Save"));
    QCOMPARE(script.seen[1].filters, QStringList{"File (*.wvt)"});
    QCOMPARE(script.seen[2].title, QString("Open Waveform File"));
}

// Cancelling the Open dialog leaves the table, the plots, the flags, the
// fields and the starting path of the next Open as they were.
void tst_save_open::cancelled_open_changes_nothing()
{
    add_row("7", "30", "45");
    add_row("3", "50", "0");
    add_row("9", "12.5", "180");
    // The window has opened no CSV file. These two values differ from those of a new window, so
    // resetting them during the cancelled Open would show.
    window->csv_loaded = true;
    window->open_path = path("source.csv");
    const QStringList orders_before = window->add_dialog.order_entries();
    const auto wave_before = window->wave_data;
    const QImage plots_before = window->plot_area.image.copy();
    const QString freq_before = window->findChild<QLineEdit *>("line_freq")->text();

    modal_script script;
    script.press(QMessageBox::No);
    script.cancel();
    click("open_file");
    QVERIFY(script.done());
    QCOMPARE(script.seen.size(), 2);
    QCOMPARE(window->harmonic_model->rowCount(), 3);
    // Third row, second column: the proportion of the harmonic added last. It shows that the rows
    // kept their order as well as their number.
    QCOMPARE(window->harmonic_model->item(2, 1)->text(), QString("12.5"));
    QCOMPARE(window->add_dialog.order_entries(), orders_before);
    QCOMPARE(window->open_path, path("source.csv"));
    QVERIFY(!window->saved);
    QVERIFY(window->csv_loaded);
    QVERIFY(window->wave_data == wave_before);
    QVERIFY(window->plot_area.image == plots_before);
    QCOMPARE(window->findChild<QLineEdit *>("line_freq")->text(), freq_before);
}

void tst_save_open::unreadable_file_is_reported_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::newRow("English") << true << "read file" << "can't read file %1:\n";
    QTest::newRow("Chinese") << false << "读取文件" << "无法读取文件 %1:\n";
}

void tst_save_open::unreadable_file_is_reported()
{
    QFETCH(bool, english);
    QFETCH(QString, title);
    QFETCH(QString, text);
    english_mode = english;
    // Both readers must report a missing file with the same box. They are called directly, so the
    // box is their own and no Open dialog comes before it.
    for (const bool csv : {false, true}) {
        modal_script script;
        script.press(QMessageBox::Ok);
        const QString missing = path("missing");
        QVERIFY(!(csv ? window->read_csv_file(missing) : window->read_wvt_file(missing)));
        QVERIFY(script.done());
        QCOMPARE(script.seen[0].title, title);
        QVERIFY(script.seen[0].text.startsWith(text.arg(missing)));
        // The reason after the file name comes from the system. Only the full stop at its end is
        // fixed.
        QVERIFY(script.seen[0].text.endsWith("."));
    }
    english_mode = true;
}

// These names have a suffix the readers take, so the refusal must come from the kind of file.
void tst_save_open::special_file_is_refused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::newRow("FIFO named .csv") << "fifo.csv" << "a FIFO";
    QTest::newRow("FIFO named .wvt") << "fifo.wvt" << "a FIFO";
    QTest::newRow("link to /dev/zero named .csv") << "zero.csv" << "a character device";
}

void tst_save_open::special_file_is_refused()
{
    // A FIFO without a writer once blocked the window for ever.
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QCOMPARE(::mkfifo(QFile::encodeName(path("fifo.csv")).constData(), 0600), 0);
    QCOMPARE(::mkfifo(QFile::encodeName(path("fifo.wvt")).constData(), 0600), 0);
    // /dev/zero never comes to an end, so reading it whole would not finish. The link also shows
    // that the kind of the file behind it is what counts.
    QVERIFY(QFile::link("/dev/zero", path("zero.csv")));
    const QImage plots_before = window->plot_area.image.copy();

    modal_script script;
    script.choose(path(name));
    // Two boxes follow the Open dialog: the reader's own, with the reason, and then the general
    // warning about the file.
    script.press(QMessageBox::Ok);
    script.press(QMessageBox::Ok);
    click("open_file");
    QVERIFY(script.done());
    // The reader's box speaks the window's language (English here).
    QCOMPARE(script.seen[1].title, QString("read file"));
    QCOMPARE(script.seen[1].text,
             QString("can't read file %1:\nit is %2, not a regular file.").arg(path(name), kind));
    QCOMPARE(script.seen[2].title, QString("warning"));
    QCOMPARE(script.seen[2].text, QString("\n file error! \n"));
    QVERIFY(window->plot_area.image == plots_before);
}

// Each file is a single line that stops in the middle of its value, without a line end.
void tst_save_open::value_line_cut_off_keeps_the_setting_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("frequency") << QByteArray("[frequency] = 15");
    QTest::newRow("amplitude") << QByteArray("[amplitude] = 2");
    QTest::newRow("offset") << QByteArray("[offset] = -0.3");
    QTest::newRow("length") << QByteArray("[length] = 9");
}

void tst_save_open::value_line_cut_off_keeps_the_setting()
{
    // Such a file once set "155 Hz", "10 V" or "-330 mV", and the next save
    // wrote it.
    QFETCH(QByteArray, file);
    QVERIFY(write_file(path("cut.wvt"), file));
    // Looks the field up on every call, so the same lambda gives the text before and after the
    // read.
    auto text = [this](const char *field) { return window->findChild<QLineEdit *>(field)->text(); };
    const QStringList texts_before{text("line_freq"), text("line_amp"), text("line_offset")};
    const double frequency = window->frequency;
    const double amplitude = window->amplitude;
    const double offset = window->dc_offset;
    // A value of its own, so that the 9 from the cut-off length line would be noticed.
    window->file_length = 5;

    // No answer is queued, because no box may appear: read_wvt_file reports a file it cannot open,
    // but for one whose content it refuses it only returns false.
    modal_script script;
    QVERIFY(!window->read_wvt_file(path("cut.wvt")));
    QVERIFY(script.done());
    QVERIFY(script.seen.isEmpty());
    QCOMPARE((QStringList{text("line_freq"), text("line_amp"), text("line_offset")}), texts_before);
    QCOMPARE(window->frequency, frequency);
    QCOMPARE(window->amplitude, amplitude);
    QCOMPARE(window->dc_offset, offset);
    QCOMPARE(window->file_length, 5);
}

// Opening such a CSV file works, and the limit counts only when it is saved. -1e13 written with
// five decimals has 21 characters, while the .wvt reader takes 18 at most for a sample after the
// first.
void tst_save_open::csv_samples_too_long_for_a_value_are_not_saved()
{
    // Such a file was once written as saved, and could not be opened again.
    QVERIFY(write_file(path("big.csv"), "t,v\n0.5,,,,,3\n0.25\n-1e13\n"));
    const QByteArray old = "the previous file";
    QVERIFY(write_file(path("keep.wvt"), old));
    {
        // The block ends this script before the next one starts.
        modal_script script;
        script.choose(path("big.csv"));
        click("open_file");
        QVERIFY(script.done());
    }
    QVERIFY(window->csv_loaded);
    window->saved = false;

    modal_script saving;
    saving.press(QMessageBox::Ok);
    QVERIFY(!window->write_wave_file(path("keep.wvt")));
    QVERIFY(saving.done());
    QCOMPARE(saving.seen[0].title, QString("save file"));
    QCOMPARE(saving.seen[0].text,
             QString("can't save file %1:\n sample 3 (-10000000000000.00000) has more characters "
                     "than a .wvt value can hold")
                 .arg(path("keep.wvt")));
    QCOMPARE(read_file(path("keep.wvt")), old);
    QVERIFY(!window->saved);
    // Hidden files are listed too, so a temporary file left by the refused save would show up.
    // system.ini is the window's settings file.
    QCOMPARE(QDir(scratch->path()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{"big.csv", "keep.wvt", "system.ini"}));
}

void tst_save_open::csv_with_an_overlong_sample_line_is_refused()
{
    // Read to its end, such a line once held the window for as long as the
    // file went on.
    QVERIFY(write_file(path("long.csv"), "h\n1,,,,,3\n2" + QByteArray(5000, ' ') + "\n3\n"));
    const QImage plots_before = window->plot_area.image.copy();
    // A number the file does not contain, to show that the refused file leaves the length alone.
    window->file_length = 7;
    modal_script script;
    script.choose(path("long.csv"));
    script.press(QMessageBox::Ok);
    click("open_file");
    QVERIFY(script.done());
    QCOMPARE(script.seen.size(), 2);
    QCOMPARE(script.seen[1].title, QString("warning"));
    QCOMPARE(script.seen[1].text, QString("\n file error! \n"));
    QCOMPARE(window->file_length, 7);
    QVERIFY(window->plot_area.image == plots_before);
}

// Creates a QApplication, which the window and its dialogs need.
QTEST_MAIN(tst_save_open)
#include "tst_save_open.moc"
