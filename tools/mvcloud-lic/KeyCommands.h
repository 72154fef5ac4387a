#pragma once

#include "Console.h"

#include "kestrova/cloud/CloudAccount.h"

#include <QString>

#include <optional>

namespace kestrova::tools {

// What the tool does with the encryption key on the fifth line of an existing account file.
enum class KeyCommand {
    New,  // makes a key, writes its recovery sheet beside the file, then the key as line 5
    Take, // reads a key typed or pasted by the user, checked by its checksum, as line 5
    Show, // prints the public recipient of the key the file holds (never the key itself)
};

// With replace, New and Take replace another key already in the file; without it they refuse to,
// since the backups made with that key need it (or its recovery sheet) to be read.
int runKeyCommand(KeyCommand command, const QString& folder, bool replace, const Console& console);

// Reads a key typed or pasted on the console, not shown, checked by its checksum; nothing, with
// the failure reported, when it is not a key.
std::optional<cloud::AccountKey> readTypedKey(const Console& console);

// The key of the account file in folder, kept when the tool writes the file again: none when
// there is no file. Nothing, with the failure reported, when the file cannot be read or its key
// is unreadable, so that no key is ever lost by writing over it.
std::optional<cloud::AccountKey> keyToKeep(const QString& folder, const Console& console);

// Writes the account file into folder, whole or not at all, readable by its owner only.
bool writeAccountFile(const QString& folder, const cloud::CloudAccount& account,
                      const Console& console);

} // namespace kestrova::tools
