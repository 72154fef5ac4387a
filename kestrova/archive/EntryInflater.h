#pragma once

#include <QtGlobal>

#include "kestrova/archive/WholeInflater.h"

#include <memory>

struct z_stream_s;

namespace kestrova::platform {
class File;
}

namespace kestrova::archive {

// What an entry's data is and must give.
struct EntryShape {
    bool deflated = false; // else stored
    quint64 compressedSize = 0;
    quint64 size = 0;
    quint32 crc = 0;
};

// Turns an entry's data, as the archive holds it, into the file's bytes, checking on the way that
// they are the entry's: never more than its size, and at the end its size and CRC-32. Made once
// per writer and used for every entry it writes.
class EntryInflater {
public:
    // An entry whose data is handed in one piece and inflates into one output buffer is inflated
    // whole, about twice as fast as zlib's streaming inflate.
    static constexpr qint64 OutputSize = 256 * 1024;

    EntryInflater();
    ~EntryInflater();
    EntryInflater(const EntryInflater&) = delete;
    EntryInflater& operator=(const EntryInflater&) = delete;

    void begin(const EntryShape& shape);
    // The next bytes of the entry's data; each full output buffer is written to out, when there is
    // one (an entry whose file could not be made is only read through). Throws the reader's error
    // as soon as the data is found damaged.
    void take(const char* data, qint64 size, platform::File* out);
    // Writes the last bytes; throws the reader's error when they are not the entry's whole data.
    void end(platform::File* out);

private:
    void stream(const char* data, qint64 size, platform::File* out);
    void added(qint64 size, platform::File* out);
    void flush(platform::File* out);

    struct EndStream {
        void operator()(z_stream_s* stream) const noexcept;
    };

    EntryShape m_shape;
    std::unique_ptr<z_stream_s, EndStream> m_stream;
    WholeInflater m_whole;
    std::unique_ptr<char[]> m_output;
    qint64 m_filled = 0;  // bytes in m_output
    quint64 m_total = 0;  // bytes given out so far, those in m_output included
    quint64 m_fed = 0;    // bytes of data taken so far
    bool m_ended = false; // the Deflate stream has ended
    quint32 m_crc = 0;
};

} // namespace kestrova::archive
