/*
 * Checks how service answers are classified and repeated, and how category features decide on
 * prepayment. CheckServiceResult turns a code into 0 for success, 1 for failure, 2 for a renewed
 * session and 3 for a lost one, and RunServiceOperation uses these outcomes to repeat an operation
 * once. LoadCategoryFeatures decodes a category's feature text, and CheckPrepayCategory combines
 * such features with the top-level category and the member's flags. The fake services stand behind
 * all of them, supplying the member, the store and the session renewal.
 */
#include "common/ServiceResult.h"

#include "FakeServices.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Put into the error text beforehand, so a test can tell an untouched text from one that was
// overwritten or emptied.
const QString kPrevious = QStringLiteral("previous text");

// One answer code with the outcome expected for it; messageCopied tells whether the service's
// message must replace the previous error text.
struct ResultCase {
    const char* name;
    const char* code;
    bool renewalSucceeds;
    int result;
    bool messageCopied;
    int renewals;
};

class CheckServiceResultTable : public testing::TestWithParam<ResultCase> {};

TEST_P(CheckServiceResultTable, ClassifiesTheAnswer) {
    const ResultCase& c = GetParam();
    test::FakeServices services;
    services.renewalSucceeds = c.renewalSucceeds;
    QString error = kPrevious;
    EXPECT_EQ(CheckServiceResult(error, QString::fromLatin1(c.code), QStringLiteral("service message")), c.result);
    EXPECT_EQ(error, c.messageCopied ? QStringLiteral("service message") : kPrevious);
    EXPECT_EQ(services.renewals, c.renewals);
}

// The codes 26, 27 and 601 ask for a session renewal, whether bare or inside "code:27,subcode:x".
// A successful renewal gives 2 and a failed one 3, and neither touches the error text. Other codes
// than "1000" give 1 and copy the message.
INSTANTIATE_TEST_SUITE_P(Codes, CheckServiceResultTable,
                         testing::Values(ResultCase{"success", "1000", true, 0, false, 0},
                                         ResultCase{"failure_code", "code:15,subcode:isv.invalid-parameter", true, 1,
                                                    true, 0},
                                         ResultCase{"unreadable_answer", "1001", true, 1, true, 0},
                                         ResultCase{"expired_renewed", "code:27,subcode:x", true, 2, false, 1},
                                         ResultCase{"expired_bare_renewed", "27", true, 2, false, 1},
                                         ResultCase{"invalid_session_renewed", "code:26,subcode:", true, 2, false, 1},
                                         ResultCase{"expired_not_renewed", "27", false, 3, false, 1},
                                         ResultCase{"session_601_not_renewed", "601", false, 3, false, 1}),
                         [](const testing::TestParamInfo<ResultCase>& info) { return info.param.name; });

// No FakeServices object exists here, so even the success code "1000" counts as a failure and its
// message is copied.
TEST(CheckServiceResult, WithoutADataServiceTheAnswerIsAFailure) {
    QString error = kPrevious;
    EXPECT_EQ(CheckServiceResult(error, QStringLiteral("1000"), QStringLiteral("message")), 1);
    EXPECT_EQ(error, QStringLiteral("message"));
}

// An operation that answers the given codes in turn and counts its runs.
struct ScriptedOperation {
    std::vector<const char*> codes;
    int runs = 0;

    void operator()(QString& code, QString& message) {
        // at() throws when the operation runs more often than there are codes, so an unexpected
        // repeat cannot go unnoticed.
        code = QString::fromLatin1(codes.at(size_t(runs)));
        // The run number goes into the message, so a test can see which run an error text came
        // from.
        message = QStringLiteral("message %1").arg(runs);
        ++runs;
    }
};

TEST(RunServiceOperation, RepeatsOnceAfterARenewedSession) {
    test::FakeServices services;
    ScriptedOperation operation{{"27", "1000"}};
    int pauses = 0;
    QString error = kPrevious;
    // std::ref keeps the run count in the local object; a copy would leave operation.runs at 0.
    // The last argument is called once for the repeat.
    EXPECT_EQ(RunServiceOperation(error, std::ref(operation), [&] { ++pauses; }), 0);
    EXPECT_EQ(operation.runs, 2);
    EXPECT_EQ(pauses, 1);
    EXPECT_EQ(services.renewals, 1);
    EXPECT_EQ(error, kPrevious);
}

TEST(RunServiceOperation, ASessionStillRefusedAfterRenewalIsLost) {
    test::FakeServices services;
    // The third code would succeed but must not be reached: after the second refusal the result is
    // 3, with no further renewal and no third run.
    ScriptedOperation operation{{"27", "code:27,subcode:y", "1000"}};
    QString error = kPrevious;
    EXPECT_EQ(RunServiceOperation(error, std::ref(operation)), 3);
    EXPECT_EQ(operation.runs, 2);
    EXPECT_EQ(services.renewals, 1);
    EXPECT_EQ(error, kPrevious);
}

TEST(RunServiceOperation, OtherOutcomesEndAtOnce) {
    test::FakeServices services;
    {
        ScriptedOperation operation{{"1000"}};
        QString error;
        EXPECT_EQ(RunServiceOperation(error, std::ref(operation)), 0);
        EXPECT_EQ(operation.runs, 1);
    }
    {
        ScriptedOperation operation{{"code:15,subcode:x"}};
        QString error;
        EXPECT_EQ(RunServiceOperation(error, std::ref(operation)), 1);
        EXPECT_EQ(error, QStringLiteral("message 0"));
        EXPECT_EQ(operation.runs, 1);
    }
    {
        // When the renewal fails there is nothing to repeat, so the waiting "1000" is not used.
        services.renewalSucceeds = false;
        ScriptedOperation operation{{"27", "1000"}};
        QString error;
        EXPECT_EQ(RunServiceOperation(error, std::ref(operation)), 3);
        EXPECT_EQ(operation.runs, 1);
        services.renewalSucceeds = true;
    }
    {
        // The repeat is classified like a first run: its ordinary failure gives 1 and the message
        // of run 1, not that of run 0.
        ScriptedOperation operation{{"27", "code:15,subcode:x"}};
        QString error;
        EXPECT_EQ(RunServiceOperation(error, std::ref(operation)), 1);
        EXPECT_EQ(error, QStringLiteral("message 1"));
    }
}

TEST(LoadCategoryFeatures, DecodesItemsAndKeepsTheFirstOfAKey) {
    test::FakeServices services;
    // The text is split at ';' first, then an item is decoded and cut at its first colon. So
    // "k%3Av%3Bw" stays one item, becomes "k:v;w" and gives k the value "v;w". The bytes D6 D0 are
    // the GBK form of the expected character.
    services.store.features[7] = QStringLiteral("a:1;k%3Av%3Bw;a:3;x:1:2;name:%D6%D0;;noColon");
    // An entry that is there before the call wins over the text, so "x:1:2" is dropped.
    TextMap features{{QStringLiteral("x"), QStringLiteral("kept")}};
    LoadCategoryFeatures(7, features);
    const TextMap expected{
        {QStringLiteral("a"), QStringLiteral("1")},
        {QStringLiteral("k"), QStringLiteral("v;w")},  // decoded after the split at ';'
        {QStringLiteral("x"), QStringLiteral("kept")},
        {QStringLiteral("name"), QString::fromUtf8("中")},
        {QString(), QString()},  // the empty item; "noColon" has the same empty key and is dropped
    };
    EXPECT_EQ(features, expected);
}

TEST(LoadCategoryFeatures, UnknownCategoriesAndNoMemberGiveNothing) {
    test::FakeServices services;
    TextMap features;
    LoadCategoryFeatures(99, features);
    EXPECT_TRUE(features.empty());
    // The category now has a feature, so the empty result that follows is due to the missing
    // member alone.
    services.store.features[7] = QStringLiteral("a:1");
    services.LogOut();
    LoadCategoryFeatures(7, features);
    EXPECT_TRUE(features.empty());
}

constexpr int64_t kUnderRoot33 = 1001;
constexpr int64_t kUnderRoot50 = 2001;
constexpr int64_t kUnderWideRoot = 3001;  // top-level category whose low 32 bits are 33

// One member and category with the expected decision. In flags, 4 is the permission and 8 the
// protection named in the cases, so 12 means both; a null features text means the store has none
// for the category.
struct PrepayCase {
    const char* name;
    int32_t userType;
    const char* features;
    int64_t category;
    int32_t flags;
    int result;
};

class CheckPrepayCategoryTable : public testing::TestWithParam<PrepayCase> {};

TEST_P(CheckPrepayCategoryTable, DecidesFromFeatureRootAndFlags) {
    const PrepayCase& c = GetParam();
    test::FakeServices services;
    // The parent of kUnderWideRoot is 4294967296 + 33 = 4294967329; cut to 32 bits it is 33, and
    // it must be treated like root 33.
    services.store.parents = {{kUnderRoot33, 33}, {kUnderRoot50, 50}, {kUnderWideRoot, (int64_t(1) << 32) + 33}};
    if (c.features)
        services.store.features[c.category] = QString::fromLatin1(c.features);
    services.member.info.UserType = c.userType;
    services.member.info.Is_Service_W_Shop = c.flags;
    const int64_t category = c.category;
    EXPECT_EQ(CheckPrepayCategory(&category), c.result);
}

// A user type other than 0 gives 0. With prepay_cat at 1, root 33 needs both flags or gives 2, and
// another root needs flag 8 or gives 1. Without it, root 33 needs flag 4 or gives 3, and another
// root gives 0. The first prepay_cat item counts, so "prepay_cat:0;prepay_cat:1" means 0, and "
// 1x" is read as 1.
INSTANTIATE_TEST_SUITE_P(
    Table, CheckPrepayCategoryTable,
    testing::Values(PrepayCase{"other_user_type", 1, "prepay_cat:1", kUnderRoot33, 0, 0},
                    PrepayCase{"prepay_root33_both", 0, "prepay_cat:1", kUnderRoot33, 12, 0},
                    PrepayCase{"prepay_root33_protection_only", 0, "prepay_cat:1", kUnderRoot33, 8, 2},
                    PrepayCase{"prepay_root33_permission_only", 0, "prepay_cat:1", kUnderRoot33, 4, 2},
                    PrepayCase{"prepay_root33_none", 0, "prepay_cat:1", kUnderRoot33, 0, 2},
                    PrepayCase{"prepay_other_root_protection", 0, "prepay_cat:1", kUnderRoot50, 8, 0},
                    PrepayCase{"prepay_other_root_permission", 0, "prepay_cat:1", kUnderRoot50, 4, 1},
                    PrepayCase{"no_prepay_root33_permission", 0, nullptr, kUnderRoot33, 4, 0},
                    PrepayCase{"no_prepay_root33_protection", 0, nullptr, kUnderRoot33, 8, 3},
                    PrepayCase{"no_prepay_other_root", 0, "vm:1", kUnderRoot50, 0, 0},
                    PrepayCase{"first_occurrence_wins", 0, "prepay_cat:0;prepay_cat:1", kUnderRoot50, 0, 0},
                    PrepayCase{"first_occurrence_wins_root33", 0, "prepay_cat:0;prepay_cat:1", kUnderRoot33, 8, 3},
                    PrepayCase{"encoded_item", 0, "prepay_cat%3A1", kUnderRoot50, 0, 1},
                    PrepayCase{"leading_digits", 0, "prepay_cat: 1x", kUnderRoot50, 0, 1},
                    PrepayCase{"low_32_bits_of_root", 0, nullptr, kUnderWideRoot, 8, 3},
                    // A category the store does not know is its own top-level category and has no features.
                    PrepayCase{"unknown_category_33", 0, nullptr, 33, 0, 3},
                    PrepayCase{"unknown_category", 0, nullptr, 77, 0, 0}),
    [](const testing::TestParamInfo<PrepayCase>& info) { return info.param.name; });

TEST(CheckPrepayCategory, WithoutALoggedInMemberNothingIsRestricted) {
    test::FakeServices services;
    // For a logged-in member of user type 0 without flags, this feature would lead to 1.
    services.store.features[kUnderRoot50] = QStringLiteral("prepay_cat:1");
    services.LogOut();
    const int64_t category = kUnderRoot50;
    EXPECT_EQ(CheckPrepayCategory(&category), 0);
}

}  // namespace
