#pragma once

#include "SecretFile.h"

#include "kestrova/crypto/AgeKeys.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace kestrova::tools {

// The recovery sheet of a new encryption key, in French: the key, its public recipient, the
// date, why the sheet belongs on paper away from the computer, how to prove it, the whole way
// back on a new computer, and how the age tool decrypts a backup without Kestrova, in a Windows
// command prompt as in a Unix shell.
QString recoverySheetText(const crypto::AgeIdentity& identity, const QDateTime& made);

struct SheetWritten {
    QString path;
    std::optional<FileFailure> failure; // none when the sheet is there, whole
};

// Writes the sheet beside the account file, readable by its owner only, under a name no other
// sheet holds.
SheetWritten writeRecoverySheet(const QString& folder, const QString& text);

} // namespace kestrova::tools
