#pragma once

#include <QJsonObject>
#include <QString>

namespace kestrova::cloud {

// The JSON text the online list shows for a name: a double quote, the name with a backslash before
// each double quote inside it and nothing else escaped, a closing double quote.
QString jsonText(const QString& value);

// A JSON argument, compact and properly escaped: every name the service hands back goes through
// here, never pasted between quotes.
QString jsonArgument(const QJsonObject& argument);

// The same, safe inside an HTTP header: every character above 0x7E written as \uXXXX (UTF-16
// units, so a pair of them above U+FFFF), as the service demands of "Dropbox-API-Arg".
QString headerJsonArgument(const QJsonObject& argument);

} // namespace kestrova::cloud
