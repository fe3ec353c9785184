// Helpers for tests that meet modal dialogs and message boxes: a handler runs
// on the box once it is open, and a watchdog closes anything left open so a
// missing or unexpected box fails the test instead of hanging it.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace test_support {

// Waits (inside the modal loop that is about to start) for a modal widget of
// type W and hands it to the handler. Gives up after timeout_ms, closing
// whatever modal widget is open; *seen tells whether the handler ran.
template <typename W = QWidget>
void when_modal(std::function<void(W *)> handler, bool *seen = nullptr, int timeout_ms = 5000,
                QWidget *not_this = nullptr)
{
    if (seen)
        *seen = false;
    auto *poll = new QTimer;
    auto *clock = new QElapsedTimer;
    clock->start();
    QObject::connect(poll, &QTimer::timeout, [=]() {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal != not_this) {
            if (W *box = qobject_cast<W *>(modal)) {
                poll->stop();
                poll->deleteLater();
                delete clock;
                if (seen)
                    *seen = true;
                handler(box);
                return;
            }
        }
        if (clock->elapsed() > timeout_ms) {
            poll->stop();
            poll->deleteLater();
            delete clock;
            // Close every modal level so the test can go on and fail.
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
    });
    poll->start(20);
}

// Presses the standard button of a message box.
inline void press(QMessageBox *box, QMessageBox::StandardButton which)
{
    QAbstractButton *button = box->button(which);
    if (button)
        button->click();
    else
        box->reject();
}

} // namespace test_support
