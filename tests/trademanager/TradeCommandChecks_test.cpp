// What the trade manager's commands refuse or ask before they run, over a real Trade.db.

#include "TradeManager/TradeCommandChecks.h"

#include "common/MainLanguage.h"
#include "database/TradeDB.h"
#include "database/TradeInfo.h"
#include "tests/database/TradeStoreFixture.h"

#include <gtest/gtest.h>

#include <memory>

using namespace test;

namespace {

// Default-constructed and left unchanged, so the expected strings below are the built-in texts.
const CMainLanguage kCommandCatalogue;

// Gives each test a store with five trades: two plain ones, a virtual one, and two whose types,
// cod and distribution, are counted together by the consign check. Tests name trades by tid, and
// the fixture translates these to the row ids the checks take.
class TradeCommandChecksTest : public testing::Test {
protected:
    void SetUp() override {
        MakeMemberFolder();
        store = std::make_unique<CTradeDB>(kTradeNick);
        // Every test starts from an empty store, so rows of an earlier test cannot change the
        // counts.
        store->ClearAll();
        CTradeInfo plain = MakeTrade(QStringLiteral("P1"));
        CTradeInfo second = MakeTrade(QStringLiteral("P2"));
        CTradeInfo virtualGoods = MakeTrade(QStringLiteral("V1"));
        virtualGoods.shipping = shipping_type::kVirtual;
        CTradeInfo cod = MakeTrade(QStringLiteral("C1"));
        cod.type = QStringLiteral("cod");
        CTradeInfo resale = MakeTrade(QStringLiteral("C2"));
        resale.type = QStringLiteral("distribution");
        for (const CTradeInfo* t : {&plain, &second, &virtualGoods, &cod, &resale}) {
            EXPECT_EQ(store->InsertTrades(*t), 1);
            // The row id is looked up by tid in the trade file after the insert, so this has to
            // follow InsertTrades.
            rows[t->tid] = RowIdOf(OpenTradeFile(), t->tid);
        }
    }
    std::vector<int64_t> Rows(std::initializer_list<const char*> tids) {
        std::vector<int64_t> ids;
        // at() throws for a tid that SetUp did not insert, so a mistyped one fails the test
        // instead of passing row 0 to a check.
        for (const char* tid : tids)
            ids.push_back(rows.at(QString::fromUtf8(tid)));
        return ids;
    }
    // Flattens the steps to one string that keeps their order, such as "ask:A|refuse:B". An empty
    // string means the command has nothing to ask or refuse.
    static QString Describe(const TradeCommandSteps& steps) {
        QStringList parts;
        for (const STradeCommandStep& step : steps)
            parts << (step.Question ? QStringLiteral("ask:") : QStringLiteral("refuse:")) + step.Text;
        return parts.join(u'|');
    }

    std::unique_ptr<CTradeDB> store;
    std::map<QString, int64_t> rows;
};

TEST_F(TradeCommandChecksTest, EachCommandRefusesOrAsksWithItsText) {
    // Holds for every case below: choosing only P1 or only P2 is part of a merge and brings a
    // question, while choosing both brings none.
    store->MergeTrades(Rows({"P1", "P2"}), false);
    const auto ref = [](const char* text) { return QStringLiteral("refuse:") + QString::fromUtf8(text); };
    const auto ask = [](const char* text) { return QStringLiteral("ask:") + QString::fromUtf8(text); };
    const QString mergePrint = ask("存在上次合并在一起的订单，当前只选择了一部分。\n确定要只选择其中一部分打印吗?");
    const QString mergeSend = ask("存在上次合并在一起的订单，当前只选择了一部分。\n确定要只选择一部分发货吗?");
    struct SCase {
        const char* what;
        TradeCommandSteps steps;
        QString expected;
    };
    // The checks run while this table is built, all on the same store. P1 with P2 and V1 gives
    // only the refusal, with a count of 1, since the merge is complete. C1 and C2 count as 2. P1
    // with C1 yields two steps, the merge question before the refusal, so the order is tested as
    // well.
    const SCase cases[] = {
        {"print nothing", CheckPrintCommand(*store, {}, kCommandCatalogue), ref("当前栏目下没有选中任何订单！")},
        {"print a virtual trade", CheckPrintCommand(*store, Rows({"P1", "P2", "V1"}), kCommandCatalogue),
         ref("无法完成打印操作，选中的订单中有 1 条是虚拟物品订单。")},
        {"print half a merge", CheckPrintCommand(*store, Rows({"P1"}), kCommandCatalogue), mergePrint},
        {"print the whole merge", CheckPrintCommand(*store, Rows({"P1", "P2"}), kCommandCatalogue), QString()},
        {"consign on tab 1", CheckConsignCommand(*store, TradeTabShipped, Rows({"P1"}), kCommandCatalogue),
         ref("当前页面不是“待发货”页面，请选择“待发货”页面。")},
        {"consign nothing", CheckConsignCommand(*store, TradeTabToBeShipped, {}, kCommandCatalogue),
         ref("没有勾选“待发货”栏目的订单，无法发货！")},
        {"consign cash on delivery",
         CheckConsignCommand(*store, TradeTabToBeShipped, Rows({"C1", "C2"}), kCommandCatalogue),
         ref("无法完成批量发货功能，选中的订单中有2条订单是货到付款或分销订单")},
        {"consign half a merge and cod",
         CheckConsignCommand(*store, TradeTabToBeShipped, Rows({"P1", "C1"}), kCommandCatalogue),
         mergeSend + u'|' + ref("无法完成批量发货功能，选中的订单中有1条订单是货到付款或分销订单")},
        {"rate on tab 0", CheckRateCommand(TradeTabToBeShipped, Rows({"P1"}), kCommandCatalogue),
         ref("当前页面不是“待评价”页面，请选择“待评价”页面。")},
        {"rate nothing", CheckRateCommand(TradeTabToBeRated, {}, kCommandCatalogue),
         ref("没有勾选“待评价”栏目的订单，无法评价！")},
        {"rate", CheckRateCommand(TradeTabToBeRated, Rows({"P1"}), kCommandCatalogue), QString()},
        {"batch edit half a merge", CheckBatchEditCommand(*store, Rows({"P2"}), kCommandCatalogue),
         ask("存在上次合并在一起的订单，当前只选择了一部分。\n确定要合并吗?")},
        {"batch edit", CheckBatchEditCommand(*store, Rows({"V1"}), kCommandCatalogue), QString()},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(Describe(c.steps), c.expected) << c.what;
}

// The replacement message holds %s where a number has to go. The check must then ignore it and use
// the built-in text, still with the right count, here 1 for V1.
TEST_F(TradeCommandChecksTest, ACatalogueCountFormatThatDoesNotFitFallsBackToTheBuiltInText) {
    CMainLanguage catalogue;
    catalogue.Messages.HasVirtualTrades = QStringLiteral("有 %s 条");
    const TradeCommandSteps steps = CheckPrintCommand(*store, Rows({"V1"}), catalogue);
    // An assertion that stops the test, because steps[0] below may only be read when a step
    // exists.
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].Text, QStringLiteral("无法完成打印操作，选中的订单中有 1 条是虚拟物品订单。"));
}

}  // namespace
