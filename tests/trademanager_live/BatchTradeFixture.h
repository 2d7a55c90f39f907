#pragma once
// Batch consign and rating against the stand-in marketplace on a pinned clock: seeded trades downloaded
// into the member's store, the seller's logistics entries, the consignments the stand-in received, and a
// session check whose renewals each case chooses.

#include "tests/trademanager_live/TradeClockFixture.h"

#include "TradeManager/TradeSync.h"
#include "common/MainLanguage.h"
#include "common/ServiceHooks.h"
#include "support/ScopedHooks.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace live {

inline QString BatchText(QString SStringTexts::*text, XArgs values) { return FormatStringText(text, values); }

class BatchTradeTest : public TradeClockTest {
protected:
    void SetUp() override {
        TradeClockTest::SetUp();
        UseSettings(30, 30);
        installedValidator.emplace([this] {
            ++validations;
            // The check at the start of a run logs in, unless the case has it only claim a valid session.
            if (validations == 1 && renewals != kClaimsFirstThenRenews)
                return LogIn();
            if (renewals == kClaimsRenewed || (renewals == kClaimsFirstThenRenews && validations == 1))
                return true;
            return renewals != kFails && LogIn();
        });
    }
    bool LogIn() { return webKiss->ValidateUser(kSeller, kSellerPassword, QString(), false, nullptr) == 0; }
    std::optional<test::ScopedSessionValidator> installedValidator;
    void TearDown() override {
        installedValidator.reset();
        TradeClockTest::TearDown();
    }

    // Gives the stand-in's seller `count` trades in that state, downloads them into the store and
    // returns their row keys in tid order.
    std::vector<int64_t> SeedTrades(int count, const char* status) {
        Store().ClearAll();
        Store().SetLastUpdateTime(QStringLiteral("Trades"), QString());
        Sandbox().ControlPost("/__control/trades", {{"nick", "demoseller"}, {"trades", count}, {"orders", 1}});
        // Finished trades end now, so that they are not too old to be kept.
        for (int i = 0; i < count; ++i)
            ChangeTrade(5300000001 + i, {{"status", status}, {"seller_rate", false}, {"end_time", now.toStdString()}});
        CTradeSync sync;
        bool changed = false;
        sync.Sync(changed, false);
        Sandbox().ClearRequests();
        std::vector<int64_t> rowIds;
        Store().GetAllTradeRowIds(rowIds);
        QStringList tids;
        Store().GetTidByRowid(rowIds, tids);
        std::vector<std::pair<QString, int64_t>> byTid;
        for (size_t i = 0; i < rowIds.size(); ++i)
            byTid.emplace_back(tids[qsizetype(i)], rowIds[i]);
        std::sort(byTid.begin(), byTid.end());
        std::vector<int64_t> keys;
        for (const auto& [tid, rowId] : byTid)
            keys.push_back(rowId);
        return keys;
    }

    CTradeDB& Store() { return *user->GetTradeDB(); }

    CTradeInfo Stored(int64_t rowId) {
        std::vector<CTradeInfo> trades;
        Store().GetTradesDetails({rowId}, trades);
        return trades.at(0);
    }

    // The seller's logistics entries of one trade as the shipping page writes them.
    void SetLogistics(int64_t rowId, const QString& companyCode, const QString& outSid, int32_t shipping = 1) {
        CTradeInfo trade = Stored(rowId);
        trade.company_code = companyCode;
        trade.out_sid = outSid;
        trade.shipping = shipping;
        Store().UpdateTradeFields(
            rowId, trade, {QStringLiteral("company_code"), QStringLiteral("out_sid"), QStringLiteral("shipping")});
    }

    // Keys of ordinary (not cash on delivery) trades, each with a company and a waybill number.
    std::vector<int64_t> OrdinaryReady(const std::vector<int64_t>& keys, size_t count) {
        std::vector<int64_t> ready;
        for (const int64_t key : keys) {
            if (ready.size() == count)
                break;
            if (Stored(key).type == QStringLiteral("cod"))
                continue;
            SetLogistics(key, QStringLiteral("SF"), QStringLiteral("SF%1").arg(key));
            ready.push_back(key);
        }
        return ready;
    }

    std::vector<nlohmann::json> Consignments() {
        std::vector<nlohmann::json> all = MethodRequests("zanvel.delivery.send");
        for (nlohmann::json& request : MethodRequests("zanvel.delivery.cod.send"))
            all.push_back(std::move(request));
        return all;
    }

    static std::string Param(const nlohmann::json& request, const char* name) {
        return request.value("params", nlohmann::json::object()).value(name, std::string());
    }

    enum ERenewals { kRenews, kFails, kClaimsRenewed, kClaimsFirstThenRenews };
    ERenewals renewals = kRenews;
    int validations = 0;
};

}  // namespace live
