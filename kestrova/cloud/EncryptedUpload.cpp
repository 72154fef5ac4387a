/*
 * Both functions choose by key.encrypts(), so with the same key an encrypted file also bears the
 * suffix that downloadBackup looks for.
 */
#include "kestrova/cloud/EncryptedUpload.h"

namespace kestrova::cloud {

std::unique_ptr<UploadSource> backupUploadSource(const QString& localFile, const AccountKey& key) {
    if (key.encrypts())
        return std::make_unique<EncryptedUploadSource>(localFile, key.identity().recipient());
    return std::make_unique<FileUploadSource>(localFile);
}

QString onlineFileName(const QString& fileName, const AccountKey& key) {
    return key.encrypts() ? fileName + AgeSuffix : fileName;
}

} // namespace kestrova::cloud
