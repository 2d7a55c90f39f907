// The shipping page's re-download against the stand-in marketplace: a trade fetched again takes the
// store's code of its company (none for a company the list does not hold), a virtual-goods trade keeps the
// no-logistics code, the stored trade takes the marketplace's columns and keeps the seller's own, a failed
// answer names the trade and stores nothing, and the company box follows the list an order download
// refreshed.

#include "tests/trademanager_live/TradeClockFixture.h"

#include "TradeManager/OrderDownload.h"
#include "TradeManager/TradeShippingSave.h"
#include "TradeManager/widgets/TradeDetailPages.h"
#include "TradeManager/widgets/TradeManager.h"
#include "TradeManager/widgets/TradeShippingPage.h"
#include "app/core/RegionTable.h"
#include "app/core/WebKissTrades.h"
#include "common/ServiceHooks.h"
#include "support/ScopedHooks.h"
#include "support/widgets/RecordingUiServices.h"

#include <QComboBox>
#include <QLineEdit>

#include <optional>

namespace live {

namespace {

const QString kOrdinaryTid = QStringLiteral("5200000001");
const QString kVirtualTid = QStringLiteral("5200000006");

class ShippingRedownloadTest : public TradeClockTest {
protected:
    void SetUp() override {
        TradeClockTest::SetUp();
        UseSettings(30, 30);
        installedValidator.emplace([] { return true; });
        const TextMap states{{QStringLiteral("China"), QStringLiteral("浙江省@330000")}};
        const TextMap provinces{{QStringLiteral("浙江省@330000"), QStringLiteral("杭州市@330100")}};
        CRegionTable::Instance().Rebuild(states, provinces, {});
        COrderDownload download;
        download.Run({});
        ASSERT_FALSE(download.Error());
        store = user->GetTradeDB();
    }
    std::optional<test::ScopedSessionValidator> installedValidator;
    void TearDown() override {
        CRegionTable::Instance().Rebuild({}, {}, {});
        installedValidator.reset();
        TradeClockTest::TearDown();
    }

    int64_t RowIdOfTid(const QString& tid) {
        std::vector<int64_t> rowIds;
        store->GetAllTradeRowIds(rowIds);
        for (int64_t rowId : rowIds) {
            QStringList tids;
            store->GetTidByRowid({rowId}, tids);
            if (!tids.isEmpty() && tids.front() == tid)
                return rowId;
        }
        return -1;
    }
    CTradeInfo Stored(int64_t rowId) {
        std::vector<CTradeInfo> trades;
        store->GetTradesDetails({rowId}, trades);
        return trades.empty() ? CTradeInfo() : trades.front();
    }
    // Stores a company, a waybill number and a receiver as the seller's own edits would.
    void EditStored(int64_t rowId, const QString& name, const QString& code) {
        CTradeInfo edits;
        edits.company_name = name;
        edits.company_code = code;
        edits.out_sid = QStringLiteral("EDITED-1");
        edits.receiver_name = QStringLiteral("改过的名字");
        store->UpdateTradeFields(rowId, edits,
                                 {QStringLiteral("company_name"), QStringLiteral("company_code"),
                                  QStringLiteral("out_sid"), QStringLiteral("receiver_name")});
    }

    test::CRecordingUiServices ui;
    CScopedUiServices scopedUi{&ui};
    CTradeDB* store = nullptr;
};

TEST_F(ShippingRedownloadTest, AFetchedTradeTakesTheListsCodeOfItsCompanyAndKeepsTheNoLogisticsCode) {
    std::vector<LogisticsCompanyRecord> companies;
    store->GetLogisticCompanyInfo(companies);
    ASSERT_FALSE(companies.empty());
    struct SCase {
        const char* what;
        QString tid;
        // The company name the answer is given before it is prepared; null: as the marketplace sent it.
        std::optional<QString> name;
        QString code;
    };
    const SCase cases[] = {
        {"no company named", kOrdinaryTid, std::nullopt, QString()},
        {"a company the list does not hold", kOrdinaryTid, QStringLiteral("某某快递"), QString()},
        {"a listed company", kOrdinaryTid, companies.front().company_name, companies.front().company_code},
        {"virtual goods", kVirtualTid, std::nullopt, QStringLiteral("@WUXUWULIU")},
    };
    for (const SCase& c : cases) {
        CTradeInfo fetched;
        QString code;
        QString message;
        GetWebKissTrades()->GetTradeFullInfo(c.tid, fetched, code, message);
        ASSERT_EQ(fetched.tid, c.tid) << c.what << " " << message.toStdString();
        if (c.name) {
            fetched.company_name = *c.name;
            fetched.company_code = QStringLiteral("XX");
        }
        PrepareDownloadedTrade(fetched, companies, CRegionTable::Instance());
        EXPECT_EQ(fetched.company_code, c.code) << c.what;
    }
}

TEST_F(ShippingRedownloadTest, ARedownloadStoresTheMarketplacesTradeAndAFailureNamesItAndStoresNothing) {
    CTradeShippingPage page(*store, CRegionTable::Instance());
    QStringList status;
    int reloaded = 0;
    QObject::connect(&page, &CTradeShippingPage::statusText, [&status](const QString& text) { status << text; });
    QObject::connect(&page, &CTradeShippingPage::tradeReloaded, [&reloaded] { ++reloaded; });

    struct SCase {
        const char* what;
        QString tid;
        bool failing;
        const char* statusText;
    };
    const SCase cases[] = {
        {"ordinary", kOrdinaryTid, false, "订单：5200000001 重新下载成功"},
        {"virtual goods", kVirtualTid, false, "订单：5200000006 重新下载成功"},
        {"failed answer", kOrdinaryTid, true, "订单：5200000001 重新下载失败"},
    };
    for (const SCase& c : cases) {
        const int64_t rowId = RowIdOfTid(c.tid);
        ASSERT_GE(rowId, 0) << c.what;
        const CTradeInfo downloaded = Stored(rowId);
        EditStored(rowId, QStringLiteral("某某快递"), QStringLiteral("MM"));
        page.ShowTrade(rowId, Stored(rowId));
        if (c.failing)
            Sandbox().AddFault({{"kind", "error_answer"},
                                {"code", 15},
                                {"msg", "Remote service error"},
                                {"method", "zanvel.trade.fullinfo.get"},
                                {"count", 1}});
        status.clear();
        reloaded = 0;
        page.Redownload();
        Sandbox().ClearFaults();
        const CTradeInfo after = Stored(rowId);
        // The marketplace's receiver replaces the one edited here, unless the answer failed.
        EXPECT_EQ(after.receiver_name, c.failing ? QStringLiteral("改过的名字") : downloaded.receiver_name) << c.what;
        // The seller's own columns stay: company, waybill number, and the download bookkeeping.
        EXPECT_EQ(after.company_code, QStringLiteral("MM")) << c.what;
        EXPECT_EQ(after.out_sid, QStringLiteral("EDITED-1")) << c.what;
        EXPECT_EQ(after.modified, downloaded.modified) << c.what;
        EXPECT_EQ(status, QStringList{QString::fromUtf8(c.statusText)}) << c.what;
        EXPECT_EQ(reloaded, c.failing ? 0 : 1) << c.what;
    }
    EXPECT_TRUE(ui.messageBoxes.empty());
}

TEST_F(ShippingRedownloadTest, AnOrderDownloadRefillsTheCompanyBoxOfTheShippingPage) {
    // The list the page starts from is gone, as after a first opening before any download.
    store->SetLogisticCompanyInfo({});
    STradeManagerCommands commands;
    commands.orderDownload = [](QWidget*, bool& changed) {
        COrderDownload download;
        download.Run({});
        changed = download.Changed();
        return 0;
    };
    CTradeManager manager(*user, commands);
    CTradeShippingPage& page = manager.Details().ShippingPage();
    ASSERT_EQ(page.Company()->count(), 1) << "only the no-logistics entry";
    manager.DownloadTrades();
    std::vector<LogisticsCompanyRecord> companies;
    store->GetLogisticCompanyInfo(companies);
    ASSERT_FALSE(companies.empty());
    ASSERT_EQ(page.Company()->count(), int(companies.size()) + 1);
    for (size_t i = 0; i < companies.size(); ++i)
        EXPECT_EQ(page.Company()->itemText(int(i)), companies[i].company_name) << i;
    EXPECT_EQ(page.Company()->itemText(int(companies.size())), QStringLiteral("无需物流"));
}

}  // namespace

}  // namespace live
