/*
 * Loads Qt's qtbase catalogue from Qt's translations folder, trying the given locale first and
 * Chinese for China second.
 */
#include "ui/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace qinghe {

QTranslator* install_qt_translation(const QLocale& locale) {
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto* translator = new QTranslator(QCoreApplication::instance());
    const QString catalogue = QStringLiteral("qtbase");
    const QString separator = QStringLiteral("_");
    // A translator that loads neither catalogue is deleted and nullptr is returned; one that loads
    // is parented to the application and installed.
    if (translator->load(locale, catalogue, separator, folder) ||
        translator->load(QLocale(QLocale::Chinese, QLocale::China), catalogue, separator, folder)) {
        QCoreApplication::installTranslator(translator);
        return translator;
    }
    delete translator;
    return nullptr;
}

}  // namespace qinghe
