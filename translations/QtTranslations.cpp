#include "translations/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QStringList>
#include <QTranslator>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace translations {

QLocale userLanguage() {
    const QStringList languages = QLocale::system().uiLanguages();
    return languages.isEmpty() ? QLocale::system() : QLocale(languages.constFirst());
}

bool installQtTranslations(const QLocale& language) {
    if (language.language() != QLocale::French || QCoreApplication::instance() == nullptr)
        return false;
    const QString program = QCoreApplication::applicationDirPath();
    const QStringList folders = {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                                 program + u"/translations"_s, program};
    // windeployqt merges Qt's catalogues into one "qt_fr.qm".
    const QStringList catalogues = {u"qtbase"_s, u"qt"_s};
    for (const QString& folder : folders) {
        for (const QString& catalogue : catalogues) {
            auto translator = std::make_unique<QTranslator>();
            if (translator->load(language, catalogue, u"_"_s, folder) &&
                QCoreApplication::installTranslator(translator.get())) {
                translator.release()->setParent(QCoreApplication::instance());
                return true;
            }
        }
    }
    return false;
}

} // namespace translations
