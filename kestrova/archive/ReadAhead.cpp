/*
 * Serves byte ranges of a file from one buffer: at points into the bytes already held, or refills
 * the buffer from the requested offset on. A refill overwrites what earlier pointers show.
 */
#include "kestrova/archive/ReadAhead.h"

#include "kestrova/platform/Error.h"
#include "kestrova/platform/ErrorText.h"

#include <algorithm>

namespace kestrova::archive {

ReadAhead::ReadAhead(platform::File& file, quint64 fileSize) : m_file(file), m_fileSize(fileSize) {}

const char* ReadAhead::at(quint64 offset, qint64 size) {
    Q_ASSERT(size >= 0 && size <= Capacity);
    // Subtracting instead of adding offset and size keeps a huge offset from wrapping round.
    if (offset >= m_start && offset - m_start <= quint64(m_filled) &&
        quint64(size) <= quint64(m_filled) - (offset - m_start))
        return m_buffer.get() + (offset - m_start);
    if (offset > m_fileSize || quint64(size) > m_fileSize - offset)
        throw platform::Error(platform::errortext::zipReadError());
    const qint64 wanted = qint64(std::min<quint64>(quint64(Capacity), m_fileSize - offset));
    m_filled = 0; // nothing valid while the read may fail
    const qint64 got = m_file.readAt(qint64(offset), m_buffer.get(), wanted);
    // A read shorter than wanted will do as long as it covers size.
    if (got < size)
        throw platform::Error(platform::errortext::zipReadError());
    m_start = offset;
    m_filled = got;
    return m_buffer.get();
}

} // namespace kestrova::archive
