#pragma once

#include <QByteArrayView>
#include <QString>

namespace kestrova::archive {

// Decodes bytes in IBM code page 437, the code page of ZIP entry names that do not carry the
// UTF-8 flag. Bytes below 0x80 are ASCII.
QString fromCodePage437(QByteArrayView bytes);

} // namespace kestrova::archive
