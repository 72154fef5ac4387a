#pragma once

#include <curl/curl.h>

#include <memory>

namespace kestrova::cloud {

struct CurlEasyCleanup {
    void operator()(CURL* handle) const noexcept { curl_easy_cleanup(handle); }
};
struct CurlListCleanup {
    void operator()(curl_slist* list) const noexcept { curl_slist_free_all(list); }
};

// One libcurl session: its connections and cookies live as long as it does.
using CurlEasy = std::unique_ptr<CURL, CurlEasyCleanup>;
using CurlHeaderList = std::unique_ptr<curl_slist, CurlListCleanup>;

// Forgets the options set on a session when it goes out of scope, and keeps its connections and
// cookies: the session must not keep pointers to the buffers of a transfer that has ended. It does
// not own the session.
class CurlOptionsReset {
public:
    explicit CurlOptionsReset(CURL* session) noexcept : m_session(session) {}
    ~CurlOptionsReset() { curl_easy_reset(m_session); }
    CurlOptionsReset(const CurlOptionsReset&) = delete;
    CurlOptionsReset& operator=(const CurlOptionsReset&) = delete;

private:
    CURL* m_session;
};

// A new session, after libcurl's process-wide set-up has run once. Throws platform::Error when
// libcurl cannot start.
CurlEasy makeCurlEasy();

// Appends one line to list; throws platform::Error when memory runs out.
void appendHeader(CurlHeaderList& list, const char* line);

} // namespace kestrova::cloud
