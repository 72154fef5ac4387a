#include "kestrova/app/DefaultErrorHandler.h"

#include "kestrova/app/MessageDialog.h"
#include "kestrova/platform/Error.h"
#include "kestrova/platform/ErrorText.h"

#include <exception>
#include <new>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::app {

namespace {

QString currentExceptionMessage() {
    try {
        throw;
    } catch (const platform::Error& error) {
        return error.message();
    } catch (const std::bad_alloc&) {
        return platform::errortext::outOfMemory();
    } catch (const std::exception& error) {
        return QString::fromLocal8Bit(error.what());
    } catch (...) {
        return u"Erreur inconnue"_s;
    }
}

} // namespace

QString withFullStop(const QString& message) {
    if (!message.isEmpty() && message.back() > u'.')
        return message + u'.';
    return message;
}

void showCurrentException(QWidget* parent) {
    MessageDialog::error(parent, withFullStop(currentExceptionMessage()));
}

} // namespace kestrova::app
