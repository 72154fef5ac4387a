/*
 * Gathers one HTTP answer and interprets it on demand. A transfer calls start() first, which wipes
 * the previous answer, then addHeaderLine() for each line of the head, then finish() once the
 * status is final. The readers work from the stored headers and raw bytes at every call and cache
 * nothing.
 */
#include "kestrova/cloud/RestResponse.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QStringDecoder>

#include <curl/curl.h>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::cloud {

namespace {

// The "charset" parameter of a media type, empty when it declares none.
QByteArray charsetOf(const QByteArray& contentType) {
    const QList<QByteArray> parts = contentType.split(';');
    // Part 0 is the media type itself, so the search starts at 1: in text/html; Charset="utf-8" it
    // finds utf-8, quotes removed.
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray part = parts[i].trimmed();
        const qsizetype equals = part.indexOf('=');
        if (equals > 0 && part.left(equals).trimmed().toLower() == "charset")
            return part.mid(equals + 1).trimmed().replace('"', QByteArray());
    }
    return {};
}

QString httpVersionText(long version) {
    switch (version) {
    case CURL_HTTP_VERSION_1_0:
        return u"HTTP/1.0"_s;
    case CURL_HTTP_VERSION_2_0:
        return u"HTTP/2.0"_s;
    default:
        return u"HTTP/1.1"_s;
    }
}

} // namespace

QString RestResponse::content() const {
    QByteArray charset = charsetOf(header("Content-Type"));
    if (charset.isEmpty())
        charset = m_fallbackCharset.toLatin1();
    QStringDecoder decoder(charset.constData());
    // A character set name Qt does not know leaves the decoder invalid, so UTF-8 takes over.
    if (!decoder.isValid())
        decoder = QStringDecoder(QStringDecoder::Utf8);
    return decoder.decode(m_rawBytes);
}

std::optional<QJsonValue> RestResponse::jsonValue() const {
    if (m_rawBytes.trimmed().isEmpty())
        return std::nullopt;
    // Wrapped in an array so that a bare value ("null", a number) parses as well.
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson('[' + m_rawBytes + ']', &error);
    // A body such as 1,2 is not JSON but parses once wrapped; the size check rejects it.
    if (error.error != QJsonParseError::NoError || document.array().size() != 1)
        return std::nullopt;
    return document.array().first();
}

QByteArray RestResponse::header(QByteArrayView name) const {
    // Searched from the back: when a header is repeated, the last one wins.
    for (auto it = m_headers.crbegin(); it != m_headers.crend(); ++it) {
        if (it->first.compare(name, Qt::CaseInsensitive) == 0)
            return it->second;
    }
    return {};
}

void RestResponse::start(const QString& fallbackCharset) {
    m_statusCode = 0;
    m_headStatus = 0;
    m_statusLine.clear();
    m_reason.clear();
    m_headers.clear();
    m_rawBytes.clear();
    m_fallbackCharset = fallbackCharset;
}

void RestResponse::addHeaderLine(QByteArrayView line) {
    const QByteArray text = line.toByteArray().trimmed();
    if (text.startsWith("HTTP/")) {
        // A new head: a redirect or an interim answer came before; only the last one counts.
        m_headers.clear();
        const QList<QByteArray> parts = text.split(' ');
        m_headStatus = parts.size() > 1 ? parts[1].toInt() : 0;
        // For "HTTP/1.1 404 Not Found" the cut is at 8 + 3 + 2 = 13, which keeps the spaces inside
        // the reason. Without a reason phrase it stays empty.
        m_reason =
            parts.size() > 2 ? text.mid(parts[0].size() + parts[1].size() + 2) : QByteArray();
        return;
    }
    // Cut at the first colon, so a value may hold more of them. The blank line that ends the head
    // has none and is dropped.
    const qsizetype colon = text.indexOf(':');
    if (colon > 0)
        m_headers.append({text.left(colon).trimmed(), text.mid(colon + 1).trimmed()});
}

void RestResponse::finish(int statusCode, long httpVersion) {
    m_statusCode = statusCode;
    m_statusLine = u"%1 %2 %3"_s.arg(httpVersionText(httpVersion))
                       .arg(statusCode)
                       .arg(QString::fromLatin1(m_reason));
}

} // namespace kestrova::cloud
