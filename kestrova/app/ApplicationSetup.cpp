#include "kestrova/app/ApplicationSetup.h"

#include "translations/QtTranslations.h"

namespace kestrova::app {

void setUpApplication() {
    translations::installQtTranslations();
}

} // namespace kestrova::app
