// Widget's recent files: every file opened or saved joins the list, and the
// table's context menu opens them again.
#include "gui/app/widget.h"

#include "core/common/text_pair.h"
#include "core/files/waveform_file.h"
#include "gui/files/recent_files.h"

#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>

namespace {

recent_files recent_list() { return recent_files(); }

} // namespace

void Widget::remember_recent_file(const QString &path)
{
    // An empty path is dropped here, so it can never become a blank entry in the list.
    if (!path.isEmpty())
        recent_list().add(path);
}

void Widget::add_recent_files_menu(QMenu &menu)
{
    QMenu *recent = menu.addMenu(tonara::pick({"Recent files", "最近的文件"}));
    recent->setObjectName(QStringLiteral("recent_files"));
    const QStringList paths = recent_list().paths();
    // With no paths the submenu stays in place but greyed out, rather than opening onto nothing.
    recent->setEnabled(!paths.isEmpty());
    for (int i = 0; i < paths.size(); ++i) {
        const QString path = paths.at(i);
        // The ampersand makes the digit after it the entry's keyboard shortcut: the first path
        // reads "&1 ..." and opens with 1. The lambda copies the path because the list it comes
        // from is gone by the time an entry is chosen.
        recent->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(QDir::toNativeSeparators(path)),
                          this, [this, path] { open_recent_file(path); });
    }
}

void Widget::open_recent_file(const QString &path)
{
    // The file may have vanished since the menu was filled. Its entry goes before the message is
    // shown, and the current document stays untouched.
    if (!QFileInfo::exists(path)) {
        recent_list().remove(path);
        QMessageBox::warning(this, tonara::pick({"warning", "警告"}),
                             tonara::pick({"%1\nno longer exists and is taken off the list.",
                                           "%1\n已不存在，已从列表中移除。"})
                                 .arg(QDir::toNativeSeparators(path)));
        return;
    }
    ask_to_save_first(false);
    open_waveform(path);
}
