// The product server's push handler: the status label shown in the main window's status bar and the
// line of ZopNotifyLog.log.

#include "Network/NetworkController.h"

#include "Network/MainWindowStatus.h"

#include "NetworkTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Checks what a push does: OnZopNotify is static, turns the push's status into a label for the
// status bar, and may add a line to the log. The fixture replaces the main window by a sink that
// collects the shown texts in `shown`, which the tests then compare. Showing works without a
// controller; the log line needs the setting and a living controller.
class ZopNotifyTest : public testing::Test {
protected:
    void SetUp() override {
        // The sink captures `this` and is installed globally, so it must be taken out before the
        // fixture object goes.
        InstallMainWindowStatusSink([this](const QString& text) { shown << text; });
    }
    // Without this the sink would keep a pointer to a destroyed fixture, and the next text sent
    // would write through it.
    void TearDown() override { InstallMainWindowStatusSink(nullptr); }

    // The texts in the order they were sent, empty ones included.
    QStringList shown;
};

struct PushCase {
    const char* push;
    // An empty string means that an empty text is sent, not that nothing is sent.
    const char* shown;
};

// A status without a label is shown as it came, and the lookup minds case, so "tradepaid" is
// passed through. A push with no status text, one that is no object and one that is no JSON all
// give an empty label.
const PushCase kPushes[] = {
    {R"({"obj_status":"TradePaid","tid":1})", "完成付款"},
    {R"({"obj_status":"ItemDiscountOrInvoiceOrWarrantyOrFreightPayerUpdate"})",
     "编辑折扣、发票、保修、闪电发货、谁承担运费等"},
    {R"({"obj_status":"RefundCreated"})", "买家申请退款，退款创建成功"},
    {R"({"obj_status":"ItemUnRecommend"})", "卖家取消橱窗推荐商品"},
    {R"({"obj_status":"SomethingNew"})", "SomethingNew"},
    {R"({"obj_status":"tradepaid"})", "tradepaid"},
    {R"({"status":"TradePaid"})", ""},
    {R"({"obj_status":17})", ""},
    {R"(["TradePaid"])", ""},
    {"连接断开", ""},
    {"", ""},
};

TEST_F(ZopNotifyTest, ShowsTheStatusLabel) {
    for (const PushCase& c : kPushes)
        CNetworkController::OnZopNotify(QString::fromUtf8(c.push));
    // Each push must yield exactly one text, or the index below would pair texts with the wrong
    // pushes. On a mismatch all texts are printed.
    ASSERT_EQ(shown.size(), qsizetype(std::size(kPushes))) << shown.join(u'|').toStdString();
    for (size_t i = 0; i < std::size(kPushes); ++i)
        EXPECT_EQ(shown[qsizetype(i)], QString::fromUtf8(kPushes[i].shown)) << kPushes[i].push;
}

TEST_F(ZopNotifyTest, WithTheLogOnEachPushIsNotedWithoutThePersonsInIt) {
    // The settings are written before the controller is built in the inner block.
    nettest::SetNetworkCfg([](CNetworkCfg& cfg) {
        cfg.CommunicateMode.ZopNotifyLog = QStringLiteral("TRUE");
        cfg.CommunicateMode.NetworkType = QStringLiteral("2");
    });
    {
        CNetworkController controller;
        CNetworkController::OnZopNotify(QString::fromUtf8(R"({"obj_status":"TradePaid","buyer_nick":"张三","tid":7})"));
        CNetworkController::OnZopNotify(QStringLiteral("连接断开"));
    }
    // The controller is gone by now, so this push is still shown but must not appear in the log
    // compared below.
    CNetworkController::OnZopNotify(QStringLiteral("after the controller went"));
    // A log line is the label, " : " and the push with private values masked. The second push has
    // no label, so its line begins with the separator.
    EXPECT_EQ(nettest::LogMessages(QStringLiteral("ZopNotifyLog.log")),
              (QStringList{QString::fromUtf8(R"(完成付款 : {"obj_status":"TradePaid","buyer_nick":"***","tid":7})"),
                           QStringLiteral(" : 连接断开")}));
    // Two pushes while the controller lived and one afterwards.
    EXPECT_EQ(shown.size(), 3);
}

TEST_F(ZopNotifyTest, WithTheLogOffOnlyTheStatusIsShown) {
    // Lower-case "true" does not turn the log on; the test above uses "TRUE" for that.
    for (const char* setting : {"FALSE", "true"}) {
        nettest::SetNetworkCfg([&](CNetworkCfg& cfg) {
            cfg.CommunicateMode.ZopNotifyLog = QString::fromLatin1(setting);
            cfg.CommunicateMode.NetworkType = QStringLiteral("2");
        });
        CNetworkController controller;
        CNetworkController::OnZopNotify(QStringLiteral(R"({"obj_status":"TradeClose"})"));
    }
    EXPECT_FALSE(nettest::LogExists(QStringLiteral("ZopNotifyLog.log")));
    // One label from each round of the loop.
    EXPECT_EQ(shown, (QStringList{QStringLiteral("交易关闭"), QStringLiteral("交易关闭")}));
}

TEST_F(ZopNotifyTest, WithoutAMainWindowNothingIsShown) {
    // Takes out the sink that SetUp installed, which stands for a main window that is not there.
    InstallMainWindowStatusSink(nullptr);
    EXPECT_NO_THROW(CNetworkController::OnZopNotify(QStringLiteral(R"({"obj_status":"TradeClose"})")));
    // The return value tells the caller that nobody received the text.
    EXPECT_FALSE(SendMainWindowStatusText(QStringLiteral("x")));
}

}  // namespace
