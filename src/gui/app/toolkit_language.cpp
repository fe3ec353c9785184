/*
 * Switches the toolkit's texts between Chinese and English by installing or removing a single
 * translator. The pointer to it is the state kept between calls: null while no catalogue is in
 * use, so asking again for the current language changes nothing.
 */
#include "gui/app/toolkit_language.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

namespace tonara {

namespace {

QTranslator *installed = nullptr;

bool load_chinese(QTranslator &translator)
{
    const QString name = toolkit_catalogue_name();
    const QString beside_program =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations"));
    // bounded: the toolkit's own catalogues, installed with it or with Tonara
    return translator.load(name, QLibraryInfo::location(QLibraryInfo::TranslationsPath)) // bounded: as above
        || translator.load(name, beside_program); // bounded: as above
}

} // namespace

QString toolkit_catalogue_name() { return QStringLiteral("qtbase_zh_CN"); }

bool use_toolkit_language(bool english)
{
    if (english) {
        if (installed) {
            QCoreApplication::removeTranslator(installed);
            delete installed;
            installed = nullptr;
        }
        return true;
    }
    if (installed)
        return true;
    auto *translator = new QTranslator(QCoreApplication::instance());
    // The pointer is set only after a successful load, so a failed call leaves nothing behind and
    // the next one tries again.
    if (!load_chinese(*translator)) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    installed = translator;
    return true;
}

} // namespace tonara
