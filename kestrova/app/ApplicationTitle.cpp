/*
 * Returns one fixed caption, which the _s literal builds without allocating.
 */
#include "kestrova/app/ApplicationTitle.h"

using namespace Qt::Literals::StringLiterals;

namespace kestrova::app {

QString applicationTitle() {
    return u"Mirovel Backup/Restore"_s;
}

} // namespace kestrova::app
