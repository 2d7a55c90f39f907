/*
 * Covers the login, removal and remembered-password rules of the user centre. The fixture puts a
 * new centre in place for each test, and Register writes the member's row in Common.db, which a
 * login needs before it can succeed. Login answers through two channels that are checked together:
 * the object, null on failure, and the error code, 0 for success, 2 for a member without a row and
 * 3 for a password that does not match. A failed login must also leave the centre without a
 * current member.
 */
#include "app/core/UserCenter.h"

#include "common/PasswordHash.h"
#include "common/ServiceHooks.h"
#include "common/XException.h"
#include "tests/app/UserCenterFixture.h"

#include <gtest/gtest.h>

using test::UserCenterTest;

TEST_F(UserCenterTest, AMemberNeverLoggedInHereGetsError2AndNoObject) {
    int32_t error = -1;
    EXPECT_EQ(center->Login(test::TestNick(), test::TestPassword(), false, error), nullptr);
    EXPECT_EQ(error, 2);
    EXPECT_EQ(center->GetLoginedUser(), nullptr);
}

TEST_F(UserCenterTest, AWrongPasswordGetsError3AndNoObject) {
    // The row has to exist first; without it the login would end with error 2 before the password
    // mattered.
    Register();
    int32_t error = -1;
    EXPECT_EQ(center->Login(test::TestNick(), QStringLiteral("wrong"), true, error), nullptr);
    EXPECT_EQ(error, 3);
    EXPECT_EQ(center->GetLoginedUser(), nullptr);
}

TEST_F(UserCenterTest, LoggingInTwiceGivesTheSameObjectAndKeepsTheCurrentMember) {
    Register();
    Register(test::SecondNick());
    ILoginedUser* first = Login();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(center->GetLoginedUser(), first);
    EXPECT_EQ(GetLoggedInMemberHooks(), first);  // the foundation reaches the same object
    EXPECT_EQ(first->GetNick(), test::TestNick());
    EXPECT_EQ(first->GetPasswordHash(), MakeLoginPasswordHash(test::TestPassword()));
    EXPECT_EQ(first->GetUserDB(), nullptr);  // nothing open before OpenUserData

    ILoginedUser* second = Login(test::SecondNick());
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(center->GetLoginedUser(), second);

    // A repeated login finds the first object but does not make it current again; only a member's
    // first login or SetLoginedUser changes that.
    EXPECT_EQ(Login(), first);
    EXPECT_EQ(center->GetLoginedUser(), second);
    center->SetLoginedUser(first);
    EXPECT_EQ(center->GetLoginedUser(), first);
}

TEST_F(UserCenterTest, OnlyTheRegisteredObjectIsRemoved) {
    Register();
    ILoginedUser* user = Login();
    ASSERT_NE(user, nullptr);

    // Has the nick of the registered member but another address, so a removal that went by nick
    // would wrongly take out the real object.
    CLoginedUser stranger(*center, test::TestNick(), QString());
    center->RemoveLoginedUser(&stranger);
    center->RemoveLoginedUser(nullptr);
    EXPECT_EQ(center->GetLoginedUser(), user);
    EXPECT_EQ(Login(), user);

    center->RemoveLoginedUser(user);
    EXPECT_EQ(center->GetLoginedUser(), nullptr);
    ILoginedUser* again = Login();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(center->GetLoginedUser(), again);
}

TEST_F(UserCenterTest, RememberedPasswordsAndTheMemberList) {
    Register(test::SecondNick(), true);
    Register(test::TestNick(), false);
    // Registering the same nick twice must still give one entry in the list below.
    Register(test::TestNick(), false);
    // Starts with a stale entry to show that GetUserList replaces the list instead of appending to
    // it.
    QStringList nicks{QStringLiteral("left over")};
    center->GetUserList(nicks);
    EXPECT_EQ(nicks, (QStringList{test::SecondNick(), test::TestNick()}));  // sorted by exact text order

    EXPECT_TRUE(center->IsPasswordRemembered(test::SecondNick()));
    EXPECT_FALSE(center->IsPasswordRemembered(test::TestNick()));
    EXPECT_FALSE(center->IsPasswordRemembered(QStringLiteral("nobody")));
    center->SetRememberPassword(test::SecondNick(), false);
    EXPECT_FALSE(center->IsPasswordRemembered(test::SecondNick()));
    center->SetRememberPassword(test::TestNick(), true);
    EXPECT_TRUE(center->IsPasswordRemembered(test::TestNick()));

    // A remembered password logs in without being typed, until it is forgotten.
    int32_t error = -1;
    // The member was registered without remembering, so the stored password must have survived
    // that for this empty-password login to work.
    EXPECT_NE(center->Login(test::TestNick(), QString(), false, error), nullptr);
    EXPECT_EQ(error, 0);
    // Takes the object out first, so that the next login cannot simply be given the one already
    // held.
    center->RemoveLoginedUser(center->GetLoginedUser());
    center->ClearUserPassword(test::TestNick());
    EXPECT_EQ(center->Login(test::TestNick(), QString(), false, error), nullptr);
    // 3 and not 2: forgetting the password keeps the member's row.
    EXPECT_EQ(error, 3);
}

TEST_F(UserCenterTest, FailuresOfTheMemberListNameNeitherThePasswordNorItsHashes) {
    Register();
    {
        sqlite3xx::SQLite3Database db(CAppPathes::instance().SystemFolder + QStringLiteral("Common.db"));
        db.Exec(QStringLiteral("DROP TABLE Users"));
        db.Close();
    }
    const QStringList secrets = {test::TestPassword(), MakeLoginPasswordHash(test::TestPassword()),
                                 MakeLocalPasswordHash(test::TestPassword())};
    // Passes only when the call throws a CXException whose two texts are free of the secrets. The
    // comparison ignores case because a hash may be printed in either letter case.
    const auto expectNoSecret = [&](const std::function<void()>& call) {
        try {
            call();
            ADD_FAILURE() << "no failure";
        } catch (const CXException& e) {
            for (const QString& secret : secrets) {
                EXPECT_FALSE(e.Desc.contains(secret, Qt::CaseInsensitive)) << e.Desc.toStdString();
                EXPECT_FALSE(e.ExtraDesc.contains(secret, Qt::CaseInsensitive)) << e.ExtraDesc.toStdString();
            }
        }
    };
    expectNoSecret([&] { center->SaveUserPassword(test::TestNick(), test::TestPassword(), true); });
    expectNoSecret([&] {
        int32_t error = 0;
        center->Login(test::TestNick(), test::TestPassword(), true, error);
    });
}
