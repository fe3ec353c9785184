// The one helper for the modal dialogs and message boxes that code under test
// opens: from inside the modal loop they start, each new modal dialog gets the
// next step of a script (press a box's button, choose a file, or any handler),
// and what it showed is kept in `seen`. A watchdog closes every modal widget
// still open after a few seconds, so a box that never comes, or one nobody
// expected, fails the test instead of hanging it.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <functional>

namespace test_support {

// Presses the standard button of a message box, or closes a box without it.
inline void press(QMessageBox *box, QMessageBox::StandardButton which)
{
    if (QAbstractButton *button = box->button(which))
        button->click();
    else
        box->reject();
}

class modal_script
{
public:
    // What becomes of a modal dialog that no step is waiting for.
    enum class others {
        close,        // recorded, closed and counted as unexpected
        leave,        // left alone; the script stops looking once its steps are done
        answer_boxes, // every message box recorded and its Yes pressed (closed
                      // when it has none) at once, so no watchdog; other
                      // dialogs left alone
    };

    // What the script saw of one modal dialog.
    struct seen_modal
    {
        QString kind; // "box", "file" or "other"
        QString title;
        QString text;                      // a box's text
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        QStringList filters;               // a file dialog's name filters
        QString start;                     // a file dialog's first selected file
        bool has_parent = false;
        bool parent_is_dialog = false;     // over the add dialog
    };

    static constexpr int watchdog_ms = 8000;

    explicit modal_script(others policy = others::close) : policy_(policy)
    {
        QObject::connect(&poll_, &QTimer::timeout, [this]() { look(); });
        poll_.start(10);
        clock_.start();
    }
    ~modal_script() { poll_.stop(); }
    modal_script(const modal_script &) = delete;
    modal_script &operator=(const modal_script &) = delete;

    // The next modal must be a message box: press the given button.
    void press(QMessageBox::StandardButton button)
    {
        handle<QMessageBox>([button](QMessageBox *box) { test_support::press(box, button); });
    }

    // The next modal must be a file dialog: choose path, or cancel when empty.
    void choose(const QString &path)
    {
        // As if the user typed the path and pressed the button. The dialog's
        // own checks and its selection wait on a directory model that loads in
        // the background, so both are bypassed.
        steps_.push_back({[path](QDialog *modal) {
                              auto *dialog = qobject_cast<QFileDialog *>(modal);
                              return dialog && (path.isEmpty()
                                                || dialog->findChild<QLineEdit *>("fileNameEdit"));
                          },
                          [path](QDialog *dialog) {
                              if (path.isEmpty()) {
                                  dialog->reject();
                                  return;
                              }
                              dialog->findChild<QLineEdit *>("fileNameEdit")->setText(path);
                              dialog->done(QDialog::Accepted);
                          }});
    }

    void cancel() { choose(QString()); }

    // The next modal must be a W: hand it to the handler, which may open
    // further modal loops of its own.
    template <typename W>
    void handle(std::function<void(W *)> handler)
    {
        steps_.push_back({[](QDialog *modal) { return qobject_cast<W *>(modal) != nullptr; },
                          [handler](QDialog *modal) { handler(qobject_cast<W *>(modal)); }});
    }

    // A dialog that is no step of the script.
    void ignore(QWidget *window) { ignored_ = window; }

    // Every step taken and nothing unexpected seen.
    bool done() const { return steps_.empty() && unexpected == 0; }

    // "title: text" of each box seen, the title of each other dialog.
    QStringList titles_and_texts() const
    {
        QStringList shown;
        for (const seen_modal &s : seen)
            shown << (s.kind == "box" ? s.title + QStringLiteral(": ") + s.text : s.title);
        return shown;
    }

    QList<seen_modal> seen;
    int unexpected = 0;

private:
    struct step
    {
        std::function<bool(QDialog *)> fits;
        std::function<void(QDialog *)> act;
    };

    void look()
    {
        if (policy_ == others::leave && steps_.empty()) {
            poll_.stop();
            return;
        }
        if (policy_ != others::answer_boxes && clock_.elapsed() > watchdog_ms) {
            close_all();
            return;
        }
        auto *modal = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!modal || !modal->isVisible() || modal == ignored_)
            return;
        if (policy_ == others::answer_boxes) {
            if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                seen.append(describe(box));
                test_support::press(box, QMessageBox::Yes);
            }
            return;
        }
        if (modal == last_)
            return;
        const bool fits = !steps_.empty() && steps_.front().fits(modal);
        if (!fits && policy_ == others::leave)
            return;
        last_ = modal;
        seen.append(describe(modal));
        if (!fits) {
            ++unexpected;
            modal->reject();
            return;
        }
        const step next = steps_.front();
        steps_.pop_front();
        next.act(modal);
    }

    static seen_modal describe(QDialog *modal)
    {
        seen_modal s;
        s.title = modal->windowTitle();
        s.has_parent = modal->parentWidget() != nullptr;
        s.parent_is_dialog = s.has_parent && modal->parentWidget()->inherits("Dialog");
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            s.kind = "box";
            s.text = box->text();
            s.icon = box->icon();
            s.buttons = box->standardButtons();
        } else if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
            s.kind = "file";
            s.filters = dialog->nameFilters();
            s.start = dialog->selectedFiles().value(0);
        } else {
            s.kind = "other";
        }
        return s;
    }

    // Closes every modal level, so that the test can go on and fail.
    static void close_all()
    {
        while (QWidget *open = QApplication::activeModalWidget()) {
            if (auto *dialog = qobject_cast<QDialog *>(open))
                dialog->reject();
            else
                open->close();
            QApplication::processEvents();
            if (QApplication::activeModalWidget() == open)
                break;
        }
    }

    others policy_;
    QTimer poll_;
    QElapsedTimer clock_;
    QPointer<QDialog> last_;
    QPointer<QWidget> ignored_;
    std::deque<step> steps_;
};

} // namespace test_support
