#pragma once

#include "kestrova/platform/Error.h"

namespace kestrova::cloud {

// The service refused to renew the access token: the lasting connection that the account file
// holds was revoked or has lapsed. The online workflows catch it and show its message in their
// status label; nothing more can be sent until a new account file is written.
class AccountExpired : public platform::Error {
public:
    AccountExpired();
};

} // namespace kestrova::cloud
