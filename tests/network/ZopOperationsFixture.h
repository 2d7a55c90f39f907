#pragma once
// Shared by the tests of the controller's marketplace operations: a scripted loopback marketplace whose
// gateway answers the operations' methods, a controller built after the settings point at it, and
// short ways to read what the gateway received.

#include "Network/NetworkController.h"

#include "common/FakeServices.h"

#include "LoopbackMarketplace.h"
#include "NetworkTestSupport.h"

#include <QString>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace zoptest {

using Params = std::map<QString, QString>;

// The value of a parameter; "<absent>" when it was not sent.
inline QString Param(const Params& params, const char* name) {
    const auto found = params.find(QString::fromUtf8(name));
    return found != params.end() ? found->second : QStringLiteral("<absent>");
}

inline bool Has(const Params& params, const char* name) { return params.count(QString::fromUtf8(name)) != 0; }

// An error answer of the gateway.
inline QByteArray ErrorAnswer(int code, const char* subCode, const char* subMsg) {
    return "{\"error_response\":{\"code\":" + QByteArray::number(code) +
           ",\"msg\":\"Remote service error\",\"sub_code\":\"" + QByteArray(subCode) + "\",\"sub_msg\":\"" +
           QByteArray(subMsg) + "\"}}";
}

class ZopOperationsTest : public testing::Test {
protected:
    void SetUp() override {
        nettest::RecordPauses();
        test::UseTestApp();
        market.UseSettings("2");
        controller = std::make_unique<CNetworkController>();
    }
    // The gateway answers every method but zanvel.time.get with this.
    void Answer(std::function<QByteArray(const QString& method, const Params& params)> answer) {
        market.GetScript().methods = std::move(answer);
    }
    std::vector<Params> Calls(const char* method = "") const { return market.GatewayCalls(QString::fromUtf8(method)); }

    // A logged-in member (with a user name, so that session_uid is sent) and a valid session.
    void LogIn(const QString& nick = QStringLiteral("DemoSeller")) {
        member.nick = nick;
        member.info.UserName = QStringLiteral("卖家一号");
        member.passwordHash = QStringLiteral("0123456789abcdef0123456789abcdef");
        users.member = &member;
        installedUsers.emplace(&users);
        ASSERT_EQ(controller->ValidateUser(nick, member.passwordHash, QString(), true, nullptr), 0);
    }

    test::LoopbackMarketplace market;
    std::unique_ptr<CNetworkController> controller;
    test::FakeMember member;
    test::FakeUserCenter users;
    std::optional<test::ScopedMemberDirectory> installedUsers;
};

}  // namespace zoptest
