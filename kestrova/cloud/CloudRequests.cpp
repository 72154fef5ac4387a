/*
 * Carries out folder calls, uploads and downloads by filling in one of three long-lived request
 * objects and passing it to send, which renews the access token when due and repeats a request
 * once if its token had expired. Folder calls and upload parts answer into the same response, so a
 * returned reference holds its answer only until the next of those calls. An upload runs its
 * source through a hasher and a read-ahead, then goes out as one request or as a session of start,
 * appends and finish. authorize or keepAuthorized must come before the first request.
 */
#include "kestrova/cloud/CloudRequests.h"

#include "kestrova/cloud/AccountExpired.h"
#include "kestrova/cloud/CloudErrorText.h"
#include "kestrova/cloud/DownloadTarget.h"
#include "kestrova/cloud/JsonText.h"
#include "kestrova/cloud/ReadAheadSource.h"
#include "kestrova/cloud/TransferStop.h"
#include "kestrova/platform/Error.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::cloud {

namespace {

// Positions of the header parameters, fixed by the order of the addParameter calls in the
// constructor: reordering those calls without these constants would write a token or an argument
// into the wrong header. Only m_rstrqst2 has a parameter 2.
constexpr qsizetype AuthorizationParam = 0;
constexpr qsizetype ArgumentParam = 1;
constexpr qsizetype ContentLengthParam = 2;

const QString BearerPrefix = u"Bearer "_s;

bool refused(const RestResponse& response) {
    return response.statusCode() >= 300;
}

// 401 {"error_summary": "expired_access_token/...", "error": {".tag": "expired_access_token"}}
bool tokenExpired(const RestResponse& response) {
    // The status is tested first, so that only a 401 has its body parsed. A body that is not JSON
    // gives an empty object, and the answer then does not count as an expired token.
    if (response.statusCode() != 401)
        return false;
    const QJsonObject answer = QJsonDocument::fromJson(response.rawBytes()).object();
    return answer.value("error"_L1).toObject().value(".tag"_L1).toString() ==
               "expired_access_token"_L1 ||
           answer.value("error_summary"_L1).toString().startsWith("expired_access_token/"_L1);
}

// The error of a session's answer 409 lookup_failed/...: {".tag": "incorrect_offset",
// "correct_offset": N}, {".tag": "not_found"}, ...; empty for any other answer.
QJsonObject lookupFailure(const RestResponse& answer) {
    if (answer.statusCode() != 409)
        return {};
    const QJsonObject error =
        QJsonDocument::fromJson(answer.rawBytes()).object().value("error"_L1).toObject();
    if (error.value(".tag"_L1).toString() != "lookup_failed"_L1)
        return {};
    return error.value("lookup_failed"_L1).toObject();
}

QString lookupFailedTag(const RestResponse& answer) {
    return lookupFailure(answer).value(".tag"_L1).toString();
}

// The offset an upload session holds, from the answer lookup_failed/incorrect_offset.
std::optional<qint64> heldOffset(const RestResponse& answer) {
    const QJsonObject lookup = lookupFailure(answer);
    if (lookup.value(".tag"_L1).toString() != "incorrect_offset"_L1 ||
        !lookup.value("correct_offset"_L1).isDouble())
        return std::nullopt;
    return qint64(lookup.value("correct_offset"_L1).toDouble());
}

} // namespace

namespace {

// Every client of the window shares one stop.
ServiceSettings withStop(ServiceSettings settings) {
    // Done before the clients are built from these settings, and relied on by stop() and
    // stopped(), which use the pointer without a check. A stop the caller supplied is kept.
    if (!settings.transport.stop)
        settings.transport.stop = std::make_shared<TransferStop>();
    return settings;
}

} // namespace

CloudRequests::CloudRequests(ServiceSettings settings)
    : m_settings(withStop(std::move(settings))),
      m_rstclnt1(m_settings.rpcUrl, m_settings.transport),
      m_rstclnt2(m_settings.contentUrl, m_settings.transport),
      m_rstrqst1(m_rstclnt1, m_rstrspns1, "application/json"),
      m_rstrqst2(m_rstclnt2, m_rstrspns1, "application/octet-stream"),
      m_rstrqst3(m_rstclnt2, m_rstrspns3, "application/octet-stream") {
    // The order of these calls sets the parameter positions named at the top. The empty values are
    // placeholders that sendUploadPart and download fill in before each request.
    m_rstrqst1.addParameter("Authorization", BearerPrefix);
    m_rstrqst2.setResource(u"2/files/upload"_s);
    m_rstrqst2.addParameter("Authorization", BearerPrefix);
    m_rstrqst2.addParameter("Dropbox-API-Arg", QString());
    m_rstrqst2.addParameter("Content-Length", QString(), true);
    m_rstrqst3.setResource(u"2/files/download"_s);
    m_rstrqst3.addParameter("Authorization", BearerPrefix);
    m_rstrqst3.addParameter("Dropbox-API-Arg", QString());
}

void CloudRequests::authorize(const QString& token) {
    for (RestRequest* request : {&m_rstrqst1, &m_rstrqst2, &m_rstrqst3})
        request->param(AuthorizationParam).value = BearerPrefix + token;
}

void CloudRequests::keepAuthorized(const QString& appKey, const QString& refreshToken) {
    // Replacing the whole record also sets done back to false, so the next request renews the
    // token before it goes out.
    m_renewal = Renewal{appKey, refreshToken};
}

void CloudRequests::send(RestRequest& request, DownloadTarget* target) {
    const auto execute = [&] {
        if (target)
            request.executeToFile(*target);
        else
            request.execute();
    };
    if (m_renewal && !m_renewal->done)
        renewAccessToken();
    execute();
    // The repeat happens at most once: if the second answer also says the token expired, it is
    // left for the caller as an ordinary refusal. Without keepAuthorized, so is the first.
    if (m_renewal && tokenExpired(request.response())) {
        renewAccessToken();
        execute();
    }
}

void CloudRequests::renewAccessToken() {
    // The route is built at the first renewal and kept for later ones.
    if (!m_tokenRoute)
        m_tokenRoute.emplace(m_settings);
    const TokenAnswer answer = m_tokenRoute->refresh(m_renewal->appKey, m_renewal->refreshToken);
    if (!answer.grant) {
        // The grant was revoked or has lapsed, or the application itself is gone: either way
        // only a new account file helps.
        if (answer.error == "invalid_grant"_L1 || answer.error == "invalid_client"_L1)
            throw AccountExpired();
        throw platform::Error(errortext::serviceAnswerUnreadable());
    }
    authorize(answer.grant->accessToken);
    // Set only after the new token is in the headers: if the first renewal throws, done stays
    // false and the next request tries to renew again.
    m_renewal->done = true;
}

std::optional<FolderListing> CloudRequests::listFolder() {
    setjsonbody(jsonArgument({{u"path"_s, QString()}}), m_rstrqst1);
    m_rstrqst1.setResource(u"2/files/list_folder"_s);
    m_rstclnt1.setBaseURL(m_settings.rpcUrl);
    send(m_rstrqst1);

    FolderListing listing;
    QString previousCursor;
    for (int pages = 1;; ++pages) {
        if (refused(m_rstrspns1))
            return std::nullopt;
        // previousCursor starts empty, so a first page that promises more but gives an empty
        // cursor is refused as well.
        std::optional<ListingPage> page = readListingPage(m_rstrspns1.rawBytes());
        // A cursor that does not move would page for ever.
        if (!page || (page->hasMore && page->cursor == previousCursor))
            return std::nullopt;
        listing.folders.append(page->listing.folders);
        listing.entryCount += page->listing.entryCount;
        if (!page->hasMore)
            return listing;
        // Tested only when more pages are promised. With a limit of 3, a listing that ends on page
        // 3 is returned, while a third page that promises more gives nothing, and no fourth
        // request is sent.
        if (pages >= m_settings.largestListingPages)
            return std::nullopt;
        previousCursor = page->cursor;
        setjsonbody(jsonArgument({{u"cursor"_s, page->cursor}}), m_rstrqst1);
        m_rstrqst1.setResource(u"2/files/list_folder/continue"_s);
        send(m_rstrqst1);
    }
}

const RestResponse& CloudRequests::getMetadata(const QString& path) {
    setjsonbody(jsonArgument({{u"path"_s, path}}), m_rstrqst1);
    m_rstrqst1.setResource(u"2/files/get_metadata"_s);
    m_rstclnt1.setBaseURL(m_settings.rpcUrl);
    send(m_rstrqst1);
    return m_rstrspns1;
}

const RestResponse& CloudRequests::createFolder(const QString& onlineName) {
    setjsonbody(jsonArgument({{u"path"_s, QString(u'/' + onlineName)}}), m_rstrqst1);
    m_rstrqst1.setResource(u"/2/files/create_folder_v2"_s);
    m_rstclnt1.setBaseURL(m_settings.rpcUrl);
    send(m_rstrqst1);
    return m_rstrspns1;
}

const RestResponse& CloudRequests::deletePath(const QString& path) {
    m_rstrqst1.clearBody();
    m_rstrqst1.setResource(u"2/files/delete_v2"_s);
    setjsonbody(jsonArgument({{u"path"_s, path}}), m_rstrqst1);
    send(m_rstrqst1);
    return m_rstrspns1;
}

void CloudRequests::stop() {
    // The shared pointer is not replaced after construction, which lets another thread reach the
    // stop while a request is running. The grace is turned into a fixed deadline here, counted
    // from this call.
    m_settings.transport.stop->stop(TransferStop::Clock::now() + m_settings.stopGrace);
}

bool CloudRequests::stopped() const {
    return m_settings.transport.stop->stopped();
}

void CloudRequests::deleteLeftover(const QString& path) {
    m_rstrqst1.setLastOne(true);
    // The guard clears the flag even when deletePath throws; otherwise every later folder call
    // would go out marked as the last one. The service's answer is dropped, so a refused deletion
    // goes unreported.
    const auto once = qScopeGuard([this] { m_rstrqst1.setLastOne(false); });
    deletePath(path);
}

const RestResponse& CloudRequests::upload(const QString& localFile, const QString& path) {
    FileUploadSource source(localFile);
    return upload(source, path);
}

const RestResponse& CloudRequests::upload(UploadSource& source, const QString& path) {
    m_rstclnt2.setFallbackCharsetEncoding(u"UTF-8"_s);
    // Cleared before anything is sent, so an upload that throws or is refused cannot leave the
    // hash of an earlier one behind.
    m_sentContentHash.clear();
    HashingSource hashed(source);
    m_uploadSize = hashed.size();
    // The read-ahead's thread stops with the upload, before the hash of what was sent is taken.
    const RestResponse& answer = [&]() -> const RestResponse& {
        ReadAheadSource ahead(hashed);
        // A source of exactly singleUploadLimit bytes still goes as one request. Both branches
        // answer with a reference to m_rstrspns1, a member, so it stays valid once the read-ahead
        // is gone.
        return m_uploadSize > m_settings.singleUploadLimit
                   ? uploadSession(ahead, path)
                   : sendUploadPart(u"2/files/upload"_s, QJsonObject{{u"path"_s, path}}, ahead, 0,
                                    m_uploadSize);
    }();
    if (!refused(answer))
        m_sentContentHash = hashed.contentHash();
    return answer;
}

qint64 CloudRequests::chunkSize() const {
    // The lower bound of 1 matters to appendChunks: a chunk of 0 bytes would never move its offset
    // and the loop would not end. A setting of 8 with a single limit of 4 gives 4.
    return std::max<qint64>(1, std::min(m_settings.uploadChunkSize, m_settings.singleUploadLimit));
}

const RestResponse& CloudRequests::uploadSession(UploadSource& source, const QString& path) {
    const qint64 size = source.size();
    const qint64 chunk = chunkSize();
    // The start request already carries the first chunk. With 10 bytes and chunks of 4, start
    // sends bytes 0 to 3, two appends send 4 to 7 and 8 to 9, and finish goes without a body at
    // offset 10.
    const qint64 first = std::min(chunk, size);
    const RestResponse& started = sendUploadPart(
        u"2/files/upload_session/start"_s, QJsonObject{{u"close"_s, false}}, source, 0, first);
    if (refused(started))
        return started;
    source.settle(first);
    const std::optional<QJsonValue> answer = started.jsonValue();
    // Copied out of the answer now, because started refers to m_rstrspns1, which the next part
    // overwrites.
    const QString sessionId =
        answer ? answer->toObject().value("session_id"_L1).toString() : QString();
    if (sessionId.isEmpty())
        throw platform::Error(errortext::serviceAnswerUnreadable());
    if (const RestResponse* refusal = appendChunks(source, sessionId, first))
        return *refusal;
    const QJsonObject cursor{{u"session_id"_s, sessionId}, {u"offset"_s, size}};
    const QJsonObject commit{{u"path"_s, path}, {u"mode"_s, u"add"_s}};
    const RestResponse& finished =
        sendUploadPart(u"2/files/upload_session/finish"_s,
                       QJsonObject{{u"cursor"_s, cursor}, {u"commit"_s, commit}}, source, size, 0);
    // A finish sent again after its answer was lost finds its session already gone into the file:
    // the answer is then the metadata of what the service holds at path, which the caller proves
    // against what was sent like any other.
    if (lookupFailedTag(finished) == "not_found"_L1)
        return getMetadata(path);
    return finished;
}

const RestResponse* CloudRequests::appendChunks(UploadSource& source, const QString& sessionId,
                                                qint64 offset) {
    const qint64 size = source.size();
    const qint64 chunk = chunkSize();
    // Corrections in a row: a service that keeps naming offsets without taking a chunk is refused
    // as the retry rule refuses a busy one.
    int corrections = 0;
    while (offset < size) {
        const qint64 length = std::min(chunk, size - offset);
        const QJsonObject cursor{{u"session_id"_s, sessionId}, {u"offset"_s, offset}};
        const RestResponse& appended = sendUploadPart(
            u"2/files/upload_session/append_v2"_s,
            QJsonObject{{u"cursor"_s, cursor}, {u"close"_s, false}}, source, offset, length);
        // Only an accepted chunk moves the offset and settles the source; it also clears the
        // count, so scattered corrections over a long upload do not add up to a refusal.
        if (!refused(appended)) {
            offset += length;
            source.settle(offset);
            corrections = 0;
            continue;
        }
        // The service names where it stands: past a chunk whose answer was lost, or short of one
        // cut on its way. The chunk goes again from there.
        const std::optional<qint64> held = heldOffset(appended);
        // An offset outside 0 to size cannot be resumed from and ends the upload with this answer.
        // With maxTries at 3, two corrections in a row are followed and the third is returned as a
        // refusal.
        if (!held || *held < 0 || *held > size ||
            ++corrections >= m_settings.transport.retry.maxTries)
            return &appended;
        // If the chunk at 4 was stored but its answer lost, sending it again is answered with
        // offset 8, and the loop goes on from 8. An offset equal to size ends the loop as a
        // success.
        offset = *held;
    }
    return nullptr;
}

const RestResponse& CloudRequests::sendUploadPart(const QString& resource,
                                                  const QJsonObject& argument, UploadSource& source,
                                                  qint64 offset, qint64 length) {
    m_rstrqst2.setResource(resource);
    m_rstrqst2.param(ArgumentParam).value = headerJsonArgument(argument);
    m_rstrqst2.param(ContentLengthParam).value = QString::number(length);
    // The request object is reused for each part, so the body of the previous one must go: a part
    // of length 0, such as finish, sets none of its own.
    m_rstrqst2.clearBody();
    if (length > 0)
        m_rstrqst2.setBodyFromSource(source, offset, length);
    // Counts within one part are shifted by its offset to give progress over the whole source: 2
    // bytes sent of a chunk at offset 8 are reported as 10. offset is captured by value because
    // the observer stays set after this call returns.
    m_rstrqst2.setTransferObserver([this, offset](qint64 sent, qint64, qint64) {
        if (m_progress)
            m_progress(offset + sent, m_uploadSize);
    });
    send(m_rstrqst2);
    m_rstrqst2.clearBody(); // the source lives no longer than this upload
    return m_rstrspns1;
}

const RestResponse& CloudRequests::download(const QString& path, DownloadTarget& target) {
    m_rstrqst3.param(ArgumentParam).value = headerJsonArgument({{u"path"_s, path}});
    m_rstrqst3.clearBody();
    // With 60 of 100 bytes held from a first try, a second announces 40; once 10 of them are in
    // the target, the total is 70 - 10 + 40 = 100. Without an announced size, no progress is
    // reported.
    m_rstrqst3.setTransferObserver([this, &target](qint64, qint64 received, qint64 expected) {
        // A try after a break counts from what the tries before brought.
        if (m_progress && expected > 0)
            m_progress(target.size(), target.size() - received + expected);
    });
    // Passing the target makes send stream the body into it, on the repeat after a renewed token
    // too.
    send(m_rstrqst3, &target);
    m_rstrqst3.setTransferObserver({});
    return m_rstrspns3;
}

} // namespace kestrova::cloud
