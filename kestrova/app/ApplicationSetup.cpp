/*
 * Installs the translations, then the memory setting, each by one call into another module.
 */
#include "kestrova/app/ApplicationSetup.h"

#include "kestrova/platform/FreeMemory.h"
#include "translations/QtTranslations.h"

namespace kestrova::app {

void setUpApplication() {
    translations::installQtTranslations();
    platform::giveLargeBlocksBack();
}

} // namespace kestrova::app
