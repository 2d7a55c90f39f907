// Batch consign and batch rating against the stand-in marketplace on a pinned clock: which trades are
// sent and how, the counts, failure lines and summaries, the row keys handed back, renewed and lost
// sessions, a cancel, a store failure, an answer lost after the consignment was carried out, and the
// download that closes each run.

#include "tests/trademanager_live/BatchTradeFixture.h"

#include "TradeManager/BatchTradeRun.h"
#include "common/MainLanguage.h"
#include "database/SendJournal.h"

#include <QRegularExpression>

#include <algorithm>
#include <optional>
#include <string>

namespace live {

namespace {

const QString kLineEnd = QStringLiteral("\r\n");

// The counts of a summary's counts line, whole first: the line that starts with the whole ("共有…").
std::vector<int> CountsOf(const QString& summary) {
    std::vector<int> counts;
    for (const QString& line : summary.split(kLineEnd)) {
        if (!line.startsWith(QStringLiteral("共有")))
            continue;
        QRegularExpressionMatchIterator numbers = QRegularExpression(QStringLiteral("\\d+")).globalMatch(line);
        while (numbers.hasNext())
            counts.push_back(numbers.next().captured().toInt());
    }
    return counts;
}

// The trades of a summary's counts line add up: done, failed and undecided make the whole.
void ExpectCountsAddUp(const QString& summary, int whole) {
    const std::vector<int> counts = CountsOf(summary);
    ASSERT_GE(counts.size(), 3u) << summary.toStdString();
    EXPECT_EQ(counts[0], whole) << summary.toStdString();
    int parts = 0;
    for (size_t i = 1; i < counts.size(); ++i)
        parts += counts[i];
    EXPECT_EQ(parts, counts[0]) << summary.toStdString();
}

TEST_F(BatchTradeTest, ConsignSendsTheReadyTradesEachTheirWayAndCountsTheOthersAsIllegal) {
    const std::vector<int64_t> keys = SeedTrades(12, "WAIT_SELLER_SEND_GOODS");
    int64_t ordinary = 0;
    int64_t cod = 0;
    int64_t bare = 0;
    int64_t virtualGoods = 0;
    for (const int64_t key : keys) {
        const bool isCod = Stored(key).type == QStringLiteral("cod");
        if (isCod && cod == 0)
            cod = key;
        else if (!isCod && ordinary == 0)
            ordinary = key;
        else if (!isCod && bare == 0)
            bare = key;
        else if (!isCod && virtualGoods == 0)
            virtualGoods = key;
    }
    ASSERT_NE(cod, 0) << "the seeded shop has a cash-on-delivery trade";
    ASSERT_NE(virtualGoods, 0);
    SetLogistics(ordinary, QStringLiteral("SF"), QStringLiteral("SF1001"));
    SetLogistics(cod, QStringLiteral("EMS"), QString());
    SetLogistics(bare, QString(), QStringLiteral("X1"));
    SetLogistics(virtualGoods, QString(), QString(), shipping_type::kVirtual);

    const struct {
        const char* name;
        std::vector<int64_t> checked;
        int32_t skipped;
        int32_t sent;
    } cases[] = {
        {"the three-trade run", {ordinary, cod, bare}, 1, 2},
        {"virtual goods without company or number", {virtualGoods}, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox().ClearRequests();
        std::vector<int64_t> rowKeys = c.checked;
        std::vector<SConsignItem> items;
        EXPECT_EQ(CheckConsignItems(Store(), rowKeys, items), c.skipped);
        EXPECT_EQ(int32_t(items.size()), c.sent);
        CBatchTradeRun run(items, c.skipped);
        std::vector<QString> steps;
        std::vector<size_t> sentBeforeStep;
        run.Run([&](int32_t, const QString& status) {
            steps.push_back(status);
            sentBeforeStep.push_back(Consignments().size());
        });
        EXPECT_FALSE(run.Error());
        EXPECT_EQ(run.Succeeded(), c.sent);
        EXPECT_EQ(run.Failed(), 0);
        EXPECT_TRUE(run.Unfinished().empty());
        EXPECT_TRUE(run.SyncRan());
        // A trade left out for want of a waybill number or a company counts as failed, named on its line.
        QString summary = BatchText(&SStringTexts::UploadInfo, {c.sent + c.skipped, c.sent, c.skipped}) + kLineEnd;
        if (c.skipped > 0)
            summary += BatchText(&SStringTexts::UploadTradesIllegl, {c.skipped}) + kLineEnd;
        EXPECT_EQ(run.SummaryText(), summary);
        ExpectCountsAddUp(run.SummaryText(), int(c.checked.size()));
        // Each trade is named before its request goes, with the counts of the trades before it; the last step
        // tells the closing download.
        ASSERT_EQ(int32_t(steps.size()), c.sent + 1);
        for (int32_t trade = 1; trade <= c.sent; ++trade) {
            EXPECT_EQ(steps[size_t(trade - 1)],
                      BatchText(&SStringTexts::ProgressUploadOrders, {trade, c.sent, trade - 1, 0}));
            EXPECT_EQ(sentBeforeStep[size_t(trade - 1)], size_t(trade - 1)) << "trade " << trade << " not sent yet";
        }
        EXPECT_EQ(steps.back(), FormatMessageText(&SMessageTexts::TradeRunRefreshing, {c.sent, c.sent, 0}));
        EXPECT_EQ(int32_t(Consignments().size()), c.sent) << "one request per sent trade";
        for (const SConsignItem& item : items) {
            const CTradeInfo stored = Stored(item.row_id);
            EXPECT_EQ(stored.status, trade_status::kWaitBuyerConfirmGoods);
            EXPECT_EQ(stored.consign_time, now);
        }
    }
    EXPECT_EQ(Stored(bare).status, trade_status::kWaitSellerSendGoods) << "a trade without company stays";

    // Each trade went out once, by its own kind, with its company and number.
    const std::vector<nlohmann::json> ordinarySent = MethodRequests("zanvel.delivery.send");
    const std::vector<nlohmann::json> codSent = MethodRequests("zanvel.delivery.cod.send");
    ASSERT_EQ(codSent.size(), 0u) << "the log holds the last case only";
    ASSERT_EQ(ordinarySent.size(), 1u);
    EXPECT_EQ(Param(ordinarySent[0], "order_type"), "virtual_goods");
    EXPECT_EQ(Param(ordinarySent[0], "out_sid"), "");
}

TEST_F(BatchTradeTest, TheRequestLogHoldsOneConsignmentPerTradeWithCompanyNumberAndKind) {
    const std::vector<int64_t> keys = SeedTrades(12, "WAIT_SELLER_SEND_GOODS");
    std::vector<int64_t> checked = OrdinaryReady(keys, 1);
    for (const int64_t key : keys)
        if (Stored(key).type == QStringLiteral("cod")) {
            SetLogistics(key, QStringLiteral("EMS"), QString());
            checked.push_back(key);
            break;
        }
    ASSERT_EQ(checked.size(), 2u);
    std::vector<SConsignItem> items;
    CheckConsignItems(Store(), checked, items);
    CBatchTradeRun run(items, 0);
    run.Run();
    ASSERT_EQ(run.Succeeded(), 2);
    const std::vector<nlohmann::json> ordinary = MethodRequests("zanvel.delivery.send");
    const std::vector<nlohmann::json> cod = MethodRequests("zanvel.delivery.cod.send");
    ASSERT_EQ(ordinary.size(), 1u);
    ASSERT_EQ(cod.size(), 1u);
    EXPECT_EQ(Param(ordinary[0], "tid"), items[0].tid.toStdString());
    EXPECT_EQ(Param(ordinary[0], "company_code"), "SF");
    EXPECT_EQ(Param(ordinary[0], "out_sid"), items[0].out_sid.toStdString());
    EXPECT_EQ(Param(ordinary[0], "order_type"), "delivery_needed");
    EXPECT_EQ(Param(cod[0], "tid"), items[1].tid.toStdString());
    EXPECT_EQ(Param(cod[0], "company_code"), "EMS");
    EXPECT_EQ(Param(cod[0], "order_type"), "cod");
}

// The message the marketplace gives a request whose session has ended, as the run counts it.
QString LostSessionMessage(const std::map<QString, int32_t>& failures) {
    return failures.size() == 1 ? failures.begin()->first : QString();
}

TEST_F(BatchTradeTest, FailuresSessionsAndCancelsCountEachTradeOnceAndHandTheUnfinishedBack) {
    enum EFault {
        kTwoSameErrors,
        kRenewedAtFirst,
        kRenewedLater,
        kLostInTheMiddle,
        kLostAfterSameMessage,
        kRenewedButStillDead,
        kCancelAfterSecond
    };
    const struct {
        const char* name;
        EFault fault;
        int32_t succeeded;
        int32_t failed;
        size_t requests;
        std::vector<size_t> unfinished;  // positions among the four trades
    } cases[] = {
        {"two failures with one message", kTwoSameErrors, 2, 2, 4, {1, 2}},
        {"renewal at the first trade", kRenewedAtFirst, 0, 4, 1, {0, 1, 2, 3}},
        {"renewal at a later trade", kRenewedLater, 4, 0, 5, {}},
        {"loss in the middle", kLostInTheMiddle, 1, 3, 2, {1, 2, 3}},
        {"loss under a message already counted", kLostAfterSameMessage, 0, 4, 2, {0, 1, 2, 3}},
        {"a renewal that does not help counts as lost", kRenewedButStillDead, 1, 3, 3, {1, 2, 3}},
        // Each trade is announced before its request goes: a cancel when the second is announced lets that one
        // finish, sends nothing more, and the two trades not reached are handed back.
        {"cancel when the second trade is announced", kCancelAfterSecond, 2, 0, 2, {2, 3}},
    };
    QString lostMessage;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<int64_t> keys = OrdinaryReady(SeedTrades(12, "WAIT_SELLER_SEND_GOODS"), 4);
        ASSERT_EQ(keys.size(), 4u);
        // Over plain HTTP the session error reaches the caller, which renews.
        UseNetworkType("2");
        renewals = kRenews;
        validations = 0;
        const auto expireAfter = [](int after) {
            Sandbox().AddFault({{"kind", "expire_sessions"}, {"method", "zanvel.delivery.send"}, {"after", after}});
        };
        switch (c.fault) {
        case kTwoSameErrors:
            Sandbox().AddFault({{"kind", "error_answer"},
                                {"code", 15},
                                {"msg", "Remote service error"},
                                {"sub_msg", "物流公司繁忙"},
                                {"method", "zanvel.delivery.send"},
                                {"after", 2},
                                {"count", 2}});
            break;
        case kRenewedAtFirst:
            // The session ends before the run; the check at its start does not notice.
            Sandbox().ControlPost("/__control/sessions/expire", {{"nick", "demoseller"}});
            renewals = kClaimsFirstThenRenews;
            break;
        case kRenewedLater:
            expireAfter(1);
            break;
        case kLostInTheMiddle:
        case kRenewedButStillDead:
            expireAfter(1);
            renewals = c.fault == kLostInTheMiddle ? kFails : kClaimsRenewed;
            break;
        case kLostAfterSameMessage:
            ASSERT_FALSE(lostMessage.isEmpty());
            Sandbox().AddFault({{"kind", "error_answer"},
                                {"code", 15},
                                {"msg", lostMessage.toStdString()},
                                {"sub_msg", lostMessage.toStdString()},
                                {"method", "zanvel.delivery.send"}});
            expireAfter(1);
            renewals = kFails;
            break;
        case kCancelAfterSecond:
            break;
        }
        std::vector<int64_t> rowKeys = keys;
        std::vector<SConsignItem> items;
        ASSERT_EQ(CheckConsignItems(Store(), rowKeys, items), 0);
        CBatchTradeRun run(items, 0);
        run.Run([&](int32_t position, const QString&) {
            if (c.fault == kCancelAfterSecond && position == 1)
                run.Cancel();
        });
        Sandbox().ClearFaults();
        EXPECT_FALSE(run.Error());
        EXPECT_EQ(run.Succeeded(), c.succeeded);
        EXPECT_EQ(run.Failed(), c.failed);
        EXPECT_EQ(MethodRequests("zanvel.delivery.send").size(), c.requests);
        std::vector<int64_t> unfinished;
        for (const size_t position : c.unfinished)
            unfinished.push_back(keys[position]);
        EXPECT_EQ(run.Unfinished(), unfinished);
        EXPECT_TRUE(run.SyncRan()) << "the download closes every run that sent something";

        switch (c.fault) {
        case kTwoSameErrors: {
            ASSERT_EQ(run.FailureMessages().size(), 1u);
            const auto& [message, count] = *run.FailureMessages().begin();
            EXPECT_EQ(count, 2);
            EXPECT_EQ(run.SummaryText(), BatchText(&SStringTexts::UploadInfo, {4, 2, 2}) + kLineEnd +
                                             BatchText(&SStringTexts::UploadTradesMsg, {2, message}) + kLineEnd);
            break;
        }
        case kLostInTheMiddle:
            lostMessage = LostSessionMessage(run.FailureMessages());
            EXPECT_FALSE(lostMessage.isEmpty());
            EXPECT_EQ(run.FailureMessages().at(lostMessage), 3);
            break;
        case kLostAfterSameMessage:
            ASSERT_EQ(run.FailureMessages().size(), 1u);
            EXPECT_EQ(run.FailureMessages().at(lostMessage), 4) << "the lost trades add to the message's count";
            break;
        case kCancelAfterSecond:
            EXPECT_TRUE(run.Cancelled());
            EXPECT_EQ(run.SummaryText(), BatchText(&SStringTexts::UploadCancel, {2}));
            break;
        default:
            break;
        }
        // What the marketplace consigned is consigned in the store after the closing download.
        for (size_t i = 0; i < keys.size(); ++i) {
            const bool open = std::find(unfinished.begin(), unfinished.end(), keys[i]) != unfinished.end();
            EXPECT_EQ(Stored(keys[i]).status,
                      open ? trade_status::kWaitSellerSendGoods : trade_status::kWaitBuyerConfirmGoods)
                << "trade " << i;
        }
        UseNetworkType("3");
    }
}

// A consignment whose answer was lost is never sent again: the trade is read, and the consignment counts
// as what it turned out to be. Carried out, it is a success like the others. Not carried out yet, it may
// still be (a request can be carried out after the client stopped waiting): its row stays, and it is
// counted as undecided, never as failed and never under the transport's English.
TEST_F(BatchTradeTest, AConsignmentWhoseAnswerWasLostIsSentOnceAndCountsAsWhatItTurnedOutToBe) {
    struct SCase {
        const char* name;
        const char* faultKind;
        bool carriedOut;
    };
    for (const char* networkType : {"3", "2"}) {
        for (const SCase& c :
             {SCase{"answer lost", "hold_answer", true}, SCase{"lost on the way", "lose_request", false}}) {
            SCOPED_TRACE(std::string(networkType) + ", " + c.name);
            const std::vector<int64_t> keys = OrdinaryReady(SeedTrades(12, "WAIT_SELLER_SEND_GOODS"), 2);
            UseNetworkType(networkType);
            // Time goes on after the last download, so that the closing one asks for what changed since.
            MoveClock(TradeTimeAfter(now, 60));
            nlohmann::json fault = {{"kind", c.faultKind}, {"method", "zanvel.delivery.send"}};
            if (c.carriedOut)
                fault["close"] = true;
            Sandbox().AddFault(fault);
            std::vector<int64_t> rowKeys = keys;
            std::vector<SConsignItem> items;
            CheckConsignItems(Store(), rowKeys, items);
            CBatchTradeRun run(items, 0);
            validations = 0;
            run.Run();
            Sandbox().ClearFaults();
            EXPECT_FALSE(run.Error()) << run.SummaryText().toStdString();
            const std::vector<nlohmann::json> sent = MethodRequests("zanvel.delivery.send");
            ASSERT_EQ(sent.size(), 2u) << "the first trade went out once";
            EXPECT_EQ(Param(sent[0], "tid"), items[0].tid.toStdString());
            if (c.carriedOut) {
                EXPECT_EQ(run.Succeeded(), 2);
                EXPECT_EQ(run.Failed(), 0);
                EXPECT_TRUE(run.Unfinished().empty());
                EXPECT_EQ(run.SummaryText(), BatchText(&SStringTexts::UploadInfo, {2, 2, 0}) + kLineEnd);
                EXPECT_EQ(Stored(keys[0]).status, trade_status::kWaitBuyerConfirmGoods);
                ExpectCountsAddUp(run.SummaryText(), 2);
            } else {
                EXPECT_EQ(run.Succeeded(), 1);
                EXPECT_EQ(run.Failed(), 0);
                EXPECT_EQ(run.Undecided(), 1);
                EXPECT_EQ(run.Unfinished(), std::vector<int64_t>{keys[0]});
                EXPECT_TRUE(run.FailureMessages().empty());
                EXPECT_EQ(run.SummaryText(),
                          FormatMessageText(&SMessageTexts::TradeRunCountsUndecided, {2, 1, 0, 1}) + kLineEnd +
                              FormatMessageText(&SMessageTexts::TradeOutcomeUndecided, {1}) + kLineEnd);
                EXPECT_EQ(Stored(keys[0]).status, trade_status::kWaitSellerSendGoods);
                ExpectCountsAddUp(run.SummaryText(), 2);
                const std::vector<SSendIntent> open =
                    CSendJournal(Store().GetConnection()).FindAll(QString::fromUtf16(send_op::kConsign));
                ASSERT_EQ(open.size(), 1u) << "its row stays for a look-up after the settle time";
                EXPECT_EQ(open[0].record, items[0].tid);
                CSendJournal(Store().GetConnection()).Close(open[0].id);
            }
        }
    }
}

// A consign or rating the marketplace refuses because the trade is consigned or rated already (the seller
// did it on the website, or an earlier request was carried out late) is done: the trade counts as done and
// leaves the list of what is left to do, rather than failing under the refusal's text.
TEST_F(BatchTradeTest, ARefusalThatSaysTheTradeIsDoneAlreadyCountsAsDone) {
    for (const bool consign : {true, false}) {
        SCOPED_TRACE(consign ? "consign" : "rating");
        const std::vector<int64_t> all = SeedTrades(4, consign ? "WAIT_SELLER_SEND_GOODS" : "TRADE_FINISHED");
        const std::vector<int64_t> keys =
            consign ? OrdinaryReady(all, 2) : std::vector<int64_t>(all.begin(), all.begin() + 2);
        ASSERT_EQ(keys.size(), 2u);
        const QString doneElsewhere = Stored(keys[0]).tid;
        MoveClock(TradeTimeAfter(now, 60));
        if (consign)
            ChangeTrade(doneElsewhere.toLongLong(),
                        {{"status", "WAIT_BUYER_CONFIRM_GOODS"}, {"consign_time", now.toStdString()}});
        else
            ChangeTrade(doneElsewhere.toLongLong(), {{"seller_rate", true}});
        std::optional<CBatchTradeRun> run;
        if (consign) {
            std::vector<int64_t> rowKeys = keys;
            std::vector<SConsignItem> items;
            CheckConsignItems(Store(), rowKeys, items);
            run.emplace(items, 0);
        } else {
            run.emplace(keys, QStringLiteral("谢谢惠顾"));
        }
        run->Run();
        EXPECT_FALSE(run->Error()) << run->SummaryText().toStdString();
        EXPECT_EQ(run->Succeeded(), 2) << run->SummaryText().toStdString();
        EXPECT_EQ(run->Failed(), 0);
        EXPECT_TRUE(run->Unfinished().empty());
        EXPECT_TRUE(CSendJournal(Store().GetConnection())
                        .FindAll(QString::fromUtf16(consign ? send_op::kConsign : send_op::kRating))
                        .empty());
    }
}

// A consignment whose answer was lost while the trade cannot be read either is neither done nor failed: it is
// counted apart, the summary says its result is looked up before the next operation, and it is handed back.
TEST_F(BatchTradeTest, AConsignmentWhoseOutcomeCannotBeLookedUpIsCountedApartFromTheFailures) {
    const std::vector<int64_t> keys = OrdinaryReady(SeedTrades(12, "WAIT_SELLER_SEND_GOODS"), 3);
    MoveClock(TradeTimeAfter(now, 60));
    Sandbox().AddFault({{"kind", "hold_answer"}, {"close", true}, {"method", "zanvel.delivery.send"}, {"after", 1}});
    Sandbox().AddFault({{"kind", "error_answer"},
                        {"code", 15},
                        {"msg", "Remote service error"},
                        {"method", "zanvel.trade.fullinfo.get"}});
    std::vector<int64_t> rowKeys = keys;
    std::vector<SConsignItem> items;
    CheckConsignItems(Store(), rowKeys, items);
    CBatchTradeRun run(items, 0);
    run.Run();
    Sandbox().ClearFaults();
    EXPECT_FALSE(run.Error()) << run.SummaryText().toStdString();
    EXPECT_EQ(MethodRequests("zanvel.delivery.send").size(), 3u) << "each trade went out once";
    EXPECT_EQ(run.Succeeded(), 2);
    EXPECT_EQ(run.Failed(), 0);
    EXPECT_EQ(run.Undecided(), 1);
    EXPECT_TRUE(run.FailureMessages().empty());
    ASSERT_EQ(run.Unfinished().size(), 1u);
    EXPECT_EQ(run.SummaryText(), FormatMessageText(&SMessageTexts::TradeRunCountsUndecided, {3, 2, 0, 1}) + kLineEnd +
                                     FormatMessageText(&SMessageTexts::TradeOutcomeUndecided, {1}) + kLineEnd);
    ExpectCountsAddUp(run.SummaryText(), 3);
    const std::vector<SSendIntent> open =
        CSendJournal(Store().GetConnection()).FindAll(QString::fromUtf16(send_op::kConsign));
    ASSERT_EQ(open.size(), 1u) << "its row stays for the next run to look up";
    EXPECT_EQ(open[0].record, Stored(run.Unfinished()[0]).tid) << "the trade handed back is the undecided one";
}

// One run meets every outcome a consignment can have: carried out, refused, its answer lost after it was
// carried out while the trade could not be read, and lost on the way. The two in doubt are counted and
// worded alike, as undecided; the summary's counts add up to the trades the run took, and its texts speak
// of this send, never of an earlier one.
TEST_F(BatchTradeTest, TheSummaryCountsEachOutcomeOnceAndTheCountsAddUp) {
    const std::vector<int64_t> keys = OrdinaryReady(SeedTrades(12, "WAIT_SELLER_SEND_GOODS"), 4);
    ASSERT_EQ(keys.size(), 4u);
    MoveClock(TradeTimeAfter(now, 60));
    // The second trade is refused, the third is carried out and its answer lost (and its trade cannot be
    // read), the fourth is lost on the way (its trade shows it not carried out, yet).
    Sandbox().AddFault({{"kind", "error_answer"},
                        {"code", 41},
                        {"msg", "Invalid arguments:out_sid"},
                        {"method", "zanvel.delivery.send"},
                        {"after", 2}});
    Sandbox().AddFault({{"kind", "hold_answer"}, {"close", true}, {"method", "zanvel.delivery.send"}, {"after", 3}});
    Sandbox().AddFault({{"kind", "lose_request"}, {"method", "zanvel.delivery.send"}, {"after", 4}});
    Sandbox().AddFault({{"kind", "error_answer"},
                        {"code", 15},
                        {"msg", "Remote service error"},
                        {"method", "zanvel.trade.fullinfo.get"}});
    std::vector<int64_t> rowKeys = keys;
    std::vector<SConsignItem> items;
    CheckConsignItems(Store(), rowKeys, items);
    ASSERT_EQ(items.size(), 4u);
    CBatchTradeRun run(items, 0);
    run.Run();
    Sandbox().ClearFaults();
    EXPECT_FALSE(run.Error()) << run.SummaryText().toStdString();
    EXPECT_EQ(MethodRequests("zanvel.delivery.send").size(), 4u) << "each trade went out once";
    EXPECT_EQ(run.Succeeded(), 1);
    EXPECT_EQ(run.Failed(), 1);
    EXPECT_EQ(run.Undecided(), 2);
    EXPECT_EQ(run.Succeeded() + run.Failed() + run.Undecided(), 4);
    ASSERT_EQ(run.FailureMessages().size(), 1u);
    const QString refusal = run.FailureMessages().begin()->first;
    EXPECT_EQ(run.SummaryText(), FormatMessageText(&SMessageTexts::TradeRunCountsUndecided, {4, 1, 1, 2}) + kLineEnd +
                                     BatchText(&SStringTexts::UploadTradesMsg, {1, refusal}) + kLineEnd +
                                     FormatMessageText(&SMessageTexts::TradeOutcomeUndecided, {2}) + kLineEnd);
    ExpectCountsAddUp(run.SummaryText(), 4);
    EXPECT_FALSE(run.SummaryText().contains(QStringLiteral("上次"))) << run.SummaryText().toStdString();
    EXPECT_EQ(run.Unfinished(), (std::vector<int64_t>{keys[1], keys[2], keys[3]}));
    const std::vector<SSendIntent> open =
        CSendJournal(Store().GetConnection()).FindAll(QString::fromUtf16(send_op::kConsign));
    ASSERT_EQ(open.size(), 2u) << "the rows of the two in doubt stay for the next run to look up";
    for (const SSendIntent& row : open)
        CSendJournal(Store().GetConnection()).Close(row.id);
}

// A run killed after its consignment left leaves the trade's row in the store's intent journal: the next
// run reads the trade first and, the marketplace having carried it out, sends nothing for it.
TEST_F(BatchTradeTest, AConsignmentAKilledRunLeftInDoubtIsLookedUpBeforeAnythingIsSent) {
    const std::vector<int64_t> keys = OrdinaryReady(SeedTrades(12, "WAIT_SELLER_SEND_GOODS"), 2);
    std::vector<int64_t> rowKeys = keys;
    std::vector<SConsignItem> items;
    CheckConsignItems(Store(), rowKeys, items);
    ASSERT_EQ(items.size(), 2u);
    // What the killed run did: the row written, the consignment carried out, nothing stored after.
    CSendJournal(Store().GetConnection()).Open(items[0].tid, QString::fromUtf16(send_op::kConsign), QString(), 1);
    ChangeTrade(items[0].tid.toLongLong(), {{"status", "WAIT_BUYER_CONFIRM_GOODS"}});
    Sandbox().ClearRequests();

    CBatchTradeRun run(items, 0);
    run.Run();
    EXPECT_FALSE(run.Error()) << run.SummaryText().toStdString();
    EXPECT_EQ(run.Succeeded(), 2);
    EXPECT_EQ(run.Failed(), 0);
    const std::vector<nlohmann::json> sent = MethodRequests("zanvel.delivery.send");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Param(sent[0], "tid"), items[1].tid.toStdString());
    EXPECT_TRUE(CSendJournal(Store().GetConnection()).FindAll(QString::fromUtf16(send_op::kConsign)).empty());
}

// A rating whose answer was lost: the trade is read, it is rated, and it leaves the store like the others.
TEST_F(BatchTradeTest, ARatingWhoseAnswerWasLostIsSentOnceAndCountsAsDone) {
    const std::vector<int64_t> all = SeedTrades(3, "TRADE_FINISHED");
    ASSERT_EQ(all.size(), 3u);
    Sandbox().AddFault(
        {{"kind", "hold_answer"}, {"close", true}, {"method", "zanvel.traderate.list.add"}, {"after", 2}});
    CBatchTradeRun run(all, QStringLiteral("谢谢惠顾"));
    run.Run();
    EXPECT_FALSE(run.Error()) << run.SummaryText().toStdString();
    EXPECT_EQ(run.Succeeded(), 3);
    EXPECT_EQ(run.Failed(), 0);
    EXPECT_EQ(MethodRequests("zanvel.traderate.list.add").size(), 3u);
    for (const int64_t key : all)
        EXPECT_TRUE(Stored(key).tid.isEmpty());
}

TEST_F(BatchTradeTest, AStoreFailureEndsTheRunWithItsTextAndHandsBackEveryTradeNotStored) {
    const std::vector<int64_t> keys = SeedTrades(12, "WAIT_SELLER_SEND_GOODS");
    std::vector<int64_t> checked = OrdinaryReady(keys, 3);
    const int64_t bare = keys.back();
    SetLogistics(bare, QString(), QString());
    checked.push_back(bare);
    // The store refuses every change of a trade from now on.
    Store().GetConnection().Exec(QStringLiteral(
        "CREATE TRIGGER refuse_changes BEFORE UPDATE ON Trades BEGIN SELECT RAISE(ABORT, 'read-only store'); END;"));
    std::vector<SConsignItem> items;
    ASSERT_EQ(CheckConsignItems(Store(), checked, items), 1);
    CBatchTradeRun run(items, 1);
    run.Run();
    EXPECT_TRUE(run.Error());
    EXPECT_FALSE(run.SyncRan()) << "no download after an exception";
    EXPECT_EQ(run.Succeeded(), 0);
    EXPECT_EQ(run.Unfinished().size(), 3u);
    const QString summary = run.SummaryText();
    const QString start = CMainLanguage::BuiltIn().Strings.ExceptionErrorString +
                          BatchText(&SStringTexts::UploadExceptionOccured, {0, 0}) + kLineEnd +
                          BatchText(&SStringTexts::UploadTradesIllegl, {1}) + kLineEnd;
    EXPECT_TRUE(summary.startsWith(start)) << summary.toStdString();
    EXPECT_GT(summary.size(), start.size()) << "the error text ends the summary";
}

TEST_F(BatchTradeTest, WithEveryTradeSkippedNothingIsSentAndNoDownloadRuns) {
    const std::vector<int64_t> keys = SeedTrades(4, "WAIT_SELLER_SEND_GOODS");
    std::vector<int64_t> rowKeys = keys;
    for (const int64_t key : keys)
        SetLogistics(key, QString(), QString());
    std::vector<SConsignItem> items;
    EXPECT_EQ(CheckConsignItems(Store(), rowKeys, items), 4);
    EXPECT_EQ(rowKeys, keys);
    CBatchTradeRun run(items, 4);
    run.Run();
    EXPECT_FALSE(run.SyncRan());
    EXPECT_TRUE(Consignments().empty());
    EXPECT_TRUE(MethodRequests("zanvel.trades.sold.increment.get").empty());
    EXPECT_EQ(run.SummaryText(), BatchText(&SStringTexts::UploadInfo, {4, 0, 4}) + kLineEnd +
                                     BatchText(&SStringTexts::UploadTradesIllegl, {4}) + kLineEnd);
    ExpectCountsAddUp(run.SummaryText(), 4);
}

TEST_F(BatchTradeTest, RatingRemovesEachRatedTradeAtOnceAndKeepsTheFailedOne) {
    const std::vector<int64_t> all = SeedTrades(3, "TRADE_FINISHED");
    ASSERT_EQ(all.size(), 3u);
    const QString text = QStringLiteral("谢谢\"惠顾\"，'欢迎'\n再来！\r\n%s %d");
    Sandbox().AddFault({{"kind", "error_answer"},
                        {"code", 560},
                        {"msg", "Remote service error"},
                        {"sub_msg", "交易状态不能评价"},
                        {"method", "zanvel.traderate.list.add"},
                        {"after", 2}});
    CBatchTradeRun run(all, text);
    std::vector<size_t> storedAtStep;
    // A trade is stored beside the sending of the next one: by the second step the first rated trade is
    // gone, while the second (refused) one is still there.
    run.Run([&](int32_t position, const QString&) {
        if (position == 2) {
            std::vector<int64_t> rowIds;
            Store().GetAllTradeRowIds(rowIds);
            storedAtStep.push_back(rowIds.size());
        }
    });
    EXPECT_EQ(storedAtStep, std::vector<size_t>{2u}) << "the rated trade left the store before the download";
    EXPECT_EQ(run.Succeeded(), 2);
    EXPECT_EQ(run.Failed(), 1);
    EXPECT_EQ(run.Unfinished(), std::vector<int64_t>{all[1]});
    ASSERT_EQ(run.FailureMessages().size(), 1u);
    const QString message = run.FailureMessages().begin()->first;
    EXPECT_EQ(run.SummaryText(), BatchText(&SStringTexts::UploadRatesMsg, {1, message}) + kLineEnd +
                                     BatchText(&SStringTexts::UploadInfo, {3, 2, 1}));
    ExpectCountsAddUp(run.SummaryText(), 3);
    const std::vector<nlohmann::json> rates = MethodRequests("zanvel.traderate.list.add");
    ASSERT_EQ(rates.size(), 3u);
    EXPECT_EQ(QString::fromStdString(Param(rates[0], "content")), text) << "quotes and line breaks as typed";
    EXPECT_EQ(Param(rates[0], "result"), "good");
    EXPECT_EQ(Stored(all[1]).tid.isEmpty(), false) << "the failed trade stays in the store";
    EXPECT_TRUE(Stored(all[0]).tid.isEmpty());
    EXPECT_TRUE(Stored(all[2]).tid.isEmpty());
}

TEST_F(BatchTradeTest, RatingWithNoTradesStillDownloadsAndACancelDuringTheDownloadKeepsTheFullSummary) {
    CBatchTradeRun empty(std::vector<int64_t>{}, QStringLiteral("好评"));
    empty.Run();
    EXPECT_TRUE(empty.SyncRan());
    EXPECT_TRUE(MethodRequests("zanvel.traderate.list.add").empty());
    EXPECT_EQ(empty.SummaryText(), BatchText(&SStringTexts::UploadInfo, {0, 0, 0}));

    const std::vector<int64_t> all = SeedTrades(2, "TRADE_FINISHED");
    CBatchTradeRun run(all, QStringLiteral("好评"));
    run.Run([&](int32_t position, const QString&) {
        if (position == 2)
            run.Cancel();
    });
    // The cancel came after the last trade: nothing was left to stop.
    EXPECT_FALSE(run.Cancelled());
    EXPECT_EQ(run.SummaryText(), BatchText(&SStringTexts::UploadInfo, {2, 2, 0}));
}

}  // namespace

}  // namespace live
