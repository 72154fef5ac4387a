#pragma once

#include "kestrova/cloud/RestResponse.h"

#include <QString>

namespace kestrova::cloud {

// Whether the answer to an upload (the single request, or the finish of an upload session) proves
// that the service stored localFile byte for byte: a success status and a "content_hash" equal to
// the local file's. A refusal, a body that is not a JSON object, a missing hash or a different one
// all count as a failed upload. Throws platform::Error when the local file cannot be read.
bool uploadStored(const RestResponse& answer, const QString& localFile);

} // namespace kestrova::cloud
