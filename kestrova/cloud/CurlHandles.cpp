#include "kestrova/cloud/CurlHandles.h"

#include "kestrova/cloud/CloudErrorText.h"
#include "kestrova/platform/Error.h"

namespace kestrova::cloud {

namespace {

// libcurl asks for one global set-up before the first handle and one clean-up at the end.
struct CurlGlobal {
    CurlGlobal() : code(curl_global_init(CURL_GLOBAL_DEFAULT)) {}
    ~CurlGlobal() {
        if (code == CURLE_OK)
            curl_global_cleanup();
    }
    CURLcode code;
};

} // namespace

CurlEasy makeCurlEasy() {
    static const CurlGlobal global;
    if (global.code != CURLE_OK)
        throw platform::Error(
            errortext::restRequestFailed(errortext::transportReason(global.code, {})));
    CurlEasy handle(curl_easy_init());
    if (!handle)
        throw platform::Error(
            errortext::restRequestFailed(errortext::transportReason(CURLE_OUT_OF_MEMORY, {})));
    return handle;
}

void appendHeader(CurlHeaderList& list, const char* line) {
    curl_slist* grown = curl_slist_append(list.get(), line);
    if (!grown)
        throw platform::Error(
            errortext::restRequestFailed(errortext::transportReason(CURLE_OUT_OF_MEMORY, {})));
    // curl_slist_append returns the same head once the list exists.
    list.release();
    list.reset(grown);
}

} // namespace kestrova::cloud
