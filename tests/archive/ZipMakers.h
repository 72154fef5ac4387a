#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// Archives that our own writer never makes: hand-built ones with chosen header values, and ones
// written by Python's zipfile and Info-ZIP's zip.
namespace kestrova::testing {

struct RawEntry {
    QByteArray name;
    QByteArray data;
    quint16 method = 8;
    quint16 flags = 0x0800;
    quint16 versionMadeBy = 20;
    quint32 externalAttributes = 0x20;
    quint16 dosTime = (10 << 11) | (30 << 5) | 4; // 10:30:08
    quint16 dosDate = ((2021 - 1980) << 9) | (6 << 5) | 15;
    std::optional<quint32> crc = std::nullopt; // the real CRC-32 when not given
    quint32 localSignature = 0x04034b50;
    quint32 centralSignature = 0x02014b50;
    std::optional<QByteArray> stored =
        std::nullopt; // the entry's data as stored, when not made from data
};

// The bytes of an archive holding these entries, in this order, local headers carrying the real
// sizes.
QByteArray rawZip(const std::vector<RawEntry>& entries);

// Raw Deflate of data, as an archive entry holds it; level 0 gives stored blocks.
QByteArray deflateRaw(const QByteArray& data, int level = 6);

// Bytes that Deflate cannot shrink, the same on every run.
QByteArray noise(qsizetype size, quint32 seed = 1);

// Runs a Python script with arguments; throws when it fails.
void runPython(const QString& script, const QStringList& arguments);

} // namespace kestrova::testing
