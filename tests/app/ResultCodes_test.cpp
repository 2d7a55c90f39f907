/*
 * Runs code texts through a success test, a session-error test and a reader of the error number.
 * Success compares the whole text, while the other two accept a bare number or the form with a
 * number and a subcode.
 */
#include "app/core/dataservice/ResultCodes.h"

#include <gtest/gtest.h>

namespace {

struct SResultCodeCase {
    const char16_t* code;
    bool success;
    bool sessionError;
};

// 26 and 27 are session errors both bare and in the error form. That form needs its subcode part,
// though the subcode may be empty: "code:27,subcode:" counts and "code:27" does not. The 270 row
// shows that the number is compared whole, not by its first digits.
const SResultCodeCase kResultCodeCases[] = {
    {u"1000", true, false},
    {u"1000 ", false, false},  // blanks count
    {u" 1000", false, false},
    {u"1001", false, false},
    {u"", false, false},
    {u"601", false, true},
    {u"26", false, true},
    {u"27", false, true},
    {u"27 ", false, false},
    {u"28", false, false},
    {u"code:27,subcode:isv.session-expired", false, true},
    {u"code:27,subcode:", false, true},
    {u"code:26,subcode:isv.invalid-session", false, true},
    {u"code:28,subcode:isv.session-expired", false, false},
    {u"code:601,subcode:x", false, false},  // 601 counts only bare
    {u"code:270,subcode:x", false, false},
    {u"code:27", false, false},  // not the error form
};

}  // namespace

TEST(ResultCodes, SuccessIsExactlyTheTextAndSessionErrorsAreTheirNumbersWhateverTheSubcode) {
    for (const SResultCodeCase& c : kResultCodeCases) {
        const QString code = QString::fromUtf16(c.code);
        EXPECT_EQ(IsZopSuccessCode(code), c.success) << code.toStdString();
        EXPECT_EQ(IsZopSessionErrorCode(code), c.sessionError) << code.toStdString();
    }
}

TEST(ResultCodes, TheErrorNumberComesFromTheErrorFormOrAPlainIntegerOnly) {
    EXPECT_EQ(ZopErrorNumber(QStringLiteral("code:630,subcode:isv.no-suite")), 630);
    EXPECT_EQ(ZopErrorNumber(QStringLiteral("630")), 630);
    EXPECT_EQ(ZopErrorNumber(QStringLiteral("-3")), -3);
    // The form is right here but its number is no integer; the next text has a number but lacks
    // the subcode part.
    EXPECT_FALSE(ZopErrorNumber(QStringLiteral("code:abc,subcode:1")));
    EXPECT_FALSE(ZopErrorNumber(QStringLiteral("code:15")));
    EXPECT_FALSE(ZopErrorNumber(QStringLiteral("15a")));
    EXPECT_FALSE(ZopErrorNumber(QStringLiteral("ZOP RET")));
    EXPECT_FALSE(ZopErrorNumber(QString()));

    EXPECT_TRUE(IsZopErrorNumber(QStringLiteral(" 630 "), 630));  // the bare text is trimmed first
    EXPECT_TRUE(IsZopErrorNumber(QStringLiteral("code:15,subcode:isv.not-subscribed"), 15));
    // 150 begins with 15 and must still not match it.
    EXPECT_FALSE(IsZopErrorNumber(QStringLiteral("code:150,subcode:x"), 15));
    EXPECT_FALSE(IsZopErrorNumber(QStringLiteral("1000"), 15));
}
