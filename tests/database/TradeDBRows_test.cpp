// The trade store's field tables against a new Trade.db: a field whose name is not a column (or not a
// parameter of the statement that binds it) would be skipped without a word, so every name is checked
// against the file's tables, the queries' results and the statements' parameters.

#include "TradeStoreFixture.h"

#include "StoreFixture.h"
#include "database/StatementText.h"
#include "database/TradeDBRows.h"

using namespace test;
using sqlite3xx::SQLite3Database;
using sqlite3xx::SQLite3Statement;

namespace {

class TradeDBRows : public testing::Test {
protected:
    void SetUp() override {
        MakeMemberFolder();
        CTradeDB store(kTradeNick);  // builds the file
    }

    const CDatabaseCfg& Cfg() { return CDatabaseCfg::BuiltIn(); }
};

TEST_F(TradeDBRows, TradesOrderLinesAndCompaniesHaveAFieldForEveryColumn) {
    SQLite3Database db = OpenTradeFile();
    EXPECT_EQ(TradeFields().Count(), 53);
    EXPECT_EQ(Sorted(TradeFields().Names()),
              Sorted(Without(ColumnNames(db, QStringLiteral("Trades")), {QStringLiteral("print_address")})));
    EXPECT_EQ(OrderFields().Count(), 17);
    EXPECT_EQ(Sorted(OrderFields().Names()),
              Sorted(ColumnNames(db, QStringLiteral("Orders")) << QStringLiteral("item_short_name")));
    EXPECT_EQ(LogisticsCompanyFields().Names(), ColumnNames(db, QStringLiteral("LogisticCompanyInfo")));

    // The update of chosen columns sets every trade field but the id and the promotion fields.
    EXPECT_EQ(TradeColumnBinderNames(),
              Sorted(Without(TradeFields().Names(),
                             {QStringLiteral("tid"), QStringLiteral("promotion_name"),
                              QStringLiteral("promotion_discount_fee"), QStringLiteral("gift_item_name")})));
}

TEST_F(TradeDBRows, TheQueriesGiveAColumnForEveryFieldTheyRead) {
    SQLite3Database db = OpenTradeFile();
    const QStringList list = ResultColumnNames(db.Prepare(
        Cfg().TradesSqls.GetTMListHeaders + FillIdList(Cfg(), EDbText::TradesSqls_GetTMListHeadersFmt, {1})));
    // These three are not columns: total_price is worked out from payment and post_fee.
    const QStringList notColumns{QStringLiteral("express_print"), QStringLiteral("invoice_print"),
                                 QStringLiteral("total_price")};
    for (const QString& name : TradeListRowFields().Names())
        EXPECT_EQ(list.contains(name), !notColumns.contains(name)) << name.toStdString();

    const QStringList delivery =
        ResultColumnNames(db.Prepare(FillIdList(Cfg(), EDbText::TradesSqls_GetDeliveryInformation, {1})));
    EXPECT_EQ(Sorted(DeliveryFields().Names() << QStringLiteral("rowid")), Sorted(delivery));

    const QStringList orders = ResultColumnNames(db.Prepare(Cfg().OrdersSqls.GetOrders));
    EXPECT_EQ(Sorted(OrderFields().Names()), Sorted(orders));
}

TEST_F(TradeDBRows, TheWritesDeclareAParameterForEveryFieldTheyBind) {
    SQLite3Database db = OpenTradeFile();
    const SQLite3Statement summary = db.Prepare(Cfg().TradesSqls.UpdateATradeGenralInfo);
    EXPECT_EQ(summary.GetParamCount(), TradeSummaryFields().Count());
    for (const QString& name : TradeSummaryFields().Names())
        EXPECT_GT(summary.ParamByName(name).GetIndex(), 0) << name.toStdString();

    const SQLite3Statement order = db.Prepare(Cfg().OrdersSqls.UpdateAndInsertAnOrder);
    for (const QString& name : Without(OrderFields().Names(), {QStringLiteral("item_short_name")}))
        EXPECT_GT(order.ParamByName(name).GetIndex(), 0) << name.toStdString();

    const SQLite3Statement company = db.Prepare(Cfg().LogisticCompanyInfoSqls.InsertLogisticCompanyInfo);
    EXPECT_EQ(company.GetParamCount(), LogisticsCompanyFields().Count());
}

}  // namespace
