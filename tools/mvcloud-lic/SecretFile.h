#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace kestrova::tools {

// Why a file could not be written: the system's reason in French, from the platform layer's
// texts, and in English.
struct FileFailure {
    QString french;
    QString english;
};

// Writes bytes to path whole or not at all (a temporary file beside it, then a rename), readable
// by its owner only: mode 0600 on POSIX; on Windows an access list of its own, inherited entries
// removed, that lets in the current user and SYSTEM alone, given when the file is created.
// Answers the reason when it could not.
std::optional<FileFailure> writeOwnerOnlyFile(const QString& path, const QByteArray& bytes);

} // namespace kestrova::tools
