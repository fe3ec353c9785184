// Plays a script against the modal dialogs and message boxes a command opens:
// each new modal widget gets the next step, in order. Anything unexpected is
// recorded and closed, and a watchdog closes everything after a few seconds,
// so a missing or extra box fails the test instead of hanging it.
#pragma once

#include <QAbstractButton>
#include <QApplication>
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

class modal_script
{
public:
    // What the script saw of one modal widget.
    struct seen_modal
    {
        QString kind; // "box", "file" or "other"
        QString title;
        QString text;    // a box's text
        QStringList filters;   // a file dialog's name filters
        QString start;   // a file dialog's first selected file
        bool has_parent = false;
    };

    modal_script()
    {
        QObject::connect(&poll_, &QTimer::timeout, [this]() { look(); });
        poll_.start(10);
        clock_.start();
    }
    ~modal_script() { poll_.stop(); }

    // The next modal must be a message box: press the given button.
    void press(QMessageBox::StandardButton button)
    {
        steps_.push_back([button](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            if (!box)
                return false;
            if (QAbstractButton *b = box->button(button))
                b->click();
            else
                box->reject();
            return true;
        });
    }

    // The next modal must be a file dialog: choose path, or cancel when empty.
    void choose(const QString &path)
    {
        steps_.push_back([path](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            if (!dialog)
                return false;
            if (path.isEmpty()) {
                dialog->reject();
            } else {
                // As if the user typed the path and pressed the button. The
                // dialog's own checks and its selection wait on a directory
                // model that loads in the background, so both are bypassed.
                auto *name = dialog->findChild<QLineEdit *>("fileNameEdit");
                if (!name)
                    return false;
                name->setText(path);
                static_cast<QDialog *>(dialog)->done(QDialog::Accepted);
            }
            return true;
        });
    }

    void cancel() { choose(QString()); }

    // A window that counts as modal by itself (a shown window with a
    // modality of its own) and is no step of the script.
    void ignore(QWidget *window) { ignored_ = window; }

    bool done() const { return steps_.empty() && unexpected == 0; }

    QList<seen_modal> seen;
    int unexpected = 0;

private:
    void look()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (clock_.elapsed() > 8000) { // watchdog
            if (modal)
                close(modal);
            return;
        }
        if (!modal || !modal->isVisible() || modal == last_ || modal == ignored_)
            return;
        last_ = modal;
        seen.append(describe(modal));
        if (steps_.empty() || !steps_.front()(modal)) {
            ++unexpected;
            close(modal);
            return;
        }
        steps_.pop_front();
    }

    static seen_modal describe(QWidget *modal)
    {
        seen_modal s;
        s.title = modal->windowTitle();
        s.has_parent = modal->parentWidget() != nullptr;
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            s.kind = "box";
            s.text = box->text();
        } else if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
            s.kind = "file";
            s.filters = dialog->nameFilters();
            s.start = dialog->selectedFiles().value(0);
        } else {
            s.kind = "other";
        }
        return s;
    }

    static void close(QWidget *modal)
    {
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
    }

    QTimer poll_;
    QElapsedTimer clock_;
    QPointer<QWidget> last_;
    QPointer<QWidget> ignored_;
    std::deque<std::function<bool(QWidget *)>> steps_;
};

} // namespace test_support
