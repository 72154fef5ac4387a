#pragma once

#include "kestrova/archive/ArchiveOutput.h"
#include "kestrova/archive/DeflatePiece.h"
#include "kestrova/archive/MemoryBudget.h"
#include "kestrova/archive/ZipFormat.h"
#include "kestrova/platform/FolderCopy.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kestrova::archive {

// A file to archive: its entry name ("/" between folders), its size as listed, which only guides
// the work (the bytes read are what counts), and where it is when that is not the entry name in
// the folder given to addFiles.
struct SourceFile {
    QString entryName;
    qint64 size = 0;
    QString diskPath;
    // What a copy just made of it left in memory: its status, and its bytes when kept; a file
    // whose bytes are here is not read again.
    std::shared_ptr<platform::CopiedFile> copied;
};

// The files to archive one after the other, in their order; nothing once all were given.
using NextSourceFile = std::function<std::optional<SourceFile>()>;

// What becomes of the files once archived: kept, or removed as soon as they are read (a staging
// copy, which is emptied while it is archived instead of afterwards).
enum class SourceFiles : bool { Kept, RemovedOnceRead };

// Told the bytes of the files compressed so far and the listed total.
using CompressionProgress = std::function<void(qint64 done, qint64 total)>;

// Writes the archives of a backup: every entry Deflate-compressed with a UTF-8 name, real CRC and
// sizes in the local header (no data descriptor), no extra field unless a value passes 32 bits.
// The files are compressed on several workers at once, a large file in blocks (each primed with
// the 32 KiB before it, the technique of pigz); the entries, their order and their headers are the
// same whatever the number of workers.
class ZipWriter {
public:
    // A new, empty archive at path, replacing any file of that name.
    static ZipWriter create(const QString& path, int workers = defaultWorkers(),
                            CompressionSettings settings = {});

    ZipWriter(ZipWriter&&) noexcept = default;
    ZipWriter& operator=(ZipWriter&&) noexcept = default;

    // Adds the file at diskPath under entryName.
    void addFile(const QString& diskPath, const QString& entryName);
    // Adds the files in this order; a file without its own disk path is folder + "/" + its entry
    // name.
    void addFiles(const QString& folder, const std::vector<SourceFile>& files,
                  const CompressionProgress& progress = {},
                  SourceFiles afterwards = SourceFiles::Kept);
    // The same for files given as they come; written is told the bytes compressed and the files
    // written so far; removable, asked as each file is taken, says whether it is removed once read.
    // What is queued counts against budget, with the bytes that whoever kept files took from it;
    // without one, against a budget of its own.
    void addFiles(const QString& folder, const NextSourceFile& next,
                  const std::function<void(qint64 compressed, std::size_t files)>& written,
                  const std::function<bool()>& removable, MemoryBudget* budget = nullptr);
    // Writes the central directory and the end record, then closes the file.
    void close();
    // Keeps the MD5 of the archive as it is written (call before adding anything); md5Hex gives it
    // once closed, as 32 lower-case hexadecimal digits.
    void keepDigest();
    QString md5Hex() const;

    // One worker per processor the process may use, as many as the budget has room for.
    static int defaultWorkers();

private:
    ZipWriter(ArchiveOutput out, int workers, CompressionSettings settings);
    void record(const zip::Entry& entry);

    ArchiveOutput m_out; // the next local header goes at its end
    // The central directory's records, made as each entry is written: an archive of many files
    // holds them once, compactly, and never copies them to grow.
    std::vector<QByteArray> m_directory;
    quint64 m_entryCount = 0;
    int m_workers;
    CompressionSettings m_settings;
};

} // namespace kestrova::archive
