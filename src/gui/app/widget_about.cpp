// Widget's About box: version and build date in the current language.
#include "gui/app/widget.h"

#include "core/language/language.h"
#include "build_info.h"

#include <QMessageBox>

void Widget::on_about_software_clicked()
{
    const QString date = QString::fromLatin1(tonara::build_date);
    const QString title = tonara::pick({"About...", "关于..."});
    const QString text = tonara::pick({"Version: 1.10\n\nCompiled Date: ",
                                       "软件版本：1.10\n\n编译日期："}) + date;
    QMessageBox::about(nullptr, title, text);
}
