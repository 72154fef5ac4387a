/*
 * Looks for a French catalogue of Qt's own texts in a list of folders and installs the first that
 * loads.
 */
#include "translations/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace translations {

QStringList translationFolders() {
    const QString program = QCoreApplication::applicationDirPath();
    return {QLibraryInfo::path(QLibraryInfo::TranslationsPath), program + u"/translations"_s,
            program};
}

bool installQtTranslations(const QStringList& folders) {
    if (QCoreApplication::instance() == nullptr)
        return false;
    // The catalogue is named for French; the locale itself stays the user's.
    const QLocale french(QLocale::French, QLocale::France);
    const QStringList catalogues = {u"qtbase"_s, u"qt"_s};
    // Folders outrank names: qt_fr.qm in the first folder wins over qtbase_fr.qm in the second.
    for (const QString& folder : folders) {
        for (const QString& catalogue : catalogues) {
            auto translator = std::make_unique<QTranslator>();
            if (translator->load(french, catalogue, u"_"_s, folder) &&
                QCoreApplication::installTranslator(translator.get())) {
                // installTranslator takes no ownership, and a destroyed translator is removed from
                // the application, so this one must outlive the function. One that fails is freed
                // by its unique_ptr before the next try.
                translator.release()->setParent(QCoreApplication::instance());
                return true;
            }
        }
    }
    return false;
}

} // namespace translations
