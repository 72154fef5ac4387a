#pragma once

#include <QByteArray>

#include <QtGlobal>

namespace kestrova::archive {

// The record of one entry header that the extraction hands to its progress handler: the entry's
// local header as read from the archive, so MadeByVersion, FileComment, FileCommentLength,
// DiskNumberStart, InternalAttributes, ExternalAttributes and LocalHeaderOffset stay zero or empty.
// ModifiedDateTime holds the MS-DOS time in its low half and the date in its high half.
struct TZipHeader {
    quint16 MadeByVersion = 0;
    quint16 RequiredVersion = 0;
    quint16 Flag = 0;
    quint16 CompressionMethod = 0;
    quint32 ModifiedDateTime = 0;
    quint32 CRC32 = 0;
    quint32 CompressedSize = 0;
    quint32 UncompressedSize = 0;
    quint16 FileNameLength = 0;
    quint16 ExtraFieldLength = 0;
    quint16 FileCommentLength = 0;
    quint16 DiskNumberStart = 0;
    quint16 InternalAttributes = 0;
    quint32 ExternalAttributes = 0;
    quint32 LocalHeaderOffset = 0;
    QByteArray FileName;
    QByteArray ExtraField;
    QByteArray FileComment;
};

} // namespace kestrova::archive
