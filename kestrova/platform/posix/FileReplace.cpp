/*
 * Puts source under destination's name in one step, replacing a file already there; both must lie
 * on one file system, or rename fails and Error is thrown.
 */
#include "kestrova/platform/FileReplace.h"

#include "kestrova/platform/Error.h"
#include "kestrova/platform/ErrorText.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdio>

namespace kestrova::platform {

void replaceFile(const QString& source, const QString& destination) {
    if (::rename(QFile::encodeName(source).constData(),
                 QFile::encodeName(destination).constData()) != 0)
        throw Error(errortext::moveFailed(QDir::toNativeSeparators(source), errno));
}

} // namespace kestrova::platform
