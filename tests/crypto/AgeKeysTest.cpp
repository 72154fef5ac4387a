/*
 * Checks the text forms of age keys: parsing, writing back, and deriving the recipient from an
 * identity. A fixed identity is compared with the recipient the age tool derives from it, altered
 * texts must be refused, and generated identities must survive a round trip. Parsing returns an
 * empty value for a refused text, so the tests assert on the result before they use it.
 */
#include "kestrova/crypto/AgeKeys.h"

#include "AgeTestFiles.h"

#include <QByteArray>

#include <gtest/gtest.h>

using kestrova::crypto::AgeIdentity;
using kestrova::crypto::AgeRecipient;
using kestrova::crypto::SecretText;

namespace {

// The recipient that age-keygen -y gives for the tests' identity.
constexpr std::string_view TestRecipient =
    "age1xmwwc06ly3ee5rytxm9mflaz2u56jjj36s0mypdrwsvlul66mv4q47ryef";

std::string identityText() {
    return kestrova::testing::testIdentityText().toStdString();
}

} // namespace

TEST(AgeKeys, AnIdentityGivesTheRecipientTheAgeToolGives) {
    const auto identity = AgeIdentity::parse(identityText());
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->recipient().text(), TestRecipient);
    SecretText text;
    identity->writeText(text);
    EXPECT_EQ(text.text(), identityText());
    const auto recipient = AgeRecipient::parse(TestRecipient);
    ASSERT_TRUE(recipient);
    EXPECT_EQ(recipient->key(), identity->recipient().key());
}

TEST(AgeKeys, RefusesKeysTheAgeToolRefuses) {
    const std::string identity = identityText();
    std::string changed = identity;
    // Both letters belong to the Bech32 alphabet, so only the checksum can tell that the text
    // changed.
    changed[30] = changed[30] == 'Q' ? 'P' : 'Q';
    // Bech32 itself accepts a text wholly in lower case, but an age identity has to be in upper
    // case.
    std::string lower = QByteArray::fromStdString(identity).toLower().toStdString();
    std::string mixed = identity;
    mixed[40] = char(std::tolower(mixed[40]));
    // A digit has no lower case; if position 40 holds one, the next character is used, so that the
    // text really is mixed.
    if (mixed == identity)
        mixed[41] = char(std::tolower(mixed[41]));
    const std::string recipientUpper =
        QByteArray::fromStdString(std::string(TestRecipient)).toUpper().toStdString();
    // Besides the altered forms, this covers a recipient given as an identity, one character too
    // few or too many, an empty text and a leading space.
    for (const std::string& text :
         {changed, lower, mixed, std::string(TestRecipient), identity.substr(0, 73), identity + "Q",
          std::string(), " " + identity})
        EXPECT_FALSE(AgeIdentity::parse(text)) << text;
    for (const std::string& text : {recipientUpper, identity, std::string(TestRecipient) + "q"})
        EXPECT_FALSE(AgeRecipient::parse(text)) << text;
}

TEST(AgeKeys, AGeneratedIdentityIsNewEachTimeAndReadsBack) {
    const AgeIdentity first = AgeIdentity::generate();
    const AgeIdentity second = AgeIdentity::generate();
    EXPECT_NE(first.recipient().key(), second.recipient().key());
    SecretText text;
    first.writeText(text);
    // 16 characters of prefix, 52 for the 32 key bytes in groups of five bits, and 6 of checksum.
    EXPECT_EQ(text.text().size(), 74u);
    EXPECT_TRUE(text.text().starts_with("AGE-SECRET-KEY-1"));
    const auto back = AgeIdentity::parse(text.text());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->recipient().key(), first.recipient().key());
    const std::string recipient = first.recipient().text();
    // The same count with the four characters of "age1": 4 + 52 + 6.
    EXPECT_EQ(recipient.size(), 62u);
    EXPECT_TRUE(recipient.starts_with("age1"));
}
