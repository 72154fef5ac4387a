#pragma once

#include "kestrova/platform/File.h"

#include <QString>

#include <optional>

namespace kestrova::platform {

// A file written whole before it takes its target's name, so that a failure or a crash before then
// leaves the target as it was. On Linux it has no name at all until then (O_TMPFILE), which a crash
// leaves nowhere and which spares the file system a name made only to be renamed; elsewhere, and
// where the file system has no unnamed files, it is written under a temporary name in the target's
// folder. In a folder that takes its own name only once its files are whole, a file needs no
// staging of its own and is written under its target's name.
class StagedFile {
public:
    enum class Naming {
        NoneWherePossible,
        Temporary, // always under the temporary name, where another program can reach it
        Target,    // under the target's name, which nothing else holds, in such a folder
    };

    // Creates it in target's folder; temporaryName is the name it has, or takes on the way, there
    // (none with Naming::Target).
    // Throws Error with the create text, naming the temporary file, when it cannot.
    StagedFile(const QString& target, const QString& temporaryName,
               Naming naming = Naming::NoneWherePossible);
    // A file never put in place goes.
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    File& file() { return *m_file; }
    const QString& target() const noexcept { return m_target; }

    // Closes the file and gives it the target's name in one step, replacing a file there, once what
    // the platform needs before a rename is done (on Windows its flush to the disk: where
    // flushFileSystemOf does not reach). When the name cannot be taken (a folder in the way, no
    // permission), returns the move text: the file is then gone and the target as it was. A
    // failure to write the file out is thrown (Error, with the write text).
    std::optional<QString> putInPlace();

private:
    QString m_target;
    QString m_temporary; // the target itself with Naming::Target
    Naming m_naming;
    std::optional<File> m_file; // none once put in place
    bool m_named = true;        // under m_temporary
};

} // namespace kestrova::platform
