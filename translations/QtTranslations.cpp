/*
 * Chooses the user's interface language and loads Qt's French catalogue from the first folder that
 * offers one. At most one translator is installed per call, and the application object must exist
 * beforehand.
 */
#include "translations/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace translations {

QLocale userLanguage() {
    const QStringList languages = QLocale::system().uiLanguages();
    return languages.isEmpty() ? QLocale::system() : QLocale(languages.constFirst());
}

QStringList translationFolders() {
    const QString program = QCoreApplication::applicationDirPath();
    return {QLibraryInfo::path(QLibraryInfo::TranslationsPath), program + u"/translations"_s,
            program};
}

bool installQtTranslations(const QLocale& language, const QStringList& folders) {
    if (language.language() != QLocale::French || QCoreApplication::instance() == nullptr)
        return false;
    const QStringList catalogues = {u"qtbase"_s, u"qt"_s};
    for (const QString& folder : folders) {
        for (const QString& catalogue : catalogues) {
            auto translator = std::make_unique<QTranslator>();
            // Tries "qtbase" before "qt" in each folder. A translator that fails to load or
            // install is deleted by its unique_ptr.
            if (translator->load(language, catalogue, u"_"_s, folder) &&
                QCoreApplication::installTranslator(translator.get())) {
                // Ownership passes to the application only after installation succeeds, since Qt
                // keeps using the translator without owning it.
                translator.release()->setParent(QCoreApplication::instance());
                return true;
            }
        }
    }
    return false;
}

} // namespace translations
