/*
 * Keeps an error's message in two encodings and turns the exception in flight into text for the
 * user.
 */
#include "kestrova/platform/Error.h"

#include "kestrova/platform/ErrorText.h"

#include <new>
#include <system_error>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::platform {

// m_message is declared first, so it is filled before m_utf8 converts it.
Error::Error(QString message) : m_message(std::move(message)), m_utf8(m_message.toStdString()) {}

QString currentFailureText() {
    try {
        // Rethrows the handled exception to sort it by type; with none in flight this calls
        // std::terminate.
        throw;
    } catch (const Error& error) {
        return error.message();
    } catch (const std::bad_alloc&) {
        return errortext::outOfMemory();
    } catch (const std::system_error& error) {
        // What std::thread throws when the system cannot start one: out of memory for its stack.
        if (error.code() == std::errc::resource_unavailable_try_again)
            return errortext::outOfMemory();
        return QString::fromLocal8Bit(error.what());
    } catch (const std::exception& error) {
        return QString::fromLocal8Bit(error.what());
    } catch (...) {
        return u"Erreur inconnue"_s;
    }
}

} // namespace kestrova::platform
