#include "kestrova/cloud/AccountExpired.h"

#include "kestrova/platform/ErrorText.h"

namespace kestrova::cloud {

AccountExpired::AccountExpired() : platform::Error(platform::errortext::accountExpired()) {}

} // namespace kestrova::cloud
