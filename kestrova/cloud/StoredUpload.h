#pragma once

#include "kestrova/cloud/RestResponse.h"

#include <QString>

namespace kestrova::cloud {

// Whether the answer to an upload (the single request, or the finish of an upload session) proves
// that the service stored what was sent byte for byte: a success status and a "content_hash"
// equal to sentContentHash, the hash of the bytes sent (CloudRequests::sentContentHash). A
// refusal, a body that is not a JSON object, a missing hash, a different one, or nothing sent to
// compare with all count as a failed upload.
bool storedAsSent(const RestResponse& answer, const QString& sentContentHash);

} // namespace kestrova::cloud
