#pragma once

#include "kestrova/cloud/FolderListing.h"
#include "kestrova/cloud/RestClient.h"
#include "kestrova/cloud/RestRequest.h"
#include "kestrova/cloud/RestResponse.h"
#include "kestrova/cloud/ServiceSettings.h"
#include "kestrova/cloud/TokenRoute.h"
#include "kestrova/cloud/UploadSource.h"

#include <QString>

#include <functional>
#include <optional>

namespace kestrova::cloud {

class DownloadTarget;

// The window's two clients and three requests of the storage service, and the calls made with
// them. rstclnt1 serves rstrqst1 (the folder calls) on the RPC endpoint; rstclnt2 serves rstrqst2
// (uploads) and rstrqst3 (file downloads) on the content endpoint. rstrqst1 and rstrqst2 answer
// into rstrspns1, rstrqst3 into rstrspns3.
//
// Every call returns normally for a status below 500, the answer left in its response object;
// it throws platform::Error for 500 and above (the status line), when no answer comes ("La
// requête REST a échoué : ..."), and when a local file cannot be read or written.
//
// With a lasting connection (keepAuthorized), the access token is renewed before the first
// request and again when a request is refused because its token expired; that request is then
// sent once more, its body read again from memory or from its source. A renewal the service refuses
// throws AccountExpired; the renewed token lives only in the three requests' headers.
class CloudRequests {
public:
    explicit CloudRequests(ServiceSettings settings = {});
    CloudRequests(const CloudRequests&) = delete;
    CloudRequests& operator=(const CloudRequests&) = delete;

    // Header parameter 0 of the three requests becomes "Bearer " followed by the token.
    void authorize(const QString& token);
    // From now on the access token is renewed with the refresh token granted to the application.
    void keepAuthorized(const QString& appKey, const QString& refreshToken);

    // list_folder of the root, then list_folder/continue while "has_more" is true. Absent when an
    // answer cannot be read as a listing: a status from 300 to 499, a body that is not JSON, a
    // field missing, or more pages than largestListingPages.
    std::optional<FolderListing> listFolder();
    // get_metadata of path ("/folder/file"): the entry's metadata, or the service's refusal (409
    // path/not_found when nothing is there).
    const RestResponse& getMetadata(const QString& path);
    // Stops the online work from any thread (the window closes): the transfer under way ends and
    // every request from now on throws TransferStopped, but for one deleteLeftover until
    // stopGrace has passed.
    void stop();
    bool stopped() const;
    // delete_v2 of path, the folder of a backup that is not whole; after a stop, sent once and
    // only until the stop's deadline.
    void deleteLeftover(const QString& path);
    // create_folder_v2 of "/" + the online name.
    const RestResponse& createFolder(const QString& onlineName);
    // delete_v2 of path ("/" + an exact folder name); the folder goes with all it holds.
    const RestResponse& deletePath(const QString& path);
    // Uploads what source holds to path ("/folder/file"), streamed from it: one upload request up
    // to singleUploadLimit, an upload session in chunks above it, each chunk read from the source
    // while it is sent (again, at its offset, when it must go again). The answer is the last
    // request's: the file's metadata, or the first refusal (status 300 to 499) that names no
    // offset to go on from.
    const RestResponse& upload(UploadSource& source, const QString& path);
    // The same for a local file, opened first: one that cannot be read fails before any request.
    const RestResponse& upload(const QString& localFile, const QString& path);
    // The content hash of what the last upload sent, when the service accepted it; empty after a
    // refusal. The service's answer must carry the same for the file to count as stored.
    const QString& sentContentHash() const noexcept { return m_sentContentHash; }
    // download of path ("/folder/file"): the body of a success streamed into target, a try after
    // a break asking only for the rest (see RestRequest::executeToFile). The answer keeps the
    // status, the headers (the file's metadata in "Dropbox-API-Result") and any refusal's body.
    const RestResponse& download(const QString& path, DownloadTarget& target);

    // Told during an upload the bytes of the file sent so far and its size, during a download the
    // bytes received and the announced size (0 when unknown). Called on the thread that sends.
    using TransferProgress = std::function<void(qint64 done, qint64 total)>;
    void setTransferProgress(TransferProgress progress) { m_progress = std::move(progress); }

    const ServiceSettings& settings() const noexcept { return m_settings; }
    RestClient& rstclnt1() noexcept { return m_rstclnt1; }
    RestClient& rstclnt2() noexcept { return m_rstclnt2; }
    RestRequest& rstrqst1() noexcept { return m_rstrqst1; }
    RestRequest& rstrqst2() noexcept { return m_rstrqst2; }
    RestRequest& rstrqst3() noexcept { return m_rstrqst3; }
    RestResponse& rstrspns1() noexcept { return m_rstrspns1; }
    RestResponse& rstrspns3() noexcept { return m_rstrspns3; }

private:
    struct Renewal {
        QString appKey;
        QString refreshToken;
        bool done = false; // at least once in this run
    };

    // Every request goes out through here: the access token renewed first when it is due, and
    // once more after an answer that says it expired.
    void send(RestRequest& request, DownloadTarget* target = nullptr);
    void renewAccessToken();
    // One content request of an upload: its argument, and a stretch of the source as body.
    const RestResponse& sendUploadPart(const QString& resource, const QJsonObject& argument,
                                       UploadSource& source, qint64 offset, qint64 length);
    const RestResponse& uploadSession(UploadSource& source, const QString& path);
    // The bytes of a session's chunk: the setting, never more than one request may carry.
    qint64 chunkSize() const;
    // The chunks of a session from offset on; answers the first refusal that names no offset to
    // go on from, or nothing when the service holds the whole source.
    const RestResponse* appendChunks(UploadSource& source, const QString& sessionId, qint64 offset);

    ServiceSettings m_settings;
    RestClient m_rstclnt1;
    RestClient m_rstclnt2;
    RestResponse m_rstrspns1;
    RestResponse m_rstrspns3;
    RestRequest m_rstrqst1;
    RestRequest m_rstrqst2;
    RestRequest m_rstrqst3;
    std::optional<Renewal> m_renewal;
    std::optional<TokenRoute> m_tokenRoute;
    TransferProgress m_progress;
    qint64 m_uploadSize = 0; // of the source being uploaded
    QString m_sentContentHash;
};

} // namespace kestrova::cloud
