#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <functional>

namespace kestrova::crypto {

// Reads up to size bytes into data; fewer only at the end of the input, 0 at its end.
using ReadSome = std::function<qint64(char* data, qint64 size)>;

// The encrypted input, read in blocks: lines for the header, then exact counts for the payload.
class AgeInput {
public:
    explicit AgeInput(ReadSome read) : m_read(std::move(read)) {}

    // The next line with its LF; nothing more than maxLength bytes, so a line without LF within
    // them, or one cut by the end of the input, comes back without LF.
    QByteArray readLine(qsizetype maxLength);
    // Up to size bytes; fewer only at the end of the input.
    qsizetype read(char* data, qsizetype size);

private:
    bool fill();

    ReadSome m_read;
    QByteArray m_buffer;
    qsizetype m_position = 0;
    bool m_ended = false;
};

} // namespace kestrova::crypto
