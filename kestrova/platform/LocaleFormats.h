#pragma once

#include <QString>

#include <ctime>

namespace kestrova::platform {

// The moment in the user's short date format, as the regional settings give it.
QString shortDate(std::time_t moment);
// The moment in the user's long time format, as the regional settings give it.
QString longTime(std::time_t moment);

} // namespace kestrova::platform
