#include "core/language/language.h"

#include "core/files/file_access.h"

#include <QFile>
#include <QFileInfo>

#include <cstring>

namespace tonara {

const std::vector<labelled_text> &main_window_texts()
{
    static const std::vector<labelled_text> texts = {
        {"label_2", {"Time-domain", "时域波形"}},
        {"label_3", {"Frequency-domain", "频域波形"}},
        {"add_signal", {"Add", "添 加\n信 号"}},
        {"del_signal", {"Delete", "删 除\n信 号"}},
        {"about_software", {"About", "关 于"}},
        {"clear_signal", {"Clear", "清 空\n信 号"}},
        {"help", {"语 言\nLanguage", "语 言\nLanguage"}},
        {"Quit", {"Quit", "退 出"}},
        {"open_file", {"Open", "打 开\n文 件"}},
        {"save_file", {"Save", "保 存\n文 件"}},
        {"label_fre", {"Frequency:", "频率："}},
        {"label_amp", {"Amplitude:", "幅度："}},
        {"label_offset", {"DC Offset:", "偏置："}},
    };
    return texts;
}

bool load_language_setting(const QString &path)
{
    QFile file;
    if (QFileInfo::exists(path)) {
        // Something that is not a regular file (a FIFO would block the
        // start for ever) counts as no file and is left alone.
        if (!open_regular_file(path, file).ok())
            return true;
        // Read piece by piece: only whether a "0" occurs counts, and the
        // file may be of any size.
        char piece[4096];
        for (;;) {
            const qint64 got = file.read(piece, sizeof piece);
            if (got <= 0)
                return true;
            if (std::memchr(piece, '0', std::size_t(got)))
                return false;
        }
    }
    if (open_regular_file_for_update(path, file, true).ok())
        file.write("1");
    return true;
}

void store_language_setting(const QString &path, bool english)
{
    QFile file;
    if (!open_regular_file_for_update(path, file, false).ok())
        return;
    file.write(english ? "1" : "0");
}

} // namespace tonara
