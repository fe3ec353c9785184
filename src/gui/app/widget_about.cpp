// Widget's About box: version and build date in the current language.
#include "gui/app/widget.h"

#include "core/language/language.h"
#include "build_info.h"

#include <QMessageBox>

void Widget::on_about_software_clicked()
{
    const QString title = tonara::pick({"About...", "关于..."});
    const QString text = tonara::pick({"Version: %1\n\nCompiled Date: %2",
                                       "软件版本：%1\n\n编译日期：%2"})
                             .arg(QLatin1String(tonara::version), QLatin1String(tonara::build_date));
    QMessageBox::about(nullptr, title, text);
}
