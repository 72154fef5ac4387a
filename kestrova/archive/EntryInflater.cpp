#include "kestrova/archive/EntryInflater.h"

#include "kestrova/platform/Error.h"
#include "kestrova/platform/ErrorText.h"
#include "kestrova/platform/File.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstring>
#define ZLIB_CONST // the inflater only reads its input
#include <zlib.h>

namespace kestrova::archive {

using platform::Error;
namespace errortext = platform::errortext;

namespace {

// zlib manual: a negative windowBits reads raw deflate data, without zlib header or trailer.
constexpr int RawWindowBits = -15;

[[noreturn]] void readError() {
    throw Error(errortext::zipReadError());
}

} // namespace

void EntryInflater::EndStream::operator()(z_stream_s* stream) const noexcept {
    inflateEnd(stream);
    delete stream;
}

EntryInflater::EntryInflater()
    : m_output(std::make_unique_for_overwrite<char[]>(std::size_t(OutputSize))) {
    auto stream = std::make_unique<z_stream>();
    if (inflateInit2(stream.get(), RawWindowBits) != Z_OK)
        throw Error(errortext::outOfMemory());
    m_stream.reset(stream.release());
}

EntryInflater::~EntryInflater() = default;

void EntryInflater::begin(const EntryShape& shape) {
    m_shape = shape;
    m_filled = 0;
    m_total = 0;
    m_fed = 0;
    m_ended = false;
    m_crc = 0;
    // Some writers store an empty file as Deflate with no data at all: nothing to inflate.
    if (m_shape.compressedSize == 0)
        m_shape.deflated = false;
    if (m_shape.deflated)
        inflateReset(m_stream.get());
}

void EntryInflater::take(const char* data, qint64 size, platform::File* out) {
    const bool whole = m_fed == 0 && quint64(size) == m_shape.compressedSize;
    m_fed += quint64(size);
    if (!m_shape.deflated) {
        for (qint64 at = 0; at < size;) {
            const qint64 n = std::min(size - at, OutputSize - m_filled);
            std::memcpy(m_output.get() + m_filled, data + at, std::size_t(n));
            added(n, out);
            at += n;
        }
        return;
    }
    if (whole && m_shape.size > 0 && m_shape.size <= quint64(OutputSize)) {
        // Damaged, or not of the size announced.
        if (!m_whole.inflate(data, size, m_output.get(), qint64(m_shape.size)))
            readError();
        m_ended = true;
        added(qint64(m_shape.size), out);
        return;
    }
    stream(data, size, out);
}

void EntryInflater::stream(const char* data, qint64 size, platform::File* out) {
    z_stream& z = *m_stream;
    z.next_in = reinterpret_cast<const Bytef*>(data);
    z.avail_in = uInt(size);
    // A call that fills the whole output buffer may hold more output back: call again before
    // asking for more input.
    while (!m_ended) {
        z.next_out = reinterpret_cast<Bytef*>(m_output.get() + m_filled);
        const qint64 room = OutputSize - m_filled;
        z.avail_out = uInt(room);
        const int status = inflate(&z, Z_NO_FLUSH);
        if (status == Z_MEM_ERROR)
            throw Error(errortext::outOfMemory());
        if (status == Z_BUF_ERROR && z.avail_in == 0)
            return; // nothing was held back after all
        if (status != Z_OK && status != Z_STREAM_END)
            readError(); // a damaged stream, or one that asks for a dictionary
        m_ended = status == Z_STREAM_END;
        added(room - qint64(z.avail_out), out);
        if (z.avail_in == 0 && z.avail_out != 0)
            return;
    }
}

void EntryInflater::added(qint64 size, platform::File* out) {
    // More bytes than the central directory announces: never write past the entry's size.
    if (quint64(size) > m_shape.size - m_total)
        readError();
    m_crc = quint32(libdeflate_crc32(m_crc, m_output.get() + m_filled, std::size_t(size)));
    m_filled += size;
    m_total += quint64(size);
    if (m_filled == OutputSize)
        flush(out);
}

void EntryInflater::flush(platform::File* out) {
    if (out && m_filled > 0)
        out->write(m_output.get(), m_filled);
    m_filled = 0;
}

void EntryInflater::end(platform::File* out) {
    // The data ends before the Deflate stream does, or the entry is not what it announced.
    if ((m_shape.deflated && !m_ended) || m_fed != m_shape.compressedSize ||
        m_total != m_shape.size || m_crc != m_shape.crc)
        readError();
    flush(out);
}

} // namespace kestrova::archive
