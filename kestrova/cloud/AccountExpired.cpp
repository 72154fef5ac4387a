/*
 * Gives the exception its fixed French message from the shared texts.
 */
#include "kestrova/cloud/AccountExpired.h"

#include "kestrova/cloud/CloudErrorText.h"

namespace kestrova::cloud {

AccountExpired::AccountExpired() : platform::Error(errortext::accountExpired()) {}

} // namespace kestrova::cloud
