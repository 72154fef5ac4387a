#pragma once

#include <QByteArray>
#include <QString>

#include <limits>

namespace kestrova::cloud {

class CloudRequests;
class DownloadTarget;

// What became of one file's download.
enum class DownloadOutcome {
    Proven,   // down whole: its size and content hash are those of the service's metadata
    Missing,  // the service holds no such file (409 path/not_found)
    Refused,  // any other refusal (status 300 to 499)
    Unproven, // bytes came, but not the file the metadata describes
};

// Downloads the file at path ("/folder/file") of the account into localFile (created or emptied;
// its folder must exist), streamed to disk and resumed after a break, then proves it against the
// metadata the answer carries in "Dropbox-API-Result". Whatever the outcome, localFile is closed;
// only Proven bytes may be used. Throws platform::Error as the requests do (500 and above, no
// answer at the last try, localFile that cannot be written) and AccountExpired. A file larger
// than largest is Unproven, and no more than largest bytes of it are written.
DownloadOutcome downloadProven(CloudRequests& requests, const QString& path,
                               const QString& localFile,
                               qint64 largest = std::numeric_limits<qint64>::max());

// The same into any target, which is finished whatever the outcome. The answer's metadata stays
// in requests.rstrspns3() ("Dropbox-API-Result").
DownloadOutcome downloadProven(CloudRequests& requests, const QString& path,
                               DownloadTarget& target);

// Whether the metadata of a download (the JSON object of "Dropbox-API-Result") describes the size
// bytes whose content hash is given.
bool metadataDescribes(const QByteArray& metadata, qint64 size, const QString& contentHash);

} // namespace kestrova::cloud
