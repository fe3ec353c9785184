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
    // Unbuffered: commit() would flush buffered bytes but replace the target
    // even when that flush fails.
    if (!target.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        reason = target.errorString();
        return false;
    }
    // A write that stops part-way (a full disk) gives no reason; the next
    // one fails at once and tells why.
    for (std::size_t written = 0; written < text.size();) {
        const qint64 step = target.write(text.data() + written, qint64(text.size() - written));
        if (step <= 0) {
            reason = target.errorString();
            return false;
        }
        written += std::size_t(step);
    }
    if (!target.commit()) {
        reason = target.errorString();
        return false;
    }
    return true;
}

} // namespace tonara
