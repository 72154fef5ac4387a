#pragma once

#include "kestrova/cloud/AccountKey.h"
#include "kestrova/cloud/OnlineName.h"
#include "kestrova/cloud/UploadSource.h"
#include "kestrova/crypto/AgeEncryptingReader.h"

#include <QString>

#include <memory>

namespace kestrova::cloud {

// A local file sent as its age encryption to a recipient, sealed as it is read: nothing in clear
// leaves the computer and no encrypted copy is written to disk. The secrets are drawn once, so a
// stretch read again for a retry gives the bytes sent before, or fails when the file has changed
// under it.
class EncryptedUploadSource final : public UploadSource {
public:
    EncryptedUploadSource(const QString& path, const crypto::AgeRecipient& recipient)
        : m_reader(path, recipient) {}

    qint64 size() const override { return m_reader.size(); }
    qint64 read(qint64 offset, char* buffer, qint64 length) override {
        return m_reader.read(offset, buffer, length);
    }
    void settle(qint64 offset) override { m_reader.settle(offset); }

private:
    crypto::AgeEncryptingReader m_reader;
};

// What an online backup sends of a local file: the file as it is without a key, its encryption to
// the key's recipient with one. Opened at once: an unreadable file fails here, before any request.
std::unique_ptr<UploadSource> backupUploadSource(const QString& localFile, const AccountKey& key);

// The name a backup's file takes online: fileName, with AgeSuffix when the key encrypts.
QString onlineFileName(const QString& fileName, const AccountKey& key);

} // namespace kestrova::cloud
