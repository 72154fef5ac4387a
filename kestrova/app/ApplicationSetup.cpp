/*
 * Forwards the language unchecked: any choice by language falls to installQtTranslations.
 */
#include "kestrova/app/ApplicationSetup.h"

#include "translations/QtTranslations.h"

namespace kestrova::app {

void setUpApplication(const QLocale& language) {
    translations::installQtTranslations(language);
}

} // namespace kestrova::app
