// Feeds arbitrary bytes as an archive to the ZIP test and to the extraction into a scratch folder,
// and stops at the first write outside that folder.

#include "kestrova/archive/ZipReader.h"
#include "kestrova/platform/Error.h"
#include "kestrova/platform/File.h"
#include "kestrova/platform/FolderDelete.h"

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace Qt::Literals::StringLiterals;
using kestrova::archive::TZipHeader;
using kestrova::archive::ZipReader;

namespace {

// The sandbox holds the archive and the extraction's target folder, nothing else: the target is one
// level down so that a path climbing out of it lands where the check below sees it.
struct Sandbox {
    QTemporaryDir root{QDir::currentPath() + u"/sandbox-XXXXXX"_s};
    QString archive = root.filePath(u"input.zip"_s);
    QString target = root.filePath(u"target"_s);
};

Sandbox& sandbox() {
    static Sandbox instance;
    return instance;
}

[[noreturn]] void escaped(const QString& what) {
    std::fprintf(stderr, "written outside the target folder: %s\n", qPrintable(what));
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Sandbox& box = sandbox();
    {
        kestrova::platform::File file(box.archive, kestrova::platform::File::Mode::CreateTruncate);
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    QDir().mkpath(box.target);

    ZipReader::isZipArchive(box.archive);
    try {
        ZipReader reader(box.archive);
        const QString inside = box.target + u'/';
        reader.extractAll(box.target, [&](const QString& path, const TZipHeader&, qint64) {
            if (!path.startsWith(inside))
                escaped(path);
        });
    } catch (const kestrova::platform::Error&) {
        // A damaged archive: the reader's errors are expected here.
    }

    const QStringList items =
        QDir(box.root.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDir::Name);
    if (items != QStringList{u"input.zip"_s, u"target"_s})
        escaped(items.join(u", "_s));
    kestrova::platform::deleteFolder(box.target);
    return 0;
}
