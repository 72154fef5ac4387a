#pragma once

#include "SystemFiles.h"

#include <QString>

#include <gtest/gtest.h>

namespace kestrova::testing {

// What lets anybody but the file's owner at it, read back from the system: on POSIX any mode bit
// but the owner's read and write; on Windows an access list that is not protected from inherited
// entries (SE_DACL_PROTECTED), holds an inherited entry, or allows or denies anything but full
// access for the current user and SYSTEM. Empty when only the owner may open the file.
//
// Wine keeps an access list's entries but drops its SE_DACL_PROTECTED flag: under Wine the flag is
// not read, and the test says so with KESTROVA_SKIP_OWNER_ONLY_PROTECTION_UNDER_WINE() after its
// other checks.
QString ownerOnlyAccessFault(const QString& path);

} // namespace kestrova::testing

#define KESTROVA_SKIP_OWNER_ONLY_PROTECTION_UNDER_WINE()                                           \
    if (!kestrova::testing::underWine()) {                                                         \
    } else                                                                                         \
        GTEST_SKIP() << "under Wine: the access list's entries were checked, but Wine keeps no "   \
                        "SE_DACL_PROTECTED flag, so only Windows shows that none is inherited"
