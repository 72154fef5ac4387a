#include "SecretFile.h"

#include "kestrova/platform/ErrorText.h"

#include <QSaveFile>

namespace kestrova::tools {

std::optional<FileFailure> writeOwnerOnlyFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    const bool written = file.open(QIODevice::WriteOnly) &&
                         file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
                         file.write(bytes) == bytes.size() && file.commit();
    if (written)
        return std::nullopt;
    // Read before anything else can make a system call of its own.
    const int code = platform::errortext::lastSystemError();
    return FileFailure{platform::errortext::reason(code), file.errorString()};
}

} // namespace kestrova::tools
