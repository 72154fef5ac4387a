#pragma once

#include <QDateTime>
#include <QString>

#include <QtGlobal>

namespace kestrova::platform {

#ifdef _WIN32
using NativeHandle = void*; // HANDLE
#else
using NativeHandle = int; // file descriptor
#endif

// A file opened through the system, closed on destruction. Every failure throws Error with the
// French text of the operation and the system's reason.
class File {
public:
    enum class Mode {
        Read,           // existing file, read only
        CreateTruncate, // created or emptied, write only
        ReadWrite,      // existing file, read and write
        Append,         // created when missing, every write at the end
        Rewrite,        // created when missing, write only; what it holds stays until truncate
    };

    File(const QString& path, Mode mode);
#ifndef _WIN32
    // Takes over a file the system opened otherwise; path names it in messages.
    File(NativeHandle handle, const QString& path) : m_fd(handle), m_path(path) {}
#endif
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Reads up to size bytes; returns fewer only at the end of the file.
    qint64 read(char* data, qint64 size);
    // Reads up to size bytes at offset without moving the file position.
    qint64 readAt(qint64 offset, char* data, qint64 size);
    void write(const char* data, qint64 size);
    // Writes at offset without moving the file position.
    void writeAt(qint64 offset, const char* data, qint64 size);
    void truncate(qint64 size);
    qint64 size() const;

    // What one query of the open file tells: its size, its last-write time (local time) and the
    // attribute bits Windows would report for it (see windowsAttributes).
    struct Status {
        qint64 size = 0;
        QDateTime lastWrite;
        quint32 attributes = 0;
    };
    Status status() const;

    // Which file is open, and its size, from one query: two handles whose volume and index agree
    // reach the same file, whatever paths (links, hard links) led to it.
    struct Identity {
        quint64 volume = 0;
        quint64 index = 0;
        qint64 size = 0;
        bool sameFileAs(const Identity& other) const {
            return volume == other.volume && index == other.index;
        }
    };
    Identity identity() const;

    // As setLastWriteTime and setWindowsAttributes of FileAttributes.h, through the open file:
    // no path is looked up again. Failures are ignored likewise.
    void setLastWriteTime(const QDateTime& time);
    void setWindowsAttributes(quint32 bits);
    // Puts the file's bytes on the disk before returning (fdatasync, FlushFileBuffers), so that
    // a power cut after it cannot lose them. Throws Error with the write text when it cannot.
    void flushToDisk();
    // Flushes to the system and closes; a failure of the close is reported.
    void close();

    NativeHandle handle() const noexcept;
    const QString& path() const noexcept {
        return m_path;
    }

private:
#ifdef _WIN32
    NativeHandle m_handle = nullptr;
    // Every transfer names its offset, so the system's own position is never relied on.
    qint64 m_position = 0;
    bool m_append = false;
#else
    int m_fd = -1;
#endif
    QString m_path;
};

} // namespace kestrova::platform
