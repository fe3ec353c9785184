// The add-harmonic dialog on its own: its texts, the checks of the typed
// phase and proportion with their warnings, and its list of free orders.
#include "core/language/language.h"
#include "gui/harmonics/dialog.h"

#include "harmonic_test_support.h"
#include "modal_script.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <functional>

using namespace harmonic_test;
using test_support::modal_script;

namespace {

// These helpers find widgets by object name, so the names set in the dialog are a contract with
// the tests. findChild gives null when no child has that name and type, and most callers use the
// result unchecked, so renaming a widget means changing it here too.
QComboBox *order_list(QWidget *dialog) { return dialog->findChild<QComboBox *>("num_box"); }
QLineEdit *proportion_field(QWidget *dialog) { return dialog->findChild<QLineEdit *>("amplitude"); }
QLineEdit *phase_field(QWidget *dialog) { return dialog->findChild<QLineEdit *>("phase"); }
QPushButton *button(QWidget *dialog, const char *name)
{
    return dialog->findChild<QPushButton *>(name);
}

// Runs the dialog modally. `act` works on it while it is open; whatever it
// leaves open is cancelled afterwards so exec always returns.
int run_dialog(Dialog &dialog, const std::function<void(Dialog *)> &act, bool *seen)
{
    // The script has to exist before exec, because exec blocks until the dialog ends and `act` can
    // only run from inside its event loop.
    modal_script script(modal_script::others::leave);
    // The visibility test keeps the outcome that `act` produced: once OK has accepted and hidden
    // the dialog, a further reject would turn the Accepted result into Rejected.
    script.handle<Dialog>([&](Dialog *open) {
        act(open);
        if (open->isVisible())
            open->reject();
    });
    const int result = dialog.exec();
    // Rewritten on every call, so one flag can serve several runs. Callers verify it before
    // trusting the result, since their captured values mean nothing if `act` did not run.
    if (seen)
        *seen = script.done();
    return result;
}

// The outcome a data row expects from OK. `none` stands for acceptance and becomes an empty text
// in both lookups below, which is how checks_of_typed_values tells the two cases apart.
enum class warning { none, phase_format, phase_range, proportion_format, proportion_range };

// The texts are compared exactly, including the blank before the exclamation mark. Leaving out a
// default label lets the compiler point out an enumerator that has no text yet.
QString english_text(warning w)
{
    switch (w) {
    case warning::phase_format: return "Phase data format error !";
    case warning::phase_range: return "Phase data error !";
    case warning::proportion_format: return "Amplitude data format error !";
    case warning::proportion_range: return "Amplitude data error !";
    case warning::none: break;
    }
    return {};
}

// Punctuation counts here: the first three texts end in an ASCII exclamation mark, the last in a
// full-width one, and the comparison tells them apart.
QString chinese_text(warning w)
{
    switch (w) {
    case warning::phase_format: return QString::fromUtf8("相位数据格式错误!");
    case warning::phase_range: return QString::fromUtf8("相位数据错误!");
    case warning::proportion_format: return QString::fromUtf8("幅值数据格式错误!");
    case warning::proportion_range: return QString::fromUtf8("幅值数据错误！");
    case warning::none: break;
    }
    return {};
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// slot of the same name without that suffix. Each test builds its own Dialog, so the state shared
// between tests is the global english_mode.
class tst_add_dialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanupTestCase();

    void texts_follow_language_data();
    void texts_follow_language();
    void fresh_dialog_offers_orders_2_to_99();
    void checks_of_typed_values_data();
    void checks_of_typed_values();
    void accepted_order_leaves_the_list();
    void leaving_without_ok_changes_nothing_data();
    void leaving_without_ok_changes_nothing();
    void empty_list_gives_empty_order();
    void restore_order_places_data();
    void restore_order_places();
};

// Runs before every test function and again before every data row. A failed comparison returns
// from the test at once, possibly with english_mode still false, so the reset belongs here and not
// at the end of each test.
void tst_add_dialog::init() { english_mode = true; }
void tst_add_dialog::cleanupTestCase() { english_mode = true; }

// One row per widget: its object name, then the exact text in each language. The range labels
// contain a full-width colon, hence fromUtf8 even for the English column.
void tst_add_dialog::texts_follow_language_data()
{
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("chinese");

    QTest::newRow("order frame") << "groupBox" << "Sum" << QString::fromUtf8("谐波次数");
    QTest::newRow("proportion frame") << "groupBox_2" << "Proportion" << QString::fromUtf8("幅度比例");
    QTest::newRow("phase frame") << "groupBox_3" << "Phase" << QString::fromUtf8("信号相位");
    QTest::newRow("order range") << "label_4" << QString::fromUtf8("Range：2-100")
                                 << QString::fromUtf8("范围：2-100");
    QTest::newRow("proportion range") << "label_5" << QString::fromUtf8("Range：0.1-100")
                                      << QString::fromUtf8("范围：0.1-100");
    QTest::newRow("phase range") << "label_6" << QString::fromUtf8("Range：0-360")
                                 << QString::fromUtf8("范围：0-360");
    QTest::newRow("ok button") << "dialog_ok" << "Done" << QString::fromUtf8("确 定");
    QTest::newRow("cancel button") << "dialog_cancel" << "Cancel" << QString::fromUtf8("取 消");
}

void tst_add_dialog::texts_follow_language()
{
    QFETCH(QString, object);
    QFETCH(QString, english);
    QFETCH(QString, chinese);

    Dialog dialog(nullptr);
    // Looks the widget up afresh on each call and reads its text by type, as a group box has a
    // title while labels and buttons have a text. A null child fails all three casts and yields
    // "<missing>", so an absent widget shows up as a failed comparison and not a crash.
    auto text_of = [&]() -> QString {
        QObject *child = dialog.findChild<QObject *>(object);
        if (auto *frame = qobject_cast<QGroupBox *>(child))
            return frame->title();
        if (auto *label = qobject_cast<QLabel *>(child))
            return label->text();
        if (auto *push = qobject_cast<QPushButton *>(child))
            return push->text();
        return "<missing>";
    };
    QCOMPARE(text_of(), english); // built in the language current at construction

    // Fields, list and title are not language texts: a switch leaves them alone.
    type_into(proportion_field(&dialog), "12");
    dialog.setWindowTitle("title");
    english_mode = false;
    dialog.apply_language();
    QCOMPARE(text_of(), chinese);
    // Switching back as well shows that apply_language works in both directions, not just away
    // from the language used at construction.
    english_mode = true;
    dialog.apply_language();
    QCOMPARE(text_of(), english);
    QCOMPARE(proportion_field(&dialog)->text(), QString("12"));
    QCOMPARE(dialog.windowTitle(), QString("title"));
    // Orders 2 to 99 make 98 entries.
    QCOMPARE(order_list(&dialog)->count(), 98);
}

void tst_add_dialog::fresh_dialog_offers_orders_2_to_99()
{
    Dialog dialog(nullptr);
    QComboBox *list = order_list(&dialog);
    QVERIFY(list);
    QCOMPARE(entries_of(list), orders_without());
    QCOMPARE(list->currentText(), QString("2"));
    QVERIFY(!list->isEditable());
    QCOMPARE(proportion_field(&dialog)->text(), QString("10"));
    QCOMPARE(phase_field(&dialog)->text(), QString("0"));
    // QString compares null and empty as equal, so this only says that no order text is present
    // before the first OK.
    QCOMPARE(dialog.order_text(), QString());

    // Refilling after changes gives the same 98 entries again.
    list->removeItem(0);
    // The list still holds a 7, so this adds a second one. With 2 removed the count is back at 98,
    // which is why the check after the refill compares the entries and not just their number.
    dialog.restore_order("7");
    dialog.fill_order_list();
    QCOMPARE(entries_of(list), orders_without());
    QCOMPARE(list->currentText(), QString("2"));
}

// Builds 36 rows, 18 cases in each language. Apart from the two "both wrong" cases, one field
// always keeps an acceptable value (phase 0 or proportion 10), so a warning can be traced to the
// other field.
void tst_add_dialog::checks_of_typed_values_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("phase");
    QTest::addColumn<QString>("proportion");
    QTest::addColumn<QString>("expected_text"); // empty: accepted

    struct entry_case {
        const char *name;
        const char *phase;
        const char *proportion;
        warning expected;
    };
    // The limits are uneven: a phase above 360 is accepted (361, 720) while -1 is refused, and a
    // proportion must lie from 0.1 to 100 with both ends included. When both fields are wrong, the
    // phase warning is the one expected.
    const entry_case cases[] = {
        {"phase 0", "0", "10", warning::none},
        {"phase 360", "360", "10", warning::none},
        {"phase 361", "361", "10", warning::none},
        {"phase 720", "720", "10", warning::none},
        {"phase -1", "-1", "10", warning::phase_range},
        {"phase 12.5", "12.5", "10", warning::phase_format},
        {"phase letters", "abc", "10", warning::phase_format},
        {"phase empty", "", "10", warning::phase_format},
        {"proportion 0.1", "0", "0.1", warning::none},
        {"proportion 100", "0", "100", warning::none},
        {"proportion 0.09", "0", "0.09", warning::proportion_range},
        {"proportion 100.5", "0", "100.5", warning::proportion_range},
        {"proportion 0", "0", "0", warning::proportion_range},
        {"proportion -3", "0", "-3", warning::proportion_range},
        {"proportion letters", "0", "abc", warning::proportion_format},
        {"proportion empty", "0", "", warning::proportion_format},
        {"both wrong: phase format first", "abc", "abc", warning::phase_format},
        {"both wrong: phase range first", "-5", "500", warning::phase_range},
    };
    // The language prefix keeps the row names distinct, for example "en: phase 361" and "zh: phase
    // 361".
    for (bool english : {true, false}) {
        for (const entry_case &c : cases) {
            const QString text = english ? english_text(c.expected) : chinese_text(c.expected);
            QTest::addRow("%s: %s", english ? "en" : "zh", c.name)
                << english << QString(c.phase) << QString(c.proportion) << text;
        }
    }
}

void tst_add_dialog::checks_of_typed_values()
{
    QFETCH(bool, english);
    QFETCH(QString, phase);
    QFETCH(QString, proportion);
    QFETCH(QString, expected_text);

    // Set before the dialog is built, because its texts take the language current at construction.
    english_mode = english;
    Dialog dialog(nullptr);
    dialog.setModal(true);

    // Active alongside the script inside run_dialog: that one is told to leave other modals, this
    // one to answer message boxes, and its `seen` list is what the checks below examine.
    modal_script boxes(modal_script::others::answer_boxes);
    bool open_after_ok = false;
    QString phase_after, proportion_after;
    QStringList list_after;
    bool seen = false;
    const int result = run_dialog(
        dialog,
        [&](Dialog *open) {
            type_into(proportion_field(open), proportion);
            type_into(phase_field(open), phase);
            QTest::mouseClick(button(open, "dialog_ok"), Qt::LeftButton);
            // Must be read inside the callback. As soon as it returns, run_dialog rejects a dialog
            // that is still open, and the difference between refused and accepted would be lost.
            open_after_ok = open->isVisible();
            phase_after = phase_field(open)->text();
            proportion_after = proportion_field(open)->text();
            list_after = entries_of(order_list(open));
        },
        &seen);
    QVERIFY(seen);

    if (expected_text.isEmpty()) {
        // value(0) gives a default entry when the list is empty, whereas first() needs an entry;
        // the message may be evaluated even when the check passes.
        QVERIFY2(boxes.seen.isEmpty(), qPrintable(boxes.seen.value(0).text));
        QCOMPARE(result, int(QDialog::Accepted));
        QVERIFY(!open_after_ok);
        // Nothing was picked in the list, so OK takes the entry selected at the start, order 2.
        QCOMPARE(dialog.order_text(), QString("2"));
        QCOMPARE(list_after, orders_without({"2"}));
        // The accessors return the text as typed: "361" stays "361" and is not reduced to 1.
        QCOMPARE(dialog.phase_text(), phase);
        QCOMPARE(dialog.amplitude_text(), proportion);
        return;
    }

    // Exactly one warning, over the dialog, which stays open with every
    // field and the list as they were.
    QCOMPARE(boxes.seen.size(), 1);
    const modal_script::seen_modal box = boxes.seen.first();
    QCOMPARE(box.title, english ? QString("Warning !") : QString::fromUtf8("警告！"));
    QCOMPARE(box.text, expected_text);
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Yes));
    QVERIFY(box.parent_is_dialog);
    QVERIFY(open_after_ok);
    QCOMPARE(phase_after, phase);
    QCOMPARE(proportion_after, proportion);
    QCOMPARE(list_after, orders_without());
    // This Rejected comes from the clean-up in run_dialog, not from the OK click, which left the
    // dialog open.
    QCOMPARE(result, int(QDialog::Rejected));
    QCOMPARE(dialog.order_text(), QString());
}

void tst_add_dialog::accepted_order_leaves_the_list()
{
    Dialog dialog(nullptr);
    dialog.setModal(true);
    bool seen = false;

    // Pick the fourth entry (order 5) with the keyboard, then confirm.
    int result = run_dialog(
        dialog,
        [&](Dialog *open) {
            // Three steps down from the initial entry go 2, 3, 4, 5.
            QComboBox *list = order_list(open);
            for (int i = 0; i < 3; ++i)
                QTest::keyClick(list, Qt::Key_Down);
            // The trailing zero here and the leading zero in "045" would vanish if the dialog
            // converted the texts to numbers and back.
            type_into(proportion_field(open), "55.50");
            type_into(phase_field(open), "045");
            QTest::mouseClick(button(open, "dialog_ok"), Qt::LeftButton);
        },
        &seen);
    QVERIFY(seen);
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(dialog.order_text(), QString("5"));
    QCOMPARE(dialog.amplitude_text(), QString("55.50"));
    QCOMPARE(dialog.phase_text(), QString("045"));
    QCOMPARE(entries_of(order_list(&dialog)), orders_without({"5"}));

    // The next showing keeps the fields as used and offers the rest.
    QString proportion_shown, phase_shown;
    QStringList offered;
    result = run_dialog(
        dialog,
        [&](Dialog *open) {
            proportion_shown = proportion_field(open)->text();
            phase_shown = phase_field(open)->text();
            offered = entries_of(order_list(open));
            // End selects the last entry, 99, so this run also covers removal at the end of the
            // list.
            QComboBox *list = order_list(open);
            QTest::keyClick(list, Qt::Key_End);
            QTest::mouseClick(button(open, "dialog_ok"), Qt::LeftButton);
        },
        &seen);
    QVERIFY(seen);
    QCOMPARE(proportion_shown, QString("55.50"));
    QCOMPARE(phase_shown, QString("045"));
    QCOMPARE(offered, orders_without({"5"}));
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(dialog.order_text(), QString("99"));
    QCOMPARE(entries_of(order_list(&dialog)), orders_without({"5", "99"}));
}

// `way` picks the exit: 0 clicks Cancel, 1 presses Escape, and any other value closes the window.
void tst_add_dialog::leaving_without_ok_changes_nothing_data()
{
    QTest::addColumn<int>("way");
    QTest::newRow("cancel button") << 0;
    QTest::newRow("escape key") << 1;
    QTest::newRow("window closed") << 2;
}

void tst_add_dialog::leaving_without_ok_changes_nothing()
{
    QFETCH(int, way);
    Dialog dialog(nullptr);
    dialog.setModal(true);
    bool seen = false;

    // A successful OK comes first so that order_text holds "2". Starting from an empty text, a
    // cancel that wrongly cleared it would go unnoticed.
    QCOMPARE(run_dialog(
                 dialog,
                 [&](Dialog *open) { QTest::mouseClick(button(open, "dialog_ok"), Qt::LeftButton); },
                 &seen),
             int(QDialog::Accepted));
    QCOMPARE(dialog.order_text(), QString("2"));

    modal_script boxes(modal_script::others::answer_boxes);
    const int result = run_dialog(
        dialog,
        [&](Dialog *open) {
            QTest::keyClick(order_list(open), Qt::Key_Down);
            type_into(proportion_field(open), "abc"); // would be refused by OK
            type_into(phase_field(open), "90");
            if (way == 0)
                QTest::mouseClick(button(open, "dialog_cancel"), Qt::LeftButton);
            else if (way == 1)
                QTest::keyClick(open, Qt::Key_Escape);
            else
                open->close();
            // Shows that the chosen exit closed the dialog by itself, before run_dialog could
            // reject it. A failure here returns only from the lambda, so the test body still
            // carries on.
            QVERIFY(!open->isVisible());
        },
        &seen);
    QVERIFY(seen);
    QCOMPARE(result, int(QDialog::Rejected));
    QVERIFY(boxes.seen.isEmpty());
    QCOMPARE(dialog.order_text(), QString("2"));
    QCOMPARE(entries_of(order_list(&dialog)), orders_without({"2"}));
    // Leaving without OK protects the order and the list, but the fields are not rolled back: even
    // the unusable "abc" is still there.
    QCOMPARE(dialog.amplitude_text(), QString("abc"));
    QCOMPARE(dialog.phase_text(), QString("90"));
}

// With no entries left, OK still accepts, as the default proportion and phase pass the checks.
// Accepted alone therefore doesn't mean an order was chosen; a caller has to look for an empty
// order_text.
void tst_add_dialog::empty_list_gives_empty_order()
{
    Dialog dialog(nullptr);
    dialog.setModal(true);
    order_list(&dialog)->clear();
    bool seen = false;
    modal_script boxes(modal_script::others::answer_boxes);
    const int result = run_dialog(
        dialog,
        [&](Dialog *open) { QTest::mouseClick(button(open, "dialog_ok"), Qt::LeftButton); },
        &seen);
    QVERIFY(seen);
    QVERIFY(boxes.seen.isEmpty());
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(dialog.order_text(), QString(""));
    QCOMPARE(order_list(&dialog)->count(), 0);
}

// The rows describe insertion by numeric value: 12 goes after 9, though as text it would sort
// before "3". An entry of equal value ends up behind the new one, so "05" lands before "5" and
// keeps its spelling.
void tst_add_dialog::restore_order_places_data()
{
    QTest::addColumn<QStringList>("start");
    QTest::addColumn<QString>("order");
    QTest::addColumn<QStringList>("expected");

    const QStringList some{"3", "5", "9"};
    QTest::newRow("empty list") << QStringList() << "7" << QStringList{"7"};
    QTest::newRow("smallest") << some << "2" << QStringList{"2", "3", "5", "9"};
    QTest::newRow("largest") << some << "12" << QStringList{"3", "5", "9", "12"};
    QTest::newRow("between") << some << "7" << QStringList{"3", "5", "7", "9"};
    QTest::newRow("duplicate goes in front") << some << "5" << QStringList{"3", "5", "5", "9"};
    QTest::newRow("equal value goes in front") << some << "05" << QStringList{"3", "05", "5", "9"};
    QTest::newRow("empty text goes first") << some << "" << QStringList{"", "3", "5", "9"};
    QTest::newRow("past an empty first entry")
        << QStringList{"", "3"} << "2" << QStringList{"", "2", "3"};
    QTest::newRow("gap in the full list") << orders_without({"50"}) << "50" << orders_without();
    QTest::newRow("last order into a full-but-one list")
        << orders_without({"99"}) << "99" << orders_without();
}

void tst_add_dialog::restore_order_places()
{
    QFETCH(QStringList, start);
    QFETCH(QString, order);
    QFETCH(QStringList, expected);

    Dialog dialog(nullptr);
    QComboBox *list = order_list(&dialog);
    // Drops the 98 default entries so that each row starts from exactly its own list.
    list->clear();
    list->addItems(start);
    dialog.restore_order(order);
    QCOMPARE(entries_of(list), expected);
}

// Supplies a main with a QApplication, which widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(tst_add_dialog)
#include "tst_add_dialog.moc"
