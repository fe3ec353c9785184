#include "files/atomic_save.h"

#include <QCoreApplication>
#include <QSaveFile>

namespace tonara {

bool save_atomically(const QString &path, std::string_view text, QString &reason)
{
    if (path.isEmpty()) {
        reason = QCoreApplication::translate("QFile", "No file name specified");
        return false;
    }
    QSaveFile target(path);
    if (!target.open(QIODevice::WriteOnly)) {
        reason = target.errorString();
        return false;
    }
    const qint64 size = qint64(text.size());
    if (target.write(text.data(), size) != size || !target.commit()) {
        reason = target.errorString();
        return false;
    }
    return true;
}

} // namespace tonara
