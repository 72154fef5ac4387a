/*
 * Buffers a callback's data so that lines and exact counts can be read in turn from one position.
 * readLine and read both consume m_buffer from m_position and call fill when it runs out. A
 * callback result shorter than requested marks the end, and the callback is not called again.
 */
#include "kestrova/crypto/AgeInput.h"

#include <algorithm>
#include <cstring>

namespace kestrova::crypto {

namespace {

constexpr qsizetype Block = 64 * 1024;

} // namespace

bool AgeInput::fill() {
    if (m_ended)
        return false;
    // Drops the consumed bytes first, so the buffer grows only by what is still unread.
    m_buffer.remove(0, m_position);
    m_position = 0;
    const qsizetype kept = m_buffer.size();
    m_buffer.resize(kept + Block);
    const qint64 n = m_read(m_buffer.data() + kept, Block);
    // A negative count is taken as nothing read, and so ends the input.
    m_buffer.resize(kept + qsizetype(std::max<qint64>(n, 0)));
    if (n < Block)
        m_ended = true;
    return n > 0;
}

QByteArray AgeInput::readLine(qsizetype maxLength) {
    for (;;) {
        const qsizetype available = m_buffer.size() - m_position;
        const qsizetype end = m_buffer.indexOf('\n', m_position);
        // The LF counts towards the limit: with maxLength 4, "abc" and its LF come back whole,
        // while "abcd" and its LF come back as "abcd" alone.
        if (end >= 0 && end - m_position < maxLength) {
            const QByteArray line = m_buffer.mid(m_position, end + 1 - m_position);
            m_position = end + 1;
            return line;
        }
        if (available >= maxLength || !fill()) {
            const qsizetype taken = std::min(available, maxLength);
            const QByteArray line = m_buffer.mid(m_position, taken);
            m_position += taken;
            return line;
        }
    }
}

qsizetype AgeInput::read(char* data, qsizetype size) {
    qsizetype done = 0;
    while (done < size) {
        // Large reads past the buffer go straight to the caller's memory.
        if (m_position == m_buffer.size() && !m_ended && size - done >= Block) {
            const qint64 n = std::max<qint64>(m_read(data + done, size - done), 0);
            if (n < size - done)
                m_ended = true;
            done += qsizetype(n);
            continue;
        }
        if (m_position == m_buffer.size() && !fill())
            break;
        const qsizetype n = std::min(size - done, m_buffer.size() - m_position);
        std::memcpy(data + done, m_buffer.constData() + m_position, size_t(n));
        m_position += n;
        done += n;
    }
    return done;
}

} // namespace kestrova::crypto
