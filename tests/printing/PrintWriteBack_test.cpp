// What a finished print job writes back to the real trade store: companies, merge numbers and waybill
// numbers of the groups the job started only, nothing numbered without numbers, the company kept when
// the template cannot be read, and nothing written when a write fails.

#include "printing/PrintWriteBack.h"

#include "tests/printing/PrintFixture.h"

using namespace test;

namespace {

// Each test stores trades with an old company and waybill number, runs a write-back on them and
// reads the rows again, so both a change and a field left alone show up. Jobs are built by hand:
// the groups, the numbers and the count of started pages go in, and the first PagesStarted groups
// are the ones that count as printed.
class PrintWriteBack : public PrintStoreTest {
protected:
    // A trade of the buyer, stored with a company and a waybill number of its own.
    int64_t BuyerTrade(const QString& tid, const QString& buyer) {
        CTradeInfo trade = MakeTrade(tid, 1);
        trade.buyer_nick = buyer;
        // The receiver follows the buyer, so trades of one buyer agree in both names and can fall
        // into one group, while trades of different buyers differ in both.
        trade.receiver_name = QStringLiteral("收货人") + buyer;
        trade.company_code = QStringLiteral("OLD");
        trade.company_name = QStringLiteral("旧公司");
        // The tid makes the old number differ per trade: C keeps OLD-C when its group is not
        // written.
        trade.out_sid = QStringLiteral("OLD-") + tid;
        return StoreTrade(trade);
    }
    // Reads the row afresh from the store, as a CTradeInfo held from before the write-back would
    // not show its changes. A row that is not found gives a default trade instead of an index into
    // an empty vector.
    CTradeInfo Stored(int64_t rowId) {
        std::vector<CTradeInfo> trades;
        store->GetTradesDetails({rowId}, trades);
        return trades.empty() ? CTradeInfo() : trades[0];
    }
    // Jobs hold a pointer to this, so it has to outlive them; as a fixture member it lasts for the
    // whole test.
    STemplateCompany company{QStringLiteral("ZJSD"), QStringLiteral("之江速递")};
};

TEST_F(PrintWriteBack, AMergedJobStoppedAfterTwoPagesWritesTheFirstTwoGroupsOnly) {
    const int64_t a1 = BuyerTrade(QStringLiteral("A1"), QStringLiteral("甲"));
    const int64_t a2 = BuyerTrade(QStringLiteral("A2"), QStringLiteral("甲"));
    const int64_t b = BuyerTrade(QStringLiteral("B"), QStringLiteral("乙"));
    const int64_t c = BuyerTrade(QStringLiteral("C"), QStringLiteral("丙"));
    SWaybillWriteBack job;
    job.Merged = true;
    job.TradeIds = {a1, a2, b, c};
    GroupTradesMerged(*store, job.TradeIds, job.Groups);
    // Groups pair with pages and numbers by position, so the expectations below mean nothing
    // unless the grouping is exactly this.
    ASSERT_EQ(job.Groups, (TradeGrouping{{a1, a2}, {b}, {c}}));
    // One number per group, not per trade: a1 and a2 share SF0098 and b takes SF0099. The third
    // number goes unused because c's page never started.
    GenerateWaybillNumbers(QStringLiteral("SF0098"), QStringLiteral("1"), 3, job.Numbers);
    job.PagesStarted = 2;
    job.Company = &company;
    WriteBackPrintedWaybills(*store, job);

    struct SExpect {
        int64_t rowId;
        const char* outSid;
        const char* companyName;
        bool merged;
    };
    // b is printed and gets company and number, but a group of one trade gets no merge number. c
    // lies past the two started pages and keeps its old values.
    const SExpect expected[] = {{a1, "SF0098", "之江速递", true},
                                {a2, "SF0098", "之江速递", true},
                                {b, "SF0099", "之江速递", false},
                                {c, "OLD-C", "旧公司", false}};
    for (const SExpect& e : expected) {
        const CTradeInfo trade = Stored(e.rowId);
        EXPECT_EQ(trade.out_sid, QString::fromUtf8(e.outSid)) << e.rowId;
        EXPECT_EQ(trade.company_name, QString::fromUtf8(e.companyName)) << e.rowId;
        EXPECT_EQ(trade.merge_num != 0, e.merged) << e.rowId;
    }
    EXPECT_EQ(Stored(a1).company_code, QStringLiteral("ZJSD"));
    EXPECT_EQ(Stored(a1).merge_num, Stored(a2).merge_num);
}

TEST_F(PrintWriteBack, OneByOneClearsEveryMergeNumberAndWithoutNumbersOrTemplateKeepsTheRest) {
    std::vector<int64_t> ids;
    for (const char* tid : {"D1", "D2", "D3", "D4"})
        ids.push_back(BuyerTrade(QString::fromLatin1(tid), QStringLiteral("丁")));
    store->MergeTrades(ids, false);
    // The fourth trade lies beyond the two started pages; unless it has a merge number now,
    // finding 0 later would prove nothing.
    ASSERT_NE(Stored(ids[3]).merge_num, 0);
    SWaybillWriteBack job;
    // Company and Numbers are left unset, so the write-back may change nothing but the merge
    // numbers.
    job.TradeIds = ids;
    GroupTradesSingly(ids, job.Groups);
    job.PagesStarted = 2;  // printed or not, all four lose their merge number
    WriteBackPrintedWaybills(*store, job);
    for (const int64_t rowId : ids) {
        const CTradeInfo trade = Stored(rowId);
        EXPECT_EQ(trade.merge_num, 0) << rowId;
        EXPECT_TRUE(trade.out_sid.startsWith(QStringLiteral("OLD-"))) << rowId;
        EXPECT_EQ(trade.company_name, QStringLiteral("旧公司")) << rowId;
    }
}

TEST_F(PrintWriteBack, AFailingWriteLeavesEveryTradeAsItWas) {
    const int64_t a1 = BuyerTrade(QStringLiteral("E1"), QStringLiteral("戊"));
    const int64_t a2 = BuyerTrade(QStringLiteral("E2"), QStringLiteral("戊"));
    SWaybillWriteBack job;
    job.Merged = true;
    job.TradeIds = {a1, a2};
    job.Groups = {{a1, a2}};
    job.PagesStarted = 1;
    job.Company = &company;
    job.Numbers = {QStringLiteral("N1")};
    // A trigger refuses the waybill numbers after the companies and the merge were written.
    store->GetConnection().Exec(
        QStringLiteral("CREATE TRIGGER refuse_out_sid BEFORE UPDATE OF out_sid ON Trades "
                       "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    // The error has to reach the caller, and the company and merge number written before it must
    // be undone with it.
    EXPECT_ANY_THROW(WriteBackPrintedWaybills(*store, job));
    // The trigger was created without TEMP, so it belongs to the database's schema until it is
    // dropped.
    store->GetConnection().Exec(QStringLiteral("DROP TRIGGER refuse_out_sid"));
    for (const int64_t rowId : {a1, a2}) {
        const CTradeInfo trade = Stored(rowId);
        EXPECT_EQ(trade.company_name, QStringLiteral("旧公司")) << rowId;
        EXPECT_EQ(trade.merge_num, 0) << rowId;
    }
}

TEST_F(PrintWriteBack, DeliveryNotesMergeOnlyTheStartedGroupsOfTwoOrMore) {
    const int64_t a1 = BuyerTrade(QStringLiteral("F1"), QStringLiteral("己"));
    const int64_t a2 = BuyerTrade(QStringLiteral("F2"), QStringLiteral("己"));
    const int64_t b = BuyerTrade(QStringLiteral("G"), QStringLiteral("庚"));
    const int64_t c1 = BuyerTrade(QStringLiteral("H1"), QStringLiteral("辛"));
    const int64_t c2 = BuyerTrade(QStringLiteral("H2"), QStringLiteral("辛"));
    // With two groups started, {a1, a2} is merged, {b} is too small to merge, and {c1, c2} would
    // qualify by size but was not started.
    MarkPrintedNoteGroups(*store, {{a1, a2}, {b}, {c1, c2}}, 2);
    EXPECT_NE(Stored(a1).merge_num, 0);
    EXPECT_EQ(Stored(a1).merge_num, Stored(a2).merge_num);
    EXPECT_EQ(Stored(b).merge_num, 0);
    EXPECT_EQ(Stored(c1).merge_num, 0);
    EXPECT_EQ(Stored(c2).merge_num, 0);
    // Delivery notes carry no waybill numbers, so the old one stays even on a merged trade.
    EXPECT_EQ(Stored(a1).out_sid, QStringLiteral("OLD-F1"));
}

TEST_F(PrintWriteBack, TheTemplatesCompanyIsReadOnlyFromAReadableTemplateOfAUsableName) {
    WriteWaybillTemplate(QStringLiteral("之江"), QStringLiteral("230,127"), [](CTemplateConfiguration& config) {
        config.Info.LogisticsCode = QStringLiteral("ZJSD");
        config.Info.LogisticsCompany = QStringLiteral("之江速递");
    });
    STemplateCompany read;
    ASSERT_TRUE(ReadTemplateCompany(QStringLiteral("之江"), read));
    EXPECT_EQ(read.Code, QStringLiteral("ZJSD"));
    EXPECT_EQ(read.Name, QStringLiteral("之江速递"));
    // The first name has no template behind it, and the second is a relative path rather than a
    // plain name.
    for (const char* name : {"不存在", "../Print", ""})
        EXPECT_FALSE(ReadTemplateCompany(QString::fromUtf8(name), read)) << name;
}

}  // namespace
