#pragma once
// Qt's own texts (the file dialog's "Look in", "File name", "Save", "Cancel", the
// date picker's calendar) in the user's language. The program's own texts are Chinese
// whatever the language; Qt's follow the system's language where Qt has a translation
// for it (Debian's qt6-translations-l10n), and are Chinese otherwise.
#include <QLocale>

class QTranslator;

namespace qinghe {

// Loads and installs the translation of Qt's widgets for `locale`, or the Chinese one
// when there is none for it. Returns the installed translator (owned by the
// application), or nullptr when neither could be loaded: Qt's texts then stay English.
QTranslator* install_qt_translation(const QLocale& locale = QLocale::system());

}  // namespace qinghe
