#include "kestrova/cloud/StoredUpload.h"

#include "kestrova/cloud/ContentHash.h"

#include <QJsonObject>
#include <QJsonValue>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::cloud {

bool uploadStored(const RestResponse& answer, const QString& localFile) {
    if (answer.statusCode() < 200 || answer.statusCode() >= 300)
        return false;
    const std::optional<QJsonValue> metadata = answer.jsonValue();
    if (!metadata || !metadata->isObject())
        return false;
    const QJsonValue stored = metadata->toObject().value("content_hash"_L1);
    if (!stored.isString() || stored.toString().isEmpty())
        return false;
    // Read only when there is something to compare with: the archive may be gigabytes.
    return stored.toString() == contentHash(localFile);
}

} // namespace kestrova::cloud
