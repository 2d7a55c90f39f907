/*
 * Tests the helpers behind the login window as plain functions, with no dialog, user centre or
 * service set up. A typed name is normalised, then told apart as phone number or mail address, and
 * a login failure code is turned into a balloon's text and place. The two recognisers run over
 * tables of names, and a failing row prints its name.
 */
#include "shell/LoginChecks.h"

#include <gtest/gtest.h>

namespace {

// Blanks go only at the ends, tabs included; the one inside "Shop Owner" stays.
TEST(LoginChecks, MemberNamesAreTrimmedAndLowerCased) {
    EXPECT_EQ(NormaliseMemberName(QStringLiteral("  DemoSeller\t")), QStringLiteral("demoseller"));
    EXPECT_EQ(NormaliseMemberName(QStringLiteral("卖家小张 ")), QStringLiteral("卖家小张"));
    EXPECT_EQ(NormaliseMemberName(QStringLiteral("Shop Owner")), QStringLiteral("shop owner"));
}

// Eleven characters are not enough: a letter or a blank among them fails too. The full-width row
// rules out a check by QChar::isDigit alone, which accepts such digits.
TEST(LoginChecks, OnlyElevenDecimalDigitsCountAsAPhoneNumber) {
    struct SCase {
        const char16_t* name;
        bool phone;
    };
    const SCase cases[] = {
        {u"13800138000", true},
        {u"1380013800", false},
        {u"138001380001", false},
        {u"1380013800a", false},
        {u"138 0013800", false},
        {u"１３８００１３８０００", false},  // full-width digits
        {u"", false},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(IsPhoneNumberName(QString::fromUtf16(c.name)), c.phone) << QString::fromUtf16(c.name).toStdString();
}

// The domain needs a dot, so "seller@localhost" fails, and an empty piece beside a dot fails on
// either side of the @. Letters outside ASCII are accepted.
TEST(LoginChecks, MailAddressesAreToldFromMemberNames) {
    struct SCase {
        const char16_t* name;
        bool mail;
    };
    const SCase cases[] = {
        {u"seller@shop.example", true},
        {u"zhang.san+vip@mail-1.shop.example", true},
        {u"a@b.c", true},
        {u"卖家@店铺.中国", true},
        {u"seller@localhost", false},
        {u"seller@@shop.example", false},
        {u".seller@shop.example", false},
        {u"seller.@shop.example", false},
        {u"seller@shop..example", false},
        {u"seller@shop.example.", false},
        {u"seller..vip@shop.example", false},
        {u"demoseller", false},
        {u"seller@shop.example extra", false},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(IsEmailName(QString::fromUtf16(c.name)), c.mail) << QString::fromUtf16(c.name).toStdString();
}

TEST(LoginChecks, TheServiceTextOnlyStandsInWhereTheTableHasNone) {
    const CMainLanguage& catalogue = CMainLanguage::BuiltIn();
    const QString own = QStringLiteral("请稍后再试");
    // Code 3 has its own text in the catalogue, which wins over the service's.
    EXPECT_EQ(LoginFailureReaction(catalogue, 3, own).text, catalogue.Messages.WrongRemotePassword);
    EXPECT_EQ(LoginFailureReaction(catalogue, 3, own).at, EBalloonAt::Password);
    // Codes 18 and 7 show the service's text, and without one fall back to the catalogue's general
    // failure text.
    EXPECT_EQ(LoginFailureReaction(catalogue, 18, own).text, own);
    EXPECT_EQ(LoginFailureReaction(catalogue, 18, QString()).text, catalogue.Messages.UnknownRemoteFailure);
    EXPECT_EQ(LoginFailureReaction(catalogue, 7, own).text, own);
    EXPECT_EQ(LoginFailureReaction(catalogue, 7, QString()).text, catalogue.Messages.UnknownRemoteFailure);
    EXPECT_EQ(LoginFailureReaction(catalogue, 7, QString()).at, EBalloonAt::OkButton);
}

}  // namespace
