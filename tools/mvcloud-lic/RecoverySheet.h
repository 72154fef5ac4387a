#pragma once

#include "kestrova/crypto/AgeKeys.h"

#include <QDateTime>
#include <QString>

namespace kestrova::tools {

// The recovery sheet of a new encryption key, in French: the key, its public recipient, the
// date, why the sheet belongs on paper away from the computer, and how the age tool decrypts a
// backup without Kestrova.
QString recoverySheetText(const crypto::AgeIdentity& identity, const QDateTime& made);

// Writes the sheet beside the account file, readable by its owner only, under a name no other
// sheet holds; returns its path, or an empty text with the reason in error.
QString writeRecoverySheet(const QString& folder, const QString& text, QString& error);

} // namespace kestrova::tools
