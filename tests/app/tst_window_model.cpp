// Random sequences of commands through the real window (cell edits among
// them), each step checked against a small model of the document kept here:
// the table, whether it holds unsaved changes, the title, the language, the
// samples of a table and what Save writes. A failing sequence is shrunk to
// the fewest steps that still fail and printed. CI runs fixed seeds;
// scripts/window-model.sh runs long ones (TONARA_MODEL_SEEDS,
// TONARA_MODEL_STEPS).
#include "gui/app/widget.h"
#include "gui/app/widget_ui.h"
#include "gui/harmonics/dialog.h"

#include "core/common/text_pair.h"
#include "core/files/wvt_format.h"
#include "harmonic_test_support.h"
#include "modal_script.h"
#include "plain_synthesis.h"
#include "scratch_dir.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

#include <memory>
#include <random>

using test_support::modal_script;
using test_support::scratch_dir;

namespace {

enum class command { add, remove, clear, undo, redo, open_wvt, open_csv, open_refused, save, language, edit };
const char *const command_names[] = {"Add",          "Delete", "Clear",    "Undo", "Redo", "Open .wvt",
                                     "Open CSV",     "Open refused", "Save", "Language", "Edit"};

// One step; a and b pick among what the state offers when it runs, so a
// step means something in any shortened sequence too.
struct step
{
    command what;
    int a = 0;
    int b = 0;
};

QString describe(const step &s)
{
    return QStringLiteral("%1(%2,%3)").arg(QLatin1String(command_names[int(s.what)])).arg(s.a).arg(s.b);
}

const QStringList proportions{"10", "33.3", "0.1", "100", "2.5"};
const QStringList phases{"0", "90", "359", "180"};

// What a cell edit types, by column: values the table takes as typed, then
// values it refuses with a warning (an order already used is added per row).
struct typed_values
{
    QStringList taken, refused;
};
const typed_values cell_values[] = {
    {{"7", "42", "99", "2"}, {"1", "100", "five", ""}},
    {{"90", "0.1", "12.50", "100"}, {"0.09", "much", ""}},
    {{"720", "0", "45", "359"}, {"-1", "12.5", "x"}},
};

// The model: what the document holds and its history of table states.
struct model
{
    struct state
    {
        QList<QStringList> rows;
        QString source = "table"; // "table", "wvt" or "csv"
    };
    state now;
    QList<state> done, undone;
    // The rows the window last synthesised: an Open empties the table but
    // keeps the samples (a refused file shows the previous waveform).
    QList<QStringList> synthesized;
    int clean = 0; // history length at the last save; -1: out of reach
    bool modified = false;
    QString file;
    bool english = true;
    tonara::wave_settings settings;

    void push(state next)
    {
        if (clean > done.size())
            clean = -1; // the saved state was undone and is now replaced
        done << now;
        undone.clear();
        now = std::move(next);
        synthesized = now.rows;
        modified = clean != done.size();
    }
    void afresh()
    {
        done.clear();
        undone.clear();
        clean = 0;
        modified = false;
    }
};

// The files a run opens, and what a first Save of each writes after its
// [date] line (the .wvt file's own values; the CSV file as converted).
struct fixture_files
{
    QString wvt, csv, refused;
    QByteArray wvt_saved, csv_saved;
};

QByteArray after_date(const QByteArray &file)
{
    const int date = file.indexOf("[date] = ");
    return date < 0 ? QByteArray() : file.mid(file.indexOf('\n', date) + 1);
}

class run
{
public:
    run(const fixture_files &files, const QString &folder) : files(files), folder(folder)
    {
        english_mode = true;
        window = std::make_unique<Widget>();
        window->show();
        window->activateWindow();
        active = QTest::qWaitForWindowActive(window.get());
        m.english = english_mode; // as the settings file of the working folder says
    }

    // Empty when the window did what the model did at every step; else
    // where and how it differed first.
    QString play(const std::vector<step> &steps, std::size_t *failed_at = nullptr)
    {
        if (!active)
            return QStringLiteral("the window did not become active");
        for (std::size_t i = 0; i < steps.size(); ++i) {
            const QString problem = take(steps[i]);
            const QString differs = problem.isEmpty() ? compare() : problem;
            if (!differs.isEmpty()) {
                if (failed_at)
                    *failed_at = i;
                return QStringLiteral("step %1 %2: %3").arg(i).arg(describe(steps[i]), differs);
            }
        }
        return QString();
    }

private:
    QString take(const step &s)
    {
        QTableView *view = window->ui->tableView;
        modal_script script;
        switch (s.what) {
        case command::add: {
            QStringList free_orders;
            for (int order = 2; order <= 99; ++order)
                free_orders << QString::number(order);
            for (const QStringList &row : m.now.rows)
                free_orders.removeOne(row.value(0));
            if (free_orders.isEmpty())
                return QString();
            const QStringList row{free_orders.value(s.a % free_orders.size()),
                                  proportions.value(s.b % proportions.size()),
                                  phases.value((s.a + s.b) % phases.size())};
            script.handle<Dialog>([row](Dialog *dialog) {
                dialog->findChild<QComboBox *>("num_box")->setCurrentText(row[0]);
                harmonic_test::type_into(dialog->findChild<QLineEdit *>("amplitude"), row[1]);
                harmonic_test::type_into(dialog->findChild<QLineEdit *>("phase"), row[2]);
                QTest::mouseClick(dialog->findChild<QPushButton *>("dialog_ok"), Qt::LeftButton);
            });
            window->ui->add_signal->click();
            model::state next{m.now.rows, "table"};
            next.rows << row;
            m.push(next);
            break;
        }
        case command::remove:
            if (!m.now.rows.isEmpty()) {
                const int row = s.a % m.now.rows.size();
                view->setCurrentIndex(window->harmonic_model->index(row, 0));
                model::state next = m.now;
                next.rows.removeAt(row);
                m.push(next);
            }
            window->ui->del_signal->click();
            m.modified = true; // Delete marks the waveform changed, even with no row
            break;
        case command::clear:
            window->ui->clear_signal->click();
            m.push({{}, "table"});
            break;
        case command::undo:
        case command::redo: {
            // Shortcuts reach only the active window.
            window->activateWindow();
            if (!QTest::qWaitForWindowActive(window.get()))
                return QStringLiteral("the window did not become active");
            const bool undo = s.what == command::undo;
            QTest::keySequence(window.get(), undo ? QKeySequence(Qt::CTRL + Qt::Key_Z)
                                                  : QKeySequence(Qt::CTRL + Qt::Key_Y));
            QList<model::state> &from = undo ? m.done : m.undone;
            QList<model::state> &to = undo ? m.undone : m.done;
            if (!from.isEmpty()) {
                to << m.now;
                m.now = from.takeLast();
                m.synthesized = m.now.rows;
                m.modified = m.clean != m.done.size();
            }
            break;
        }
        case command::open_wvt:
        case command::open_csv:
        case command::open_refused: {
            if (m.modified)
                script.press(QMessageBox::No);
            const QString path = s.what == command::open_wvt ? files.wvt
                : s.what == command::open_csv                 ? files.csv
                                                              : files.refused;
            script.choose(path);
            if (s.what == command::open_refused)
                script.press(QMessageBox::Ok);
            window->ui->open_file->click();
            // A file that is not read changes nothing: table, history,
            // source and unsaved changes stay the user's work.
            if (s.what == command::open_refused)
                break;
            m.now.source = s.what == command::open_wvt ? "wvt" : "csv";
            m.file = QFileInfo(path).canonicalFilePath();
            if (s.what == command::open_wvt)
                m.settings = {2500, 3, -0.5, std::string()};
            m.now.rows.clear();
            m.afresh();
            break;
        }
        case command::save: {
            const QString path = QStringLiteral("%1/s%2.wvt").arg(folder).arg(s.a % 4);
            script.choose(path);
            window->ui->save_file->click();
            m.clean = m.done.size();
            m.modified = false;
            m.file = QFileInfo(path).canonicalFilePath();
            QFile saved(path);
            if (!saved.open(QIODevice::ReadOnly))
                return QStringLiteral("nothing saved at %1").arg(path);
            const QByteArray written = after_date(saved.readAll());
            if (written != expected_save())
                return QStringLiteral("Save wrote another file (source %1)").arg(m.now.source);
            break;
        }
        case command::language:
            window->ui->help->click();
            m.english = !m.english;
            break;
        case command::edit:
            if (!m.now.rows.isEmpty() && !edit_cell(s, script))
                return QStringLiteral("the cell gave no editor");
            break;
        }
        if (!script.done())
            return QStringLiteral("the dialogs were not the expected ones: %1")
                .arg(script.titles_and_texts().join(" | "));
        return QString();
    }

    // Types into one cell through the view's own editor and presses Return.
    bool edit_cell(const step &s, modal_script &script)
    {
        const int row = s.a % m.now.rows.size();
        const int column = (s.a / 7) % 3;
        const typed_values &values = cell_values[column];
        QStringList refused = values.refused;
        if (column == 0)
            for (int other = 0; other < m.now.rows.size(); ++other)
                if (other != row)
                    refused << m.now.rows[other][0];
        QStringList taken;
        for (const QString &value : values.taken)
            if (column != 0 || !refused.contains(value))
                taken << value;
        const bool refuse = s.b % 3 == 0;
        const QStringList &pick_from = refuse ? refused : taken;
        const QString typed = pick_from.value(s.b % pick_from.size());

        QTableView *view = window->ui->tableView;
        const QModelIndex cell = window->harmonic_model->index(row, column);
        view->setCurrentIndex(cell);
        view->edit(cell);
        auto *editor = qobject_cast<QLineEdit *>(view->indexWidget(cell));
        if (!editor)
            return false;
        if (refuse)
            script.press(QMessageBox::Ok);
        editor->selectAll();
        harmonic_test::type_into(editor, typed);
        QTest::keyClick(editor, Qt::Key_Return);
        // The view commits the editor later, the window takes the edit later still.
        for (int round = 0; round < 3; ++round)
            QCoreApplication::processEvents();
        if (refuse || typed == m.now.rows[row][column])
            return true; // a refused value and the same text again change nothing
        model::state next{m.now.rows, "table"};
        next.rows[row][column] = typed;
        m.push(next);
        return true;
    }

    QByteArray expected_save() const
    {
        if (m.now.source == "wvt")
            return files.wvt_saved;
        if (m.now.source == "csv")
            return files.csv_saved;
        const std::vector<double> wave = harmonic_test::reference_wave(rows_of(m.synthesized));
        tonara::wave_settings settings = m.settings;
        settings.date = "2000-01-01 00:00:00";
        return after_date(QByteArray::fromStdString(
            tonara::compose_synthesized_wvt(settings, wave.data(), int(wave.size()))));
    }

    static QList<harmonic_test::row_texts> rows_of(const QList<QStringList> &rows)
    {
        QList<harmonic_test::row_texts> texts;
        for (const QStringList &row : rows)
            texts.push_back({row[0], row[1], row[2]});
        return texts;
    }

    QString compare() const
    {
        QList<QStringList> shown;
        const QStandardItemModel *table = window->harmonic_model;
        for (int row = 0; row < table->rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < 3; ++column)
                cells << table->index(row, column).data().toString();
            shown << cells;
        }
        if (shown != m.now.rows)
            return QStringLiteral("table %1, model %2").arg(rows_text(shown), rows_text(m.now.rows));
        if (window->isWindowModified() != m.modified || bool(window->saved) == m.modified)
            return QStringLiteral("modified %1, model %2").arg(window->isWindowModified()).arg(m.modified);
        const QString title = (m.file.isEmpty() ? QStringLiteral("Tonara") : m.file) + QStringLiteral("[*]");
        if (window->windowTitle() != title)
            return QStringLiteral("title %1, model %2").arg(window->windowTitle(), title);
        if (english_mode != m.english)
            return QStringLiteral("language %1, model %2").arg(english_mode).arg(m.english);
        if (m.now.source == "table") {
            const int wrong = harmonic_test::first_mismatch(harmonic_test::reference_wave(rows_of(m.synthesized)),
                                                            window->wave_data.data());
            if (wrong >= 0)
                return QStringLiteral("sample %1 differs from the table's synthesis").arg(wrong);
        }
        return QString();
    }

    static QString rows_text(const QList<QStringList> &rows)
    {
        QStringList texts;
        for (const QStringList &row : rows)
            texts << row.join(':');
        return "[" + texts.join(' ') + "]";
    }

    const fixture_files &files;
    QString folder;
    std::unique_ptr<Widget> window;
    bool active = false;
    model m;
};

std::vector<step> random_steps(unsigned seed, int count)
{
    std::mt19937 random(seed);
    // Edits more often than files, so that tables grow and histories deepen.
    const std::vector<std::pair<command, int>> weights{
        {command::add, 6},      {command::remove, 3},   {command::clear, 1},  {command::undo, 4},
        {command::redo, 3},     {command::open_wvt, 1}, {command::open_csv, 1}, {command::open_refused, 1},
        {command::save, 2},     {command::language, 1}, {command::edit, 4}};
    int total = 0;
    for (const auto &w : weights)
        total += w.second;
    std::vector<step> steps;
    for (int i = 0; i < count; ++i) {
        int pick = int(random() % unsigned(total));
        command what = command::add;
        for (const auto &w : weights) {
            if (pick < w.second) {
                what = w.first;
                break;
            }
            pick -= w.second;
        }
        steps.push_back({what, int(random() % 1000), int(random() % 1000)});
    }
    return steps;
}

} // namespace

Q_DECLARE_METATYPE(std::vector<step>)

class tst_window_model : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(dir.valid());
        files.wvt = dir.file("opened.wvt");
        files.csv = dir.file("scope.csv");
        files.refused = dir.file("refused.wvt");
        QVERIFY(dir.write("refused.wvt", QByteArray("\0\xff garbage", 10)));
        QVERIFY(dir.write("scope.csv", "time,volts\n0.5,,,,,6\n-0.25\n0.125\n1\n0\n-1\n"));
        // A .wvt file of the tool's own, with settings of its own.
        tonara::wave_settings settings{2500, 3, -0.5, "2000-01-01 00:00:00"};
        const std::vector<double> wave = plain::synthesis({{3, 20, 45}});
        QVERIFY(dir.write("opened.wvt", QByteArray::fromStdString(tonara::compose_synthesized_wvt(
                                            settings, wave.data(), int(wave.size())))));
        files.wvt_saved = after_date(dir.read("opened.wvt"));
        // What a first Save after opening the CSV file writes.
        Widget reference;
        reference.open_waveform(files.csv);
        QVERIFY(reference.write_wave_file(dir.file("csv.wvt")));
        files.csv_saved = after_date(dir.read("csv.wvt"));
        QVERIFY(!files.csv_saved.isEmpty());
    }

    // Sequences random runs once found, kept as they are.
    void found_sequences_match_the_model_data()
    {
        QTest::addColumn<std::vector<step>>("sequence");
        // Undo back to an opened CSV file left the last synthesis in the
        // window; a refused Open then emptied the table and made it the
        // source, so the plots showed the file and Save wrote that synthesis.
        QTest::newRow("refused Open after Undo to a CSV file")
            << std::vector<step>{{command::open_csv}, {command::add, 3, 1}, {command::undo},
                                 {command::open_refused}, {command::save}};
        QTest::newRow("refused Open after Undo to a .wvt file")
            << std::vector<step>{{command::open_wvt}, {command::add, 3, 1}, {command::undo},
                                 {command::open_refused}, {command::save}};
        // A refused Open emptied the table and dropped its history.
        QTest::newRow("refused Open keeps the table and its history")
            << std::vector<step>{{command::add, 1, 2}, {command::add, 5, 0}, {command::open_refused},
                                 {command::undo}, {command::redo}, {command::save, 1}};
    }

    void found_sequences_match_the_model()
    {
        QFETCH(std::vector<step>, sequence);
        const QString failure = play(sequence);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    void sequences_match_the_model_data()
    {
        QTest::addColumn<unsigned>("seed");
        QTest::addColumn<int>("steps");
        const QByteArray seeds = qgetenv("TONARA_MODEL_SEEDS");
        const int steps = qEnvironmentVariableIsSet("TONARA_MODEL_STEPS")
            ? qEnvironmentVariableIntValue("TONARA_MODEL_STEPS")
            : 200;
        const int count = seeds.isEmpty() ? 3 : seeds.toInt();
        for (int i = 0; i < count; ++i)
            QTest::addRow("seed %d", i + 1) << unsigned(i + 1) << steps;
    }

    void sequences_match_the_model()
    {
        QFETCH(unsigned, seed);
        QFETCH(int, steps);
        std::vector<step> sequence = random_steps(seed, steps);
        std::size_t failed_at = 0;
        QString failure = play(sequence, &failed_at);
        if (failure.isEmpty())
            return;
        sequence.resize(failed_at + 1); // what follows the first difference plays no part
        qInfo("%s; shrinking the %d steps", qPrintable(failure), int(sequence.size()));
        // Shrink: drop steps while the sequence still fails.
        for (bool shorter = true; shorter;) {
            shorter = false;
            for (std::size_t i = 0; i < sequence.size(); ++i) {
                std::vector<step> fewer = sequence;
                fewer.erase(fewer.begin() + std::ptrdiff_t(i));
                const QString still = play(fewer);
                if (!still.isEmpty()) {
                    sequence = fewer;
                    failure = still;
                    shorter = true;
                    break;
                }
            }
        }
        QStringList shown;
        for (const step &s : sequence)
            shown << describe(s);
        QFAIL(qPrintable(QStringLiteral("%1\nshortest failing sequence (%2 steps): %3")
                             .arg(failure)
                             .arg(sequence.size())
                             .arg(shown.join(' '))));
    }

private:
    QString play(const std::vector<step> &sequence, std::size_t *failed_at = nullptr)
    {
        QDir(dir.path()).mkpath("saves");
        for (const QString &name : QDir(dir.file("saves")).entryList(QDir::Files))
            QFile::remove(dir.file("saves/" + name));
        run window(files, dir.file("saves"));
        return window.play(sequence, failed_at);
    }

    scratch_dir dir;
    fixture_files files;
};

QTEST_MAIN(tst_window_model)
#include "tst_window_model.moc"
