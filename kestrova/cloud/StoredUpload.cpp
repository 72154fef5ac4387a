/*
 * Compares the hash the service reports for a stored file with the hash of what was sent, and
 * takes every doubt as a failure.
 */
#include "kestrova/cloud/StoredUpload.h"

#include <QJsonObject>
#include <QJsonValue>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::cloud {

bool storedAsSent(const RestResponse& answer, const QString& sentContentHash) {
    // Without the empty check, an empty "content_hash" would match an empty sent hash.
    if (answer.statusCode() < 200 || answer.statusCode() >= 300 || sentContentHash.isEmpty())
        return false;
    const std::optional<QJsonValue> metadata = answer.jsonValue();
    if (!metadata || !metadata->isObject())
        return false;
    const QJsonValue stored = metadata->toObject().value("content_hash"_L1);
    return stored.isString() && stored.toString() == sentContentHash;
}

} // namespace kestrova::cloud
