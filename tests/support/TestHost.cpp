/*
 * Makes one blocking HTTP POST per call: the request goes out as compact JSON, the answer is
 * gathered in memory and parsed back into an object. Address and key are read from the environment
 * each time, so calls share no state and no connection. A failed transfer and any status but 200
 * both end in std::runtime_error, which callers catch or let through.
 */
#include "TestHost.h"

#include <QByteArray>
#include <QJsonDocument>

#include <curl/curl.h>

#include <memory>
#include <stdexcept>
#include <string>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::testing::testhost {

namespace {

// libcurl may deliver the body in several pieces, so each is appended. Returning any number other
// than the bytes received would make it abort the transfer.
size_t collect(char* data, size_t size, size_t count, void* answer) {
    static_cast<QByteArray*>(answer)->append(data, qsizetype(size * count));
    return size * count;
}

} // namespace

bool available() {
    return !qEnvironmentVariableIsEmpty("KESTROVA_TEST_HOST");
}

QJsonObject call(const QString& route, const QJsonObject& request) {
    const QByteArray url = qgetenv("KESTROVA_TEST_HOST") + route.toUtf8();
    const QByteArray key = "X-Test-Host-Key: " + qgetenv("KESTROVA_TEST_HOST_KEY");
    const QByteArray body = QJsonDocument(request).toJson(QJsonDocument::Compact);
    const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(),
                                                                   curl_easy_cleanup);
    if (!curl)
        throw std::runtime_error("no libcurl handle for the test host");
    curl_slist* headers = curl_slist_append(nullptr, key.constData());
    headers = curl_slist_append(headers, "Content-Type: application/json");
    const std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headerList(
        headers, curl_slist_free_all);
    QByteArray answer;
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.constData());
    curl_easy_setopt(curl.get(), CURLOPT_PROXY, "");
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headerList.get());
    // libcurl keeps this pointer without copying the data, so body must live until the transfer
    // ends. Setting it also makes the request a POST.
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, body.constData());
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE, long(body.size()));
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &answer);
    // A reader's run lasts two minutes at most; the host answers after it.
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 180L);
    const CURLcode code = curl_easy_perform(curl.get());
    if (code != CURLE_OK)
        throw std::runtime_error("the test host cannot be reached: " +
                                 std::string(curl_easy_strerror(code)));
    long status = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    // Parsed before the status is checked, because a refusal carries its reason in the "error"
    // field. A body that is not a JSON object gives an empty one, and then the reason is blank.
    const QJsonObject reply = QJsonDocument::fromJson(answer).object();
    if (status != 200)
        throw std::runtime_error("the test host refuses " + route.toStdString() + ": " +
                                 reply.value("error"_L1).toString().toStdString());
    return reply;
}

} // namespace kestrova::testing::testhost
