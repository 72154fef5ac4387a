/*
 * Downloads a file and reports it Proven when its size and content hash match the metadata in the
 * answer's header. The overload for a local path sets the size limit on a file target and passes
 * it to the other, which judges the answer.
 */
#include "kestrova/cloud/ProvenDownload.h"

#include "kestrova/cloud/CloudRequests.h"
#include "kestrova/cloud/DownloadTarget.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::cloud {

namespace {

// 409 {"error_summary": "path/not_found/..", "error": {".tag": "path", "path": {".tag":
// "not_found"}}}
bool notFound(const RestResponse& answer) {
    if (answer.statusCode() != 409)
        return false;
    const QJsonObject error =
        QJsonDocument::fromJson(answer.rawBytes()).object().value("error"_L1).toObject();
    return error.value(".tag"_L1).toString() == "path"_L1 &&
           error.value("path"_L1).toObject().value(".tag"_L1).toString() == "not_found"_L1;
}

} // namespace

DownloadOutcome downloadProven(CloudRequests& requests, const QString& path,
                               const QString& localFile, qint64 largest) {
    FileDownloadTarget target(localFile);
    target.setLargest(largest);
    return downloadProven(requests, path, target);
}

DownloadOutcome downloadProven(CloudRequests& requests, const QString& path,
                               DownloadTarget& target) {
    const RestResponse& answer = requests.download(path, target);
    const QString contentHash = target.finish();
    const int status = answer.statusCode();
    // A missing file also has a status other than 200 and 206, so it must be picked out before the
    // status test turns it into Refused.
    if (notFound(answer))
        return DownloadOutcome::Missing;
    // Looked at before the status, so an overflow is Unproven even when the status would be a
    // refusal.
    if (target.overflowed())
        return DownloadOutcome::Unproven;
    // A 206 is the last part of a transfer resumed after a break.
    if (status != 200 && status != 206)
        return DownloadOutcome::Refused;
    return metadataDescribes(answer.header("Dropbox-API-Result"), target.size(), contentHash)
               ? DownloadOutcome::Proven
               : DownloadOutcome::Unproven;
}

bool metadataDescribes(const QByteArray& metadata, qint64 size, const QString& contentHash) {
    const QJsonObject file = QJsonDocument::fromJson(metadata).object();
    const QJsonValue expectedSize = file.value("size"_L1);
    const QJsonValue expectedHash = file.value("content_hash"_L1);
    // A size such as 12.5 falls back to -1, which matches no byte count; metadata that is no JSON
    // object leaves both values undefined and gives false.
    return expectedSize.isDouble() && expectedSize.toInteger(-1) == size &&
           expectedHash.isString() && expectedHash.toString() == contentHash;
}

} // namespace kestrova::cloud
