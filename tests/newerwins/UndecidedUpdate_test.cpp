// An update of a published goods whose answer never came (closed after it was carried out, late past the
// client's wait, lost before it was carried out, the product server's tunnel cut after or before the
// gateway), then what the seller may do next: change the item on the marketplace (or not, or to exactly what
// the goods sends), download the shop or force the marketplace's copy over the goods, and upload again. The
// lost answer is told as undecided; the next upload looks the item up and never puts the goods over a change
// made on the marketplace. Each case checks the goods' row, its journal rows, the item and the request log.

#include "newerwins/NewerWinsTally.h"
#include "tests/goodssync_live/SyncFixture.h"

#include "app/core/WebKissGoods.h"
#include "app/core/dataservice/GoodsItemConversion.h"
#include "app/core/dataservice/ItemUpdateOutcome.h"
#include "common/MainLanguage.h"
#include "common/NetworkCfg.h"
#include "database/SendJournal.h"
#include "database/StateCodes.h"
#include "goodssync/UploadRun.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

namespace live {

namespace {

// How the update's answer is lost, and whether the marketplace carried the update out.
enum class EUndecidedFault {
    AnswerClosed,      // carried out, the connection closed before the answer
    AnswerLate,        // carried out, the answer held past the client's wait
    RequestLost,       // never carried out, the connection closed
    TunnelCutCarried,  // the product server lost the gateway's answer
    TunnelCutBefore,   // the product server never reached the gateway
};
bool CarriedOut(EUndecidedFault fault) {
    return fault == EUndecidedFault::AnswerClosed || fault == EUndecidedFault::AnswerLate ||
           fault == EUndecidedFault::TunnelCutCarried;
}

// What the seller does to the item on the marketplace after the lost answer.
enum class EMarketplaceChange {
    None,
    Price,         // another price
    ToWhatIsSent,  // the price the goods sends: the item then holds what the goods would send
};

// What comes between the lost answer and the next upload.
enum class EBetween { Nothing, Download, ForcedDownload };

struct SUndecidedCase {
    const char* name;
    const char* transport;  // "2" plain HTTP, "3" the product server
    EUndecidedFault fault;
    EMarketplaceChange change;
    EBetween between;
};

const SUndecidedCase kUndecidedCases[] = {
    {"http closed, unchanged", "2", EUndecidedFault::AnswerClosed, EMarketplaceChange::None, EBetween::Nothing},
    {"http closed, price changed", "2", EUndecidedFault::AnswerClosed, EMarketplaceChange::Price, EBetween::Nothing},
    {"http closed, price changed, download", "2", EUndecidedFault::AnswerClosed, EMarketplaceChange::Price,
     EBetween::Download},
    {"http closed, changed to what is sent", "2", EUndecidedFault::AnswerClosed, EMarketplaceChange::ToWhatIsSent,
     EBetween::Nothing},
    {"http closed, price changed, forced download", "2", EUndecidedFault::AnswerClosed, EMarketplaceChange::Price,
     EBetween::ForcedDownload},
    {"http lost, unchanged", "2", EUndecidedFault::RequestLost, EMarketplaceChange::None, EBetween::Nothing},
    {"http lost, unchanged, download", "2", EUndecidedFault::RequestLost, EMarketplaceChange::None, EBetween::Download},
    {"http lost, price changed", "2", EUndecidedFault::RequestLost, EMarketplaceChange::Price, EBetween::Nothing},
    {"http lost, changed to what is sent, download", "2", EUndecidedFault::RequestLost,
     EMarketplaceChange::ToWhatIsSent, EBetween::Download},
    {"http late, unchanged", "2", EUndecidedFault::AnswerLate, EMarketplaceChange::None, EBetween::Nothing},
    {"http late, price changed, download", "2", EUndecidedFault::AnswerLate, EMarketplaceChange::Price,
     EBetween::Download},
    {"tunnel closed, unchanged, download", "3", EUndecidedFault::AnswerClosed, EMarketplaceChange::None,
     EBetween::Download},
    {"tunnel closed, price changed", "3", EUndecidedFault::AnswerClosed, EMarketplaceChange::Price, EBetween::Nothing},
    {"tunnel lost, price changed, forced download", "3", EUndecidedFault::RequestLost, EMarketplaceChange::Price,
     EBetween::ForcedDownload},
    {"tunnel cut after, price changed", "3", EUndecidedFault::TunnelCutCarried, EMarketplaceChange::Price,
     EBetween::Nothing},
    {"tunnel cut after, changed to what is sent, download", "3", EUndecidedFault::TunnelCutCarried,
     EMarketplaceChange::ToWhatIsSent, EBetween::Download},
    {"tunnel cut before, unchanged", "3", EUndecidedFault::TunnelCutBefore, EMarketplaceChange::None,
     EBetween::Nothing},
    {"tunnel cut before, price changed, download", "3", EUndecidedFault::TunnelCutBefore, EMarketplaceChange::Price,
     EBetween::Download},
};

// What the next upload must make of it.
enum class EUndecidedVerdict {
    InStepWithoutSend,  // the item holds what the goods sends
    Sent,               // nothing but the item as it was: the goods goes over it
    ChangedOnMarketplace,
};
EUndecidedVerdict VerdictOf(const SUndecidedCase& c) {
    if (c.change == EMarketplaceChange::Price)
        return EUndecidedVerdict::ChangedOnMarketplace;
    if (c.change == EMarketplaceChange::ToWhatIsSent || CarriedOut(c.fault))
        return EUndecidedVerdict::InStepWithoutSend;
    return EUndecidedVerdict::Sent;
}

// The client waits this long over HTTP in a case whose answer comes late, and the stand-in holds it longer.
constexpr uint32_t kShortWaitMs = 1500;
constexpr int kLateAnswerMs = 4000;

const char kUpdateMethod[] = "zanvel.item.vip.update";
const QString kMarketplacePrice = QStringLiteral("66.60");

// An item's price as the goods writes amounts.
QString PriceOf(const ZopItem& item) { return FormatAmount(item.price.toDouble()); }

// The catalogue text up to its first field.
QString UndecidedTextHead(QString SMessageTexts::*key) {
    const QString text = GetMainLanguage()->Messages.*key;
    return text.left(text.indexOf(QStringLiteral("%s")));
}

class UndecidedUpdateBase : public SyncTest {
protected:
    void SetUp() override {
        SyncTest::SetUp();
        UseShop(4);
        MakeErrorGroupAndDustbin();
    }
    void TearDown() override {
        Sandbox().ClearFaults();
        SyncTest::TearDown();
    }

    // The transport of the case, with the client's waits cut short when the answer is to come late.
    void UseTransport(const char* transport, bool shortWaits) {
        CAutoLoadConfigIni<CNetworkCfg>& holder = CAutoLoadConfigIni<CNetworkCfg>::instance();
        if (!savedCfg)
            savedCfg.emplace(*holder.Get());
        auto* cfg = new CNetworkCfg(*savedCfg);
        if (shortWaits) {
            cfg->HttpOption.ConnectTimeout = kShortWaitMs;
            cfg->HttpOption.SendTimeout = kShortWaitMs;
            cfg->HttpOption.RecvTimeout = kShortWaitMs;
        }
        holder.Reset(cfg);
        UseNetworkType(transport);
        // The program logs in to the product server after the member's login; the tunnel carries nothing
        // before.
        if (std::string(transport) != "2") {
            ASSERT_EQ(WebKiss().LoginProductServer(kSeller, kSellerPassword), 0);
        }
    }
    void RestoreNetworkCfg() {
        if (savedCfg)
            CAutoLoadConfigIni<CNetworkCfg>::instance().Reset(new CNetworkCfg(*savedCfg));
    }

    // A goods downloaded from the shop's item at `place`, its price then changed here and marked for upload.
    int64_t PublishedGoodsChangedHere(size_t place = 0) {
        QString code;
        const std::vector<ZopItemIdRecord> shop = ListShop(code);
        EXPECT_GT(shop.size(), place) << code.toStdString();
        if (shop.size() <= place)
            return 0;
        numIid = shop[place].num_iid;
        SDownloaded d = Download(QString(), numIid);
        const int64_t rowId = StoreDownloaded(d, Store().GetSpecialGroupId(2));
        SGoodsRecord goods = StoredGoods(rowId);
        originalPrice = FormatAmount(goods.Price);
        goods.Price += 7;
        localPrice = FormatAmount(goods.Price);
        goods.UploadStatus = GoodsChanged;
        Store().UpdateAGoods(goods);
        Store().SetGoodsSyncStatus({rowId}, 1);
        user->ReloadGoodsGroups();
        return rowId;
    }

    void LoseTheNextUpdatesAnswer(EUndecidedFault fault) {
        nlohmann::json lose = {{"method", kUpdateMethod}, {"count", 1}};
        switch (fault) {
        case EUndecidedFault::AnswerClosed:
            lose.update({{"kind", "hold_answer"}, {"close", true}});
            break;
        case EUndecidedFault::AnswerLate:
            lose.update({{"kind", "hold_answer"}, {"ms", kLateAnswerMs}});
            break;
        case EUndecidedFault::RequestLost:
            lose.update({{"kind", "lose_request"}});
            break;
        case EUndecidedFault::TunnelCutCarried:
        case EUndecidedFault::TunnelCutBefore:
            lose.update({{"kind", "tunnel_cut"}, {"carried", fault == EUndecidedFault::TunnelCutCarried}});
            break;
        }
        AddFault(lose);
    }

    // One upload run over the goods marked for upload, `goods` of them.
    std::unique_ptr<CUploadRun> UploadMarked(size_t goods = 1) {
        std::vector<int64_t> rowIds;
        user->GetToUploadGoods(rowIds);
        std::vector<SGoodsUploadStruct> records;
        user->GetGoodsUploadStruct(rowIds, records);
        auto run = std::make_unique<CUploadRun>(*user, *webKiss, records);
        run->AskUploadDuplicates = [](const QString&) { return true; };
        const SUploadSpace space{0, 0, 100 << 20, 100 << 20};
        EXPECT_TRUE(RunSyncWorker(QStringLiteral("UploadGoodsDlg"), [&] { run->Run(space); }));
        EXPECT_EQ(run->RowStates().size(), goods);
        return run;
    }
    static QString TextOf(const CUploadRun& run) { return run.RowTexts().empty() ? QString() : run.RowTexts()[0]; }
    static int32_t StateOf(CUploadRun& run) { return run.RowStates().empty() ? -1 : run.RowStates()[0]; }

    std::vector<SSendIntent> OpenUpdates(const SGoodsRecord& goods) {
        return Store().Journal().Find(goods.ClientId, QString::fromUtf16(send_op::kItemUpdate));
    }
    bool MarkedForUpload(int64_t rowId) {
        std::vector<int64_t> rowIds;
        user->GetToUploadGoods(rowIds);
        return std::find(rowIds.begin(), rowIds.end(), rowId) != rowIds.end();
    }
    size_t UpdatesReceived() { return MethodRequests(kUpdateMethod).size(); }
    // The updates received from `from` on that carried the given price.
    size_t UpdatesWithPrice(size_t from, const QString& price) {
        const std::vector<nlohmann::json> updates = MethodRequests(kUpdateMethod);
        size_t count = 0;
        for (size_t i = from; i < updates.size(); ++i)
            count += updates[i]["params"].value("price", std::string()) == price.toStdString();
        return count;
    }

    // The forced download of the goods alone: a download lists it as a conflict, the seller ticks it.
    void ForceTheMarketplacesCopy(int64_t rowId) {
        std::unique_ptr<CDownloadRun> run = MakeRun();
        ASSERT_TRUE(RunDownload(*run));
        run->Results.SetHeaderCheck(DownloadHeaderUnchecked);
        for (int32_t row = 0; row < run->Results.RowCount(); ++row) {
            SDownloadResultEntry entry;
            if (run->Results.EntryAtRow(row, entry) && entry.RowId == rowId) {
                ASSERT_TRUE(run->Results.ToggleRow(row));
            }
        }
        ASSERT_EQ(run->Results.TickedCount(), 1);
        ASSERT_TRUE(RunForce(*run));
    }

    std::optional<CNetworkCfg> savedCfg;
    int64_t numIid = 0;
    QString originalPrice;
    QString localPrice;
};

class UndecidedUpdateTest : public UndecidedUpdateBase, public testing::WithParamInterface<SUndecidedCase> {};

TEST_P(UndecidedUpdateTest, IsLookedUpBeforeAnythingIsSentAgainAndNeverOverwritesAChangeOnTheMarketplace) {
    const SUndecidedCase& c = GetParam();
    newerwins::CountCase(std::string("undecided update: ") + c.name);
    const bool late = c.fault == EUndecidedFault::AnswerLate;
    UseTransport(c.transport, late);
    const int64_t rowId = PublishedGoodsChangedHere();
    ASSERT_NE(rowId, 0);
    const SGoodsRecord before = StoredGoods(rowId);

    // The update's answer never comes: undecided, not failed; the goods stays changed and marked.
    LoseTheNextUpdatesAnswer(c.fault);
    {
        const std::unique_ptr<CUploadRun> run = UploadMarked();
        EXPECT_EQ(StateOf(*run), UploadRowUndecided) << TextOf(*run).toStdString();
        EXPECT_TRUE(TextOf(*run).startsWith(UndecidedTextHead(&SMessageTexts::UploadUpdateUndecided)))
            << TextOf(*run).toStdString();
        EXPECT_EQ(run->Failed(), 0);
        EXPECT_EQ(run->Undecided(), 1);
        EXPECT_TRUE(run->EndMessage().contains(FormatMessageText(&SMessageTexts::UploadOutcomeUndecided, {1})))
            << run->EndMessage().toStdString();
    }
    Sandbox().ClearFaults();
    if (late) {
        RestoreNetworkCfg();
        // The stand-in logs the update once it answered it, after the client gave up.
        EXPECT_TRUE(WaitUntil([this] { return UpdatesReceived() >= 1; }));
    }
    // The gateway logs every update that reached it: all but the one the tunnel never passed on.
    EXPECT_EQ(UpdatesReceived(), c.fault == EUndecidedFault::TunnelCutBefore ? 0u : 1u);
    const SGoodsRecord undecided = StoredGoods(rowId);
    EXPECT_EQ(undecided.UploadStatus, int32_t(GoodsChanged));
    EXPECT_TRUE(undecided.UploadFailedMsg.startsWith(UndecidedTextHead(&SMessageTexts::UploadUpdateUndecided)));
    EXPECT_TRUE(MarkedForUpload(rowId));
    std::vector<SSendIntent> rows = OpenUpdates(before);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].base, before.LastModifyTime);
    // The item holds what was sent exactly when the update was carried out.
    EXPECT_EQ(FieldsNotHeld(MarketItem(numIid), before, rows[0].sent).isEmpty(), CarriedOut(c.fault)) << c.name;
    EXPECT_EQ(PriceOf(MarketItem(numIid)), CarriedOut(c.fault) ? localPrice : originalPrice);

    // The seller's change on the marketplace.
    if (c.change == EMarketplaceChange::Price)
        ChangeItem(numIid, {{"price", kMarketplacePrice.toStdString()}});
    else if (c.change == EMarketplaceChange::ToWhatIsSent)
        ChangeItem(numIid, {{"price", localPrice.toStdString()}});
    const ZopItem changed = MarketItem(numIid);

    if (c.between == EBetween::Download) {
        std::unique_ptr<CDownloadRun> download = MakeRun();
        ASSERT_TRUE(RunDownload(*download));
        // The local change is kept, and with it what its update's rows mean.
        EXPECT_EQ(FormatAmount(StoredGoods(rowId).Price), localPrice) << c.name;
        EXPECT_EQ(OpenUpdates(before).size(), 1u) << c.name;
    } else if (c.between == EBetween::ForcedDownload) {
        ASSERT_NO_FATAL_FAILURE(ForceTheMarketplacesCopy(rowId));
        // The goods is the marketplace's item now: nothing of the lost update is left to repeat.
        const SGoodsRecord replaced = StoredGoods(rowId);
        EXPECT_EQ(FormatAmount(replaced.Price), kMarketplacePrice) << c.name;
        EXPECT_EQ(replaced.LastModifyTime, changed.modified) << c.name;
        EXPECT_TRUE(OpenUpdates(before).empty()) << c.name;
        Store().SetGoodsSyncStatus({rowId}, 1);
    }

    const size_t updatesBefore = UpdatesReceived();
    const std::unique_ptr<CUploadRun> next = UploadMarked();
    const ZopItem after = MarketItem(numIid);
    const SGoodsRecord stored = StoredGoods(rowId);
    if (c.change == EMarketplaceChange::Price && UpdatesWithPrice(updatesBefore, localPrice) > 0)
        newerwins::CountLoss(newerwins::ELoss::MarketplaceChangeOverwritten,
                             std::string(c.name) + ": the goods' price went over the marketplace's");
    if (c.between == EBetween::ForcedDownload) {
        EXPECT_EQ(PriceOf(after), kMarketplacePrice) << c.name;
        EXPECT_EQ(StateOf(*next), UploadRowUploaded) << TextOf(*next).toStdString();
        EXPECT_TRUE(OpenUpdates(before).empty()) << c.name;
        return;
    }
    EXPECT_TRUE(OpenUpdates(before).empty()) << c.name;
    switch (VerdictOf(c)) {
    case EUndecidedVerdict::InStepWithoutSend:
    case EUndecidedVerdict::Sent:
        EXPECT_EQ(StateOf(*next), UploadRowUploaded) << c.name << ": " << TextOf(*next).toStdString();
        EXPECT_EQ(UpdatesReceived() - updatesBefore, VerdictOf(c) == EUndecidedVerdict::Sent ? 1u : 0u) << c.name;
        EXPECT_EQ(PriceOf(after), localPrice) << c.name;
        EXPECT_EQ(stored.UploadStatus, int32_t(GoodsInStep)) << c.name;
        // Read back as after an upload.
        EXPECT_EQ(stored.LastModifyTime, after.modified) << c.name;
        EXPECT_FALSE(MarkedForUpload(rowId)) << c.name;
        break;
    case EUndecidedVerdict::ChangedOnMarketplace: {
        EXPECT_EQ(StateOf(*next), UploadRowChangedOnMarketplace) << c.name << ": " << TextOf(*next).toStdString();
        EXPECT_EQ(TextOf(*next), GetMainLanguage()->Messages.UploadChangedOnMarketplace) << c.name;
        EXPECT_EQ(UpdatesReceived(), updatesBefore) << c.name;
        EXPECT_EQ(PriceOf(after), kMarketplacePrice) << c.name;
        EXPECT_EQ(after.modified, changed.modified) << c.name;
        EXPECT_EQ(stored.UploadStatus, int32_t(GoodsUploadFailed)) << c.name;
        EXPECT_EQ(stored.UploadFailedMsg, GetMainLanguage()->Messages.UploadChangedOnMarketplace) << c.name;
        EXPECT_EQ(FormatAmount(stored.Price), localPrice) << c.name << ": the seller's change stays here too";
        // The seller chooses to send the goods over the change: it goes, once.
        Store().SetGoodsSyncStatus({rowId}, 1);
        const std::unique_ptr<CUploadRun> again = UploadMarked();
        EXPECT_EQ(StateOf(*again), UploadRowUploaded) << c.name << ": " << TextOf(*again).toStdString();
        EXPECT_EQ(UpdatesReceived(), updatesBefore + 1) << c.name;
        EXPECT_EQ(PriceOf(MarketItem(numIid)), localPrice) << c.name;
        EXPECT_EQ(StoredGoods(rowId).UploadStatus, int32_t(GoodsInStep)) << c.name;
        break;
    }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, UndecidedUpdateTest, testing::ValuesIn(kUndecidedCases),
                         [](const testing::TestParamInfo<SUndecidedCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p)))
                                     name += *p;
                             return name;
                         });

// The parameters of a request that are no field of the item: the gateway's own, the item's identity and the
// update's SKU mode.
const std::set<std::string> kNoItemField = {"method",    "api_key", "session", "session_uid",
                                            "timestamp", "format",  "lang",    "v",
                                            "sign",      "num_iid", "iid",     "is_replace_sku"};

class UpdateFieldsTest : public UndecidedUpdateBase {};

// Over every item of a shop with SKUs, seller's own values, aliases and pictures: the row of an update whose
// answer was lost keeps every field the request carried, as it carried it; the item that took it reads as
// holding it, whatever forms the marketplace writes back; and a difference in any one of those fields alone
// reads as that field. Then the next upload finds every item in step and sends nothing.
TEST_F(UpdateFieldsTest, TheRowKeepsEveryFieldTheUpdateSentAndEachTakesPartInTellingWhetherTheItemHoldsIt) {
    UseShop(10);
    UseTransport("2", false);
    std::vector<int64_t> rowIds;
    std::map<int64_t, int64_t> itemOf;
    for (size_t place = 0; place < 10; ++place) {
        rowIds.push_back(PublishedGoodsChangedHere(place));
        ASSERT_NE(rowIds.back(), 0);
        itemOf[rowIds.back()] = numIid;
    }
    AddFault({{"kind", "hold_answer"}, {"method", kUpdateMethod}, {"close", true}, {"count", -1}});
    {
        const std::unique_ptr<CUploadRun> run = UploadMarked(rowIds.size());
        EXPECT_EQ(run->Undecided(), int32_t(rowIds.size())) << run->EndMessage().toStdString();
    }
    Sandbox().ClearFaults();
    const std::vector<nlohmann::json> updates = MethodRequests(kUpdateMethod);
    // The update request of a goods, by either id it named the item with.
    const auto sentFor = [&updates](const SGoodsRecord& goods) {
        for (const nlohmann::json& update : updates) {
            const nlohmann::json params = update.value("params", nlohmann::json::object());
            if (params.value("num_iid", std::string()) == std::to_string(goods.NumberId) ||
                (!goods.ServerId.isEmpty() && params.value("iid", std::string()) == goods.ServerId.toStdString()))
                return params;
        }
        return nlohmann::json();
    };
    for (const int64_t rowId : rowIds) {
        const std::string name = "update fields: item " + std::to_string(itemOf[rowId]);
        newerwins::CountCase(name);
        const SGoodsRecord goods = StoredGoods(rowId);
        const std::vector<SSendIntent> rows = OpenUpdates(goods);
        ASSERT_EQ(rows.size(), 1u) << name;
        const QJsonObject sent = QJsonDocument::fromJson(rows[0].sent.toUtf8()).object();
        ASSERT_FALSE(sent.isEmpty()) << name;
        const nlohmann::json request = sentFor(goods);
        ASSERT_TRUE(request.is_object()) << name;
        for (const auto& [field, value] : request.items()) {
            if (kNoItemField.count(field))
                continue;
            ASSERT_TRUE(sent.contains(QString::fromStdString(field))) << name << ": " << field << " is not kept";
            EXPECT_EQ(sent.value(QString::fromStdString(field)).toString().toStdString(),
                      value.is_string() ? value.get<std::string>() : value.dump())
                << name << ": " << field;
        }
        for (auto field = sent.begin(); field != sent.end(); ++field)
            EXPECT_TRUE(request.contains(field.key().toStdString())) << name << ": " << field.key().toStdString();

        const ZopItem held = MarketItem(itemOf[rowId]);
        EXPECT_EQ(FieldsNotHeld(held, goods, rows[0].sent), QStringList()) << name;
        for (auto field = sent.begin(); field != sent.end(); ++field) {
            QJsonObject other = sent;
            other.insert(field.key(), field.value().toString() + QStringLiteral("9"));
            const QString otherText = QString::fromUtf8(QJsonDocument(other).toJson(QJsonDocument::Compact));
            EXPECT_EQ(FieldsNotHeld(held, goods, otherText), QStringList{field.key()})
                << name << ": " << field.key().toStdString();
        }
    }

    const size_t updatesBefore = UpdatesReceived();
    const std::unique_ptr<CUploadRun> next = UploadMarked(rowIds.size());
    EXPECT_EQ(next->Uploaded(), int32_t(rowIds.size())) << next->EndMessage().toStdString();
    EXPECT_EQ(UpdatesReceived(), updatesBefore);
    for (const int64_t rowId : rowIds) {
        EXPECT_EQ(StoredGoods(rowId).UploadStatus, int32_t(GoodsInStep));
        EXPECT_TRUE(OpenUpdates(StoredGoods(rowId)).empty());
    }
}

// A row an older program wrote holds neither base nor what was sent: its item unchanged since the goods
// read it is sent over; changed since, nothing is sent.
TEST_F(UpdateFieldsTest, ARowOfAnOlderProgramIsTakenAsSentOverTheGoodsTimeAndNeverOverAChange) {
    UseTransport("2", false);
    for (const bool changedThere : {false, true}) {
        const std::string name = changedThere ? "older row, item changed" : "older row, item unchanged";
        newerwins::CountCase(name);
        const int64_t rowId = PublishedGoodsChangedHere(changedThere ? 1 : 0);
        ASSERT_NE(rowId, 0);
        const SGoodsRecord goods = StoredGoods(rowId);
        // As an older program writes it: no base, nothing sent.
        Store().Journal().Open(goods.ClientId, QString::fromUtf16(send_op::kItemUpdate),
                               QString::number(goods.NumberId), 0);
        if (changedThere)
            ChangeItem(numIid, {{"price", kMarketplacePrice.toStdString()}});
        const size_t updatesBefore = UpdatesReceived();
        const std::unique_ptr<CUploadRun> run = UploadMarked();
        EXPECT_EQ(StateOf(*run), changedThere ? UploadRowChangedOnMarketplace : UploadRowUploaded)
            << name << ": " << TextOf(*run).toStdString();
        EXPECT_EQ(UpdatesReceived() - updatesBefore, changedThere ? 0u : 1u) << name;
        EXPECT_EQ(PriceOf(MarketItem(numIid)), changedThere ? kMarketplacePrice : localPrice) << name;
        EXPECT_TRUE(OpenUpdates(goods).empty()) << name;
        if (changedThere && PriceOf(MarketItem(numIid)) != kMarketplacePrice)
            newerwins::CountLoss(newerwins::ELoss::MarketplaceChangeOverwritten, name);
    }
}

// A look-up that cannot be made sends nothing and keeps the rows; the goods stays undecided.
TEST_F(UpdateFieldsTest, ALookUpThatFailsSendsNothingAndKeepsTheRows) {
    newerwins::CountCase("undecided update: look-up fails");
    UseTransport("2", false);
    const int64_t rowId = PublishedGoodsChangedHere();
    ASSERT_NE(rowId, 0);
    const SGoodsRecord goods = StoredGoods(rowId);
    AddFault({{"kind", "hold_answer"}, {"method", kUpdateMethod}, {"close", true}, {"count", 1}});
    UploadMarked();
    ChangeItem(numIid, {{"price", kMarketplacePrice.toStdString()}});
    struct SLookupFault {
        const char* name;
        nlohmann::json fault;
        int32_t state;
    };
    const SLookupFault faults[] = {
        // Every try of the transport's (a read is tried again).
        {"closed",
         {{"kind", "hold_answer"}, {"method", "zanvel.item.get"}, {"close", true}, {"count", -1}},
         UploadRowUndecided},
        {"refused",
         {{"kind", "error_answer"}, {"method", "zanvel.item.get"}, {"code", 530}, {"count", 1}},
         UploadRowFailed},
    };
    for (const SLookupFault& f : faults) {
        Store().SetGoodsSyncStatus({rowId}, 1);
        AddFault(f.fault);
        const size_t updatesBefore = UpdatesReceived();
        const std::unique_ptr<CUploadRun> run = UploadMarked();
        Sandbox().ClearFaults();
        EXPECT_EQ(StateOf(*run), f.state) << f.name << ": " << TextOf(*run).toStdString();
        EXPECT_EQ(UpdatesReceived(), updatesBefore) << f.name;
        EXPECT_EQ(OpenUpdates(goods).size(), 1u) << f.name;
        EXPECT_EQ(PriceOf(MarketItem(numIid)), kMarketplacePrice) << f.name;
    }
    // Once it can be made, the change on the marketplace is found and kept.
    Store().SetGoodsSyncStatus({rowId}, 1);
    const std::unique_ptr<CUploadRun> run = UploadMarked();
    EXPECT_EQ(StateOf(*run), UploadRowChangedOnMarketplace) << TextOf(*run).toStdString();
    if (PriceOf(MarketItem(numIid)) != kMarketplacePrice)
        newerwins::CountLoss(newerwins::ELoss::MarketplaceChangeOverwritten, "look-up fails: the price went over");
}

}  // namespace

}  // namespace live
