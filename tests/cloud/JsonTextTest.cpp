/*
 * Checks the text that three functions make from names: a quoted string, a JSON argument, and an
 * ASCII-only form of that argument for headers. The first is compared with literal text only; the
 * other two are also parsed back with QJsonDocument, so a name has to survive the round trip
 * unchanged.
 */
#include "kestrova/cloud/JsonText.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace kestrova::cloud;

TEST(JsonText, QuotesTheNameAndEscapesOnlyInnerQuotes) {
    const struct {
        QString name;
        QString text;
    } cases[] = {
        {u"MvBcK 01-02-2024 10-00-00"_s, u"\"MvBcK 01-02-2024 10-00-00\""_s},
        {QString(), u"\"\""_s},
        {u"a\"b\""_s, u"\"a\\\"b\\\"\""_s},
        // Nothing else is escaped: a backslash and accents stay as they are.
        {u"c:\\d été"_s, u"\"c:\\d été\""_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(jsonText(c.name), c.text) << c.name.toStdString();
}

TEST(JsonText, ArgumentsAreRealJsonWhateverTheName) {
    const QString names[] = {u"plain"_s,       u"a\"b"_s,  u"back\\slash"_s,
                             u"line\nbreak"_s, u"été 😀"_s, u"\"},{\"path\":\"/other"_s};
    for (const QString& name : names) {
        const QString argument = jsonArgument({{u"path"_s, QString(u'/' + name)}});
        const QJsonDocument parsed = QJsonDocument::fromJson(argument.toUtf8());
        EXPECT_TRUE(parsed.isObject()) << argument.toStdString();
        // The last name closes the string and the object itself. Were its quotes passed through
        // bare, the text would no longer be one object with a single key.
        EXPECT_EQ(parsed.object().size(), 1);
        EXPECT_EQ(parsed.object().value("path"_L1).toString(), u'/' + name);
    }
    // A null name gives an empty JSON string, neither null nor a dropped key.
    EXPECT_EQ(jsonArgument({{u"path"_s, QString()}}), u"{\"path\":\"\"}"_s);
}

TEST(JsonText, HeaderArgumentsAreAsciiWithUnicodeEscapes) {
    const struct {
        QString name;
        QString header;
    } cases[] = {
        {u"/abc"_s, u"{\"path\":\"/abc\"}"_s},
        {u"/été"_s, u"{\"path\":\"/\\u00e9t\\u00e9\"}"_s},
        {u"/\u007F~"_s, u"{\"path\":\"/\\u007f~\"}"_s},
        {u"/😀"_s, u"{\"path\":\"/\\ud83d\\ude00\"}"_s},
        {u"/a\"b\\c"_s, u"{\"path\":\"/a\\\"b\\\\c\"}"_s},
    };
    for (const auto& c : cases) {
        const QString header = headerJsonArgument({{u"path"_s, c.name}});
        EXPECT_EQ(header, c.header) << c.name.toStdString();
        for (const QChar ch : header)
            EXPECT_TRUE(ch.unicode() >= 0x20 && ch.unicode() <= 0x7E) << header.toStdString();
        EXPECT_EQ(QJsonDocument::fromJson(header.toLatin1()).object().value("path"_L1).toString(),
                  c.name);
    }
}
