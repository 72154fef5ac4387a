#include "kestrova/platform/StagedFile.h"

#include "kestrova/platform/Error.h"
#include "kestrova/platform/FileReplace.h"

#include <QFile>

namespace kestrova::platform {

StagedFile::StagedFile(const QString& target, const QString& temporaryName, Naming naming)
    : m_target(target),
      m_temporary(naming == Naming::Target
                      ? target
                      : target.left(target.lastIndexOf(u'/') + 1) + temporaryName),
      m_naming(naming), m_file(std::in_place, m_temporary, File::Mode::CreateTruncate) {}

StagedFile::~StagedFile() {
    if (!m_file)
        return;
    try {
        m_file->close();
        m_file.reset();
        QFile::remove(m_temporary);
    } catch (...) {
        m_file.reset(); // no memory left to name it: the file stays, cut off
    }
}

// Flushed here, where no flush of the whole volume comes after.
std::optional<QString> StagedFile::putInPlace() {
    m_file->flushToDisk();
    m_file->close();
    m_file.reset();
    if (m_naming == Naming::Target)
        return std::nullopt;
    try {
        replaceFile(m_temporary, m_target);
    } catch (const Error& error) {
        QFile::remove(m_temporary);
        return error.message();
    }
    return std::nullopt;
}

} // namespace kestrova::platform
