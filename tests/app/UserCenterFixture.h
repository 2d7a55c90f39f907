#pragma once
// The real user centre over the test process's data root (System/Common.db, Users/<nick>/): installed for
// the length of a test, with members registered in Common.db and logged in with their data opened on
// demand. Every test starts with fresh files: ctest runs each test in a process of its own, and a test
// program run as one process (without a filter) has the files of an earlier test removed first.

#include "app/core/LoginedUser.h"
#include "app/core/UserCenter.h"
#include "common/AppPathes.h"
#include "tests/database/GoodsStoreFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <memory>

namespace test {

inline const QString& SecondNick() {
    static const QString nick = QStringLiteral("买家buyer2");
    return nick;
}

inline const QString& TestPassword() {
    static const QString password = QStringLiteral("Zv-pass-7731");
    return password;
}

class UserCenterTest : public testing::Test {
protected:
    void SetUp() override {
        RemoveEarlierMembers();
        CAppPathes::instance().MakeSureAppFolders();  // as the start-up does before the user centre opens
        center = std::make_unique<CUserCenter>();
        InstallUserCenter(center.get());
    }
    void TearDown() override {
        InstallUserCenter(nullptr);
        center.reset();
    }

    // Registers the member in Common.db as if it had logged in on this computer before.
    void Register(const QString& nick = TestNick(), bool remember = false) {
        center->SaveUserPassword(nick, TestPassword(), remember);
    }

    ILoginedUser* Login(const QString& nick = TestNick()) {
        int32_t error = -1;
        ILoginedUser* user = center->Login(nick, TestPassword(), true, error);
        EXPECT_EQ(error, 0);
        return user;
    }

    // Registers, logs in and opens the member's data.
    ILoginedUser* Open(const QString& nick = TestNick()) {
        Register(nick);
        ILoginedUser* user = Login(nick);
        if (user)
            user->OpenUserData();
        return user;
    }

    static QString MemberFile(const QString& nick, const char* name) {
        return CAppPathes::instance().GetUserFolder(nick) + QString::fromLatin1(name);
    }

    std::unique_ptr<CUserCenter> center;
};

}  // namespace test
