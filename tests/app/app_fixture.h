// Fixtures for tests of the main window. The window reads and writes
// "system.ini" and reads "velmora.ico" in the current working directory, so
// every test that builds one runs inside its own scratch directory.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QMessageBox>
#include <QStringList>
#include <QTemporaryDir>

namespace test_support {

// Records every dialog or message box shown while it lives and rejects it at
// once, so a box that should never appear fails the test instead of waiting
// for a click that never comes.
class dialog_guard : public QObject
{
public:
    dialog_guard() { qApp->installEventFilter(this); }
    ~dialog_guard() override { qApp->removeEventFilter(this); }

    QStringList shown; // "title: text" of each box

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Show)
            return false;
        auto *dialog = qobject_cast<QDialog *>(watched);
        if (!dialog)
            return false;
        QString seen = dialog->windowTitle();
        if (auto *box = qobject_cast<QMessageBox *>(dialog))
            seen += QStringLiteral(": ") + box->text();
        shown << seen;
        QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
        return false;
    }
};

} // namespace test_support
