/*
 * Turns the exception being handled into an error box, closing its text with a full stop where
 * needed.
 */
#include "kestrova/app/DefaultErrorHandler.h"

#include "kestrova/app/MessageDialog.h"
#include "kestrova/platform/Error.h"

namespace kestrova::app {

// A final "e" (101) is above "." (46) and gets the stop; a final "!" (33) does not.
QString withFullStop(const QString& message) {
    if (!message.isEmpty() && message.back() > u'.')
        return message + u'.';
    return message;
}

void showCurrentException(QWidget* parent) {
    MessageDialog::error(parent, withFullStop(platform::currentFailureText()));
}

} // namespace kestrova::app
