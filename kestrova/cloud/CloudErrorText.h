#pragma once

#include <QString>

// The French texts of the cloud requests' errors, in one place.
namespace kestrova::cloud::errortext {

// A request that got no answer: "La requête REST a échoué : " and the transport's reason.
QString restRequestFailed(const QString& reason);
// The French reason for a libcurl result code; detail is libcurl's own text, used for the codes
// without a French text.
QString transportReason(int curlCode, const QString& detail);
// An answer of the service larger than any answer the program reads.
QString answerTooLarge();
// A header value that cannot go on the wire (a line break or another control character). The value
// itself is never quoted: it may hold the access token.
QString headerValueInvalid(const QString& headerName);
// A file that became shorter while it was being sent.
QString fileShrank(const QString& path);
// What an upload sends gave fewer bytes than it announced.
QString sourceShrank();
// A file too large for the storage service: one upload session takes at most 350 GB.
QString tooLargeForTheService();
// An answer of the storage service that lacks what the next request needs.
QString serviceAnswerUnreadable();
// A name the service gave that cannot be a local file or folder name.
QString serviceNameUnusable(const QString& name);
// The service no longer renews the account's access: only a new account file brings it back.
QString accountExpired();

} // namespace kestrova::cloud::errortext
