#include "kestrova/cloud/JsonText.h"

#include <QJsonDocument>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::cloud {

QString jsonText(const QString& value) {
    QString text = value;
    text.replace(u'"', u"\\\""_s);
    return u'"' + text + u'"';
}

QString jsonArgument(const QJsonObject& argument) {
    return QString::fromUtf8(QJsonDocument(argument).toJson(QJsonDocument::Compact));
}

QString headerJsonArgument(const QJsonObject& argument) {
    const QString json = jsonArgument(argument);
    QString safe;
    safe.reserve(json.size());
    // Outside strings a JSON text is plain ASCII, so every such character sits inside a string,
    // where the escape means the same character.
    for (const QChar c : json) {
        if (c.unicode() > 0x7E)
            safe += u"\\u%1"_s.arg(uint(c.unicode()), 4, 16, QChar(u'0'));
        else
            safe += c;
    }
    return safe;
}

} // namespace kestrova::cloud
