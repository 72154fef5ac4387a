#include "kestrova/platform/Error.h"

namespace kestrova::platform {

Error::Error(QString message) : m_message(std::move(message)), m_utf8(m_message.toStdString()) {}

} // namespace kestrova::platform
