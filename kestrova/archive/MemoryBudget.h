#pragma once

#include <QtGlobal>

#include <cstddef>

// What the backup and restore pipelines hold in memory at most, whatever the tree or the archive:
// the bounds of every queue between their threads, in one place so that their sum stays known.
namespace kestrova::archive::budget {

// Between the archive walk and the archive: each piece's bytes, read or compressed, plus one block
// per worker in work. Sixteen blocks keep two workers busy many times over.
inline constexpr qint64 CompressionQueueBytes = 16 * 1024 * 1024;
// Enough small files in that queue to keep every worker busy while the archive is written.
inline constexpr std::size_t CompressionQueuePieces = 256;
// The bytes of small files that the staging copy keeps for the archive, so that they are read from
// disk once.
inline constexpr qint64 KeptCopyBytes = 4 * 1024 * 1024;
// Between the restore's inflating and its writer thread: the bytes waiting to be written, and the
// tasks (folders, files opened and closed) waiting, whose number would otherwise grow with the
// entries of an archive of empty files.
inline constexpr qint64 RestoreWriterBytes = 8 * 1024 * 1024;
inline constexpr std::size_t RestoreWriterTasks = 4096;

} // namespace kestrova::archive::budget
