/*
 * Pins the login and local password hashes to fixed digests, then checks their written form and
 * the constants that go into them. The format tests alone would still pass after a change of salt
 * or text encoding; the digest table is what catches it.
 */
#include "common/PasswordHash.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct Vector {
    // UTF-16, so the Chinese row reaches the hashes as real characters: 密码123 is then 7 bytes in
    // GBK, two for each Chinese character and one for each digit.
    const char16_t* password;
    const char* login;
    const char* local;
};

// Computed independently: MD5 of the salt bytes followed by the password in GBK (and, for the local hash,
// the machine identifier text between them).
const Vector kVectors[] = {
    {u"", "6e24a9ad9cfde357ec192e4abaf20150", "183b87a5ec1c287a952453baa206e0af"},
    {u"secret", "f4585e7940b5216059f7801e3574b527", "e9c583442f31a8b5f8569b1333f5586f"},
    {u"密码123", "1c77e66e708f641aad54851d1ed6a1ac", "bc5b8243db85337ddf064ab77733eb9f"},
    {u"Zanvel!@#", "f591c518067e31341bcdec12311b62cd", "31b0ed034b3f9b134150678d6da0a3f0"},
};

}  // namespace

TEST(PasswordHash, FixedVectors) {
    for (const Vector& v : kVectors) {
        // The empty password goes through the same path as the others, so its login digest is the
        // MD5 of the salt alone.
        const QString password = QString::fromUtf16(v.password);
        EXPECT_EQ(MakeLoginPasswordHash(password), QString::fromLatin1(v.login)) << password.toStdString();
        EXPECT_EQ(MakeLocalPasswordHash(password), QString::fromLatin1(v.local)) << password.toStdString();
    }
}

TEST(PasswordHash, BothHashesAreLowerCaseHexAndDifferFromEachOther) {
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{32}$"));
    const QString login = MakeLoginPasswordHash(QStringLiteral("pa55word"));
    const QString local = MakeLocalPasswordHash(QStringLiteral("pa55word"));
    EXPECT_TRUE(hex.match(login).hasMatch());
    EXPECT_TRUE(hex.match(local).hasMatch());
    EXPECT_NE(login, local);
}

// These constants are hash input: changing one changes the digests made with it, and the table
// above fails too.
TEST(PasswordHash, SaltsAndMachineTextHaveTheirFixedForms) {
    static const QRegularExpression loginSalt(QStringLiteral("^[0-9a-z]{30}$"));
    static const QRegularExpression localSalt(QStringLiteral("^[0-9A-F]{32}$"));
    EXPECT_TRUE(loginSalt.match(QString::fromLatin1(kLoginPasswordSalt)).hasMatch());
    EXPECT_TRUE(localSalt.match(QString::fromLatin1(kLocalPasswordSalt)).hasMatch());
    EXPECT_EQ(GetMachineIdText(), QStringLiteral("not implement"));
}
