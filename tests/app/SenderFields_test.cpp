// The sender details' checks in their order, and how the fields reach the member's settings.

#include "app/core/SenderFields.h"

#include "app/core/UserConfig.h"

#include <gtest/gtest.h>

namespace {

// Passes every rule with a mobile as its one phone number, so a failure in a test comes from that
// test's own change.
SSenderFields GoodSender() {
    SSenderFields f;
    f.Name = QStringLiteral("王小明");
    f.Street = QStringLiteral("文三路 1 号");
    f.Zip = QStringLiteral("310000");
    f.Mobile = QStringLiteral("13800001111");
    return f;
}

// Several rows break a later rule as well, so the number reported also proves the order in which
// the rules are checked.
TEST(SenderFields, EachRuleFailsInItsTurnAndNamesItsEdit) {
    struct SCase {
        const char* what;
        // The lambdas capture nothing, which is what lets them convert to this plain function
        // pointer.
        void (*change)(SSenderFields&);
        int rule;
        ESenderField field;
    };
    // Both zips in foreign digits have six characters, so they fail for not being ASCII digits,
    // which QChar::isDigit would not tell apart. A half-filled telephone names the empty edit, not
    // the filled one. With no phone at all the field is None, since either a mobile or a telephone
    // would do.
    const SCase cases[] = {
        {"no name",
         [](SSenderFields& f) {
             f.Name.clear();
             // The empty street would break rule 3, but rule 1 comes first.
             f.Street.clear();
         },
         1, ESenderField::Name},
        {"long name",
         [](SSenderFields& f) {
             // One character over the limit of ten; the cleared zip would fail only later, at rule
             // 5.
             f.Name = QString(11, u'王');
             f.Zip.clear();
         },
         2, ESenderField::Name},
        {"no street",
         [](SSenderFields& f) {
             f.Street.clear();
             f.Zip.clear();
         },
         3, ESenderField::Street},
        {"long street", [](SSenderFields& f) { f.Street = QString(61, u'路'); }, 4, ESenderField::Street},
        {"no zip",
         [](SSenderFields& f) {
             f.Zip.clear();
             // A letter in the extension breaks rule 7, which must not be reported before the
             // missing zip.
             f.Branch = QStringLiteral("x");
         },
         5, ESenderField::Zip},
        {"zip of 5", [](SSenderFields& f) { f.Zip = QStringLiteral("31000"); }, 6, ESenderField::Zip},
        {"full-width zip", [](SSenderFields& f) { f.Zip = QStringLiteral("３１００００"); }, 6, ESenderField::Zip},
        {"Arabic-Indic zip", [](SSenderFields& f) { f.Zip = QStringLiteral("٣١٠٠٠٠"); }, 6, ESenderField::Zip},
        {"letter in extension", [](SSenderFields& f) { f.Branch = QStringLiteral("12a"); }, 7, ESenderField::Branch},
        {"number without code", [](SSenderFields& f) { f.Number = QStringLiteral("88776655"); }, 8, ESenderField::Code},
        {"code without number", [](SSenderFields& f) { f.Code = QStringLiteral("571"); }, 9, ESenderField::Number},
        {"short mobile", [](SSenderFields& f) { f.Mobile = QStringLiteral("1380000"); }, 10, ESenderField::Mobile},
        {"mobile with a quote", [](SSenderFields& f) { f.Mobile = QStringLiteral("1380000'11"); }, 10,
         ESenderField::Mobile},
        {"no phone at all", [](SSenderFields& f) { f.Mobile.clear(); }, 11, ESenderField::None},
        {"long custom 2",
         [](SSenderFields& f) {
             // Both texts are one over the limit of 500 and share rule 12, so the field alone
             // shows that the earlier one is reported.
             f.Custom2 = QString(501, u'x');
             f.Custom3 = QString(501, u'x');
         },
         12, ESenderField::Custom2},
    };
    for (const SCase& c : cases) {
        SSenderFields f = GoodSender();
        c.change(f);
        const auto problem = ValidateSenderFields(f);
        // Stops the test here, since the lines below dereference the result.
        ASSERT_TRUE(problem.has_value()) << c.what;
        EXPECT_EQ(problem->Rule, c.rule) << c.what;
        EXPECT_EQ(problem->Field, c.field) << c.what;
    }
}

TEST(SenderFields, FieldsAtTheirLimitsPass) {
    const std::vector<void (*)(SSenderFields&)> changes = {
        [](SSenderFields&) {},
        [](SSenderFields& f) {
            f.Name = QString(10, u'王');
            // Markup characters count towards the length like others and are not refused.
            f.Street = QString(60, u'<');
        },
        [](SSenderFields& f) { f.Mobile = QStringLiteral("0123456789"); },  // a 10-digit mobile, no telephone
        [](SSenderFields& f) {
            // A complete telephone stands in for the missing mobile, so rule 11 does not fire.
            f.Mobile.clear();
            f.Code = QStringLiteral("571");
            f.Number = QStringLiteral("12345");
            f.Branch = QStringLiteral("123456");
        },
        [](SSenderFields& f) { f.Custom1 = QString(500, u'\n'); },
    };
    for (size_t i = 0; i < changes.size(); ++i) {
        SSenderFields f = GoodSender();
        changes[i](f);
        EXPECT_FALSE(ValidateSenderFields(f).has_value()) << i;
    }
}

TEST(SenderFields, AppliedFieldsTakeFullWidthApostrophesAndTheRegion) {
    CUserConfig config;
    // Not among the applied fields, so it must survive the call unchanged.
    config.SenderInfo.AddressOfEasy = QStringLiteral("kept");
    SSenderFields f = GoodSender();
    // The ASCII apostrophe is replaced by the full-width one in the name, the street and the
    // custom text alike.
    f.Name = QStringLiteral("O'Neil");
    f.Street = QStringLiteral("King's Road");
    f.Custom3 = QStringLiteral("'");
    f.Code = QStringLiteral("571");
    f.Number = QStringLiteral("88776655");
    // The region comes as a separate argument: province, city, district and code. The empty
    // district is stored as an empty County.
    ApplySenderFields(config, f, {QStringLiteral("浙江"), QStringLiteral("杭州"), QString(), QStringLiteral("101")});
    const auto& s = config.SenderInfo;
    EXPECT_EQ(s.SenderName, QStringLiteral("O＇Neil"));
    EXPECT_EQ(s.DetailAddress, QStringLiteral("King＇s Road"));
    EXPECT_EQ(s.UserDefination3, QStringLiteral("＇"));
    EXPECT_EQ(s.Province, QStringLiteral("浙江"));
    EXPECT_EQ(s.County, QString());
    EXPECT_EQ(s.Area_Id, QStringLiteral("101"));
    EXPECT_EQ(s.AddressOfEasy, QStringLiteral("kept"));
    // Code and number are joined by a hyphen; with no extension given, nothing follows the number.
    EXPECT_EQ(config.GetSenderPhone(), QStringLiteral("571-88776655"));
    // Reads the settings back into fields; the mobile and the zip hold no apostrophe and must
    // return exactly as entered.
    const SSenderFields back = SenderFieldsOf(config);
    EXPECT_EQ(back.Mobile, f.Mobile);
    EXPECT_EQ(back.Zip, f.Zip);
}

}  // namespace
