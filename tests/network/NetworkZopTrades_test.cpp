// Trade pages of 50 with up to three sends of a page that failed, the two requests for the logistics
// companies, the consignment by cash on delivery or the ordinary way, the trade's field list.

#include "ZopOperationsFixture.h"

namespace {

using zoptest::Has;
using zoptest::Param;
using zoptest::Params;

// Holds one download's results and the three steps the tests repeat: ServeTrades sets the replies,
// Download runs the controller's call, Sends lists the requests recorded so far.
class TradePagesTest : public zoptest::ZopOperationsTest {
protected:
    // `tradeCount` trades in pages of the requested size; the page `failingPage` answers an error on its
    // first `failures` sends.
    void ServeTrades(int tradeCount, int failingPage = 0, int failures = 0) {
        // The answer function captures by value, and its const call operator could not change a
        // captured map, so the counter lives behind a shared pointer that copies of the function
        // have in common. Each call of ServeTrades starts a new counter, so failures do not carry
        // over between cases.
        auto sends = std::make_shared<std::map<int, int>>();
        Answer([=](const QString& method, const Params& params) -> QByteArray {
            if (method != u"zanvel.trades.sold.increment.get")
                return "{}";
            const int pageNo = params.at(QStringLiteral("page_no")).toInt();
            const int pageSize = params.at(QStringLiteral("page_size")).toInt();
            // The counter moves only for sends of the failing page, because && checks the page
            // first. With failures at 2, sends 1 and 2 get the error and send 3 gets the trades.
            // The default page 0 matches no request, as the pages are numbered from 1.
            if (pageNo == failingPage && ++(*sends)[pageNo] <= failures)
                return zoptest::ErrorAnswer(15, "isp.trade-service-unavailable", "交易服务不可用");
            QByteArray trades;
            // Page 2 of 50 starts at trade 50; with 75 trades the loop then runs from 50 to 74 and
            // gives 25. With no trades the list stays empty and the reply is still a success.
            const int first = (pageNo - 1) * pageSize;
            for (int i = first; i < std::min(tradeCount, first + pageSize); ++i) {
                if (!trades.isEmpty())
                    trades += ',';
                trades += "{\"tid\":" + QByteArray::number(880000 + i) + ",\"status\":\"WAIT_SELLER_SEND_GOODS\"}";
            }
            // The total counts all the trades, not those of the page, and is what the number of
            // further pages is worked out from.
            return "{\"trades_sold_increment_get_response\":{\"total_results\":" + QByteArray::number(tradeCount) +
                   ",\"trades\":{\"trade\":[" + trades + "]}}}";
        });
    }

    void Download() {
        // The vector is shared by the cases of a test, so it is emptied for the sizes checked
        // later to speak of one download.
        trades.clear();
        controller->GetTradesSoldIncrement(QStringLiteral("2011-03-01 00:00:00"), QStringLiteral("2011-03-02 00:00:00"),
                                           trades, code, message);
    }

    // The list grows through the whole test. Loops therefore note its size before a download and
    // look only at what came after.
    std::vector<Params> Sends() const { return Calls("zanvel.trades.sold.increment.get"); }

    std::vector<ZopTrade> trades;
    QString code, message;
};

TEST_F(TradePagesTest, PagesOfFiftyFollowTheFirstTotal) {
    // The total is known only once page 1 has been answered, so having no trades still costs one
    // request. 50 trades fill one page exactly and ask for no second, 51 need two, and 120 need
    // three of 50, 50 and 20.
    for (const auto& [tradeCount, pages] : {std::pair{0, 1}, std::pair{50, 1}, std::pair{51, 2}, std::pair{120, 3}}) {
        SCOPED_TRACE(tradeCount);
        const size_t before = Sends().size();
        ServeTrades(tradeCount);
        Download();
        EXPECT_EQ(code, QStringLiteral("1000"));
        EXPECT_EQ(trades.size(), size_t(tradeCount));
        const std::vector<Params> sends = Sends();
        ASSERT_EQ(sends.size() - before, size_t(pages));
        for (int i = 0; i < pages; ++i) {
            EXPECT_EQ(Param(sends[before + i], "page_no"), QString::number(i + 1));
            EXPECT_EQ(Param(sends[before + i], "page_size"), QStringLiteral("50"));
            EXPECT_EQ(Param(sends[before + i], "start_modified"), QStringLiteral("2011-03-01 00:00:00"));
            EXPECT_EQ(Param(sends[before + i], "end_modified"), QStringLiteral("2011-03-02 00:00:00"));
        }
    }
}

// Without "num" the marketplace would leave out every trade's number of items from the summaries.
TEST_F(TradePagesTest, TheSummariesAskForTheNumbersOfItems) {
    ServeTrades(1);
    Download();
    const std::vector<Params> sends = Sends();
    ASSERT_FALSE(sends.empty());
    // Whole names are compared after splitting and trimming. A search in the raw text for "num"
    // would also be satisfied by "orders.num".
    QStringList fields = Param(sends.back(), "fields").split(QLatin1Char(','));
    for (QString& field : fields)
        field = field.trimmed();
    EXPECT_TRUE(fields.contains(QStringLiteral("num"))) << Param(sends.back(), "fields").toStdString();
    EXPECT_TRUE(fields.contains(QStringLiteral("orders.num"))) << Param(sends.back(), "fields").toStdString();
    EXPECT_TRUE(fields.contains(QStringLiteral("orders.refund_status")));
}

// A page whose answer is not a success goes out again as it was (same timestamp, same signature), three
// times in all; after the third failure the download ends with that answer's code.
TEST_F(TradePagesTest, AFailingPageIsSentThreeTimesInAll) {
    // The expected sends are written as page 1 plus page 2: with 75 trades on two pages, two
    // failures of page 1 give 3 + 1, and three failures of page 2 give 1 + 3. Five failures still
    // stop at three sends. Trades of pages already read are kept, so a download that breaks on
    // page 2 ends with 50.
    struct {
        int failingPage;
        int failures;
        size_t sends;
        const char* code;
        size_t trades;
    } cases[] = {{1, 3, 3, "code:15,subcode:isp.trade-service-unavailable", 0},
                 {1, 5, 3, "code:15,subcode:isp.trade-service-unavailable", 0},
                 {1, 2, 3 + 1, "1000", 75},
                 {2, 3, 1 + 3, "code:15,subcode:isp.trade-service-unavailable", 50},
                 {2, 1, 1 + 2, "1000", 75}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "page " << c.failingPage << " failures " << c.failures);
        const size_t before = Sends().size();
        ServeTrades(75, c.failingPage, c.failures);
        Download();
        EXPECT_EQ(code, QString::fromUtf8(c.code));
        EXPECT_EQ(trades.size(), c.trades);
        const std::vector<Params> sends = Sends();
        ASSERT_EQ(sends.size() - before, c.sends);
        if (c.code != std::string("1000")) {
            EXPECT_EQ(message, QStringLiteral("交易服务不可用"));
        }
        // The sends of the failing page carry one body.
        std::vector<Params> ofFailingPage;
        for (size_t i = before; i < sends.size(); ++i)
            if (Param(sends[i], "page_no") == QString::number(c.failingPage))
                ofFailingPage.push_back(sends[i]);
        // Each case has at least one failure, hence at least two sends of that page. With fewer,
        // the comparison below would hold without showing anything.
        ASSERT_GE(ofFailingPage.size(), 2u);
        for (const Params& again : ofFailingPage)
            EXPECT_EQ(again, ofFailingPage.front());
    }
}

// Supplies replies for both ways of sending, and a filled sender and fetcher. A test that needs
// other replies calls Answer again, which replaces the function set here.
class ConsignmentTest : public zoptest::ZopOperationsTest {
protected:
    void SetUp() override {
        ZopOperationsTest::SetUp();
        Answer([](const QString& method, const Params&) -> QByteArray {
            // The two replies differ in depth: is_success lies inside shipping for cash on
            // delivery and directly in the response otherwise. Both must end as success.
            if (method == u"zanvel.delivery.cod.send")
                return "{\"delivery_cod_send_response\":{\"shipping\":{\"is_success\":true}}}";
            if (method == u"zanvel.delivery.send")
                return "{\"delivery_send_response\":{\"is_success\":true}}";
            if (method == u"zanvel.logistics.companies.get")
                return "{}";
            return "{}";
        });
        // The address carries & and =, the characters that separate parameters in a form body, and
        // must arrive whole. The phone is empty, and the last value is the one expected as memo.
        sender = {QStringLiteral("王小二"),
                  QStringLiteral("310101"),
                  QStringLiteral("南京路 1 号 & 2=3"),
                  QStringLiteral("200001"),
                  QString(),
                  QStringLiteral("13800000000"),
                  QStringLiteral("易碎")};
        fetcher = {QStringLiteral("李四"),   QStringLiteral("110105"),   QStringLiteral("朝阳路 9 号"),
                   QStringLiteral("100020"), QStringLiteral("010-5555"), QString()};
    }

    DeliverySenderRecord sender;
    DeliveryFetcherRecord fetcher;
};

// Letter case is ignored but nothing is trimmed: "Cod" goes to zanvel.delivery.cod.send, while
// "cod " with its blank goes the ordinary way, as does an empty type.
TEST_F(ConsignmentTest, CashOnDeliveryIsChosenByTheOrderTypeInAnyCase) {
    struct {
        const char* orderType;
        bool cod;
    } cases[] = {{"cod", true}, {"COD", true}, {"Cod", true}, {"fixed", false}, {"cod ", false}, {"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.orderType);
        bool success = false;
        QString code, message;
        controller->SendDelivery(QStringLiteral("880001"), QStringLiteral("SF1234"), QString::fromUtf8(c.orderType),
                                 QStringLiteral("SF"), sender, fetcher, success, code, message);
        EXPECT_EQ(code, QStringLiteral("1000"));
        EXPECT_TRUE(success);
        const Params call = Calls().back();
        EXPECT_EQ(Param(call, "method"),
                  c.cod ? QStringLiteral("zanvel.delivery.cod.send") : QStringLiteral("zanvel.delivery.send"));
        EXPECT_EQ(Param(call, "tid"), QStringLiteral("880001"));
        // The type is compared without regard to case but sent as the caller wrote it.
        EXPECT_EQ(Param(call, "order_type"), QString::fromUtf8(c.orderType));
        EXPECT_EQ(Param(call, "company_code"), QStringLiteral("SF"));
        EXPECT_EQ(Param(call, "seller_name"), QStringLiteral("王小二"));
        EXPECT_EQ(Param(call, "seller_area_id"), QStringLiteral("310101"));
        EXPECT_EQ(Param(call, "seller_address"), QStringLiteral("南京路 1 号 & 2=3"));
        EXPECT_EQ(Param(call, "seller_zip"), QStringLiteral("200001"));
        EXPECT_EQ(Param(call, "seller_phone"), QString());  // sent, empty
        EXPECT_EQ(Param(call, "seller_mobile"), QStringLiteral("13800000000"));
        // The two methods take different parameters. The fetcher goes only with cash on delivery;
        // out_sid and the memo go only with the ordinary way, so for "cod" the "SF1234" passed in
        // is not sent.
        if (c.cod) {
            EXPECT_EQ(Param(call, "fetcher_name"), QStringLiteral("李四"));
            EXPECT_EQ(Param(call, "fetcher_area_id"), QStringLiteral("110105"));
            EXPECT_EQ(Param(call, "fetcher_address"), QStringLiteral("朝阳路 9 号"));
            EXPECT_EQ(Param(call, "fetcher_zip"), QStringLiteral("100020"));
            EXPECT_EQ(Param(call, "fetcher_phone"), QStringLiteral("010-5555"));
            EXPECT_EQ(Param(call, "fetcher_mobile"), QString());
            EXPECT_FALSE(Has(call, "out_sid"));
            EXPECT_FALSE(Has(call, "memo"));
        } else {
            EXPECT_EQ(Param(call, "out_sid"), QStringLiteral("SF1234"));
            EXPECT_EQ(Param(call, "memo"), QStringLiteral("易碎"));
            EXPECT_FALSE(Has(call, "fetcher_name"));
        }
    }
}

// The first request asks for the recommended companies, the second for the others, and the results
// are appended in that order: SF, then YT and ST.
TEST_F(ConsignmentTest, LogisticsCompaniesTakeTwoRequestsAfterASuccessAndOneAfterAnError) {
    Answer([](const QString&, const Params& params) -> QByteArray {
        if (params.at(QStringLiteral("is_recommended")) == u"true")
            return "{\"logistics_companies_get_response\":{\"logistics_companies\":{\"logistics_company\":["
                   "{\"id\":1,\"code\":\"SF\",\"name\":\"顺风\"}]}}}";
        return "{\"logistics_companies_get_response\":{\"logistics_companies\":{\"logistics_company\":["
               "{\"id\":2,\"code\":\"YT\",\"name\":\"圆通\"},{\"id\":3,\"code\":\"ST\",\"name\":\"申通\"}]}}}";
    });
    std::vector<ZopLogisticsCompanyRecord> companies;
    QString code, message;
    controller->GetLogisticsCompanies(companies, code, message);
    EXPECT_EQ(code, QStringLiteral("1000"));
    ASSERT_EQ(companies.size(), 3u);
    EXPECT_EQ(companies[0].code, QStringLiteral("SF"));
    EXPECT_EQ(companies[2].name, QStringLiteral("申通"));
    const std::vector<Params> calls = Calls("zanvel.logistics.companies.get");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(Param(calls[0], "is_recommended"), QStringLiteral("true"));
    EXPECT_EQ(Param(calls[1], "is_recommended"), QStringLiteral("false"));
    EXPECT_EQ(Param(calls[1], "fields"), QStringLiteral("id, code, name"));

    Answer([](const QString&, const Params&) -> QByteArray {
        return zoptest::ErrorAnswer(11, "isv.logistics-closed", "物流服务关闭");
    });
    // Emptied here by the test, so what is checked afterwards is that the failed call adds
    // nothing.
    companies.clear();
    controller->GetLogisticsCompanies(companies, code, message);
    EXPECT_EQ(code, QStringLiteral("code:11,subcode:isv.logistics-closed"));
    EXPECT_TRUE(companies.empty());
    // Two requests from the success plus one from the error; once the first request has failed,
    // the second is not sent.
    EXPECT_EQ(Calls("zanvel.logistics.companies.get").size(), 3u);
}

TEST_F(ConsignmentTest, TheTradesFieldListKeepsItsTabsAndBlanks) {
    Answer([](const QString&, const Params&) -> QByteArray {
        return "{\"trade_fullinfo_get_response\":{\"trade\":{\"tid\":880001,\"buyer_nick\":\"买家\"}}}";
    });
    ZopTrade trade;
    QString code, message;
    controller->GetTradeFullInfo(QStringLiteral("880001"), trade, code, message);
    EXPECT_EQ(code, QStringLiteral("1000"));
    const Params call = Calls("zanvel.trade.fullinfo.get").at(0);
    EXPECT_EQ(Param(call, "tid"), QStringLiteral("880001"));
    const QString fields = Param(call, "fields");
    // The length takes in each tab and blank, so reformatting the list breaks the test even when
    // the names stay the same.
    EXPECT_EQ(fields.size(), 713);
    EXPECT_TRUE(fields.contains(QStringLiteral("modified, \t\t\t\t\t\t   type, num,")));
    EXPECT_TRUE(fields.contains(QStringLiteral("invoice_name,\t\t\t\t\t\t   orders.title,")));
    EXPECT_TRUE(fields.contains(QStringLiteral("orders.num_iid,orders.outer_sku_id,\t\t\t\t\t\t   promotion_details")));
    EXPECT_TRUE(fields.startsWith(QStringLiteral("tid, title, created,")));
    EXPECT_TRUE(fields.endsWith(QStringLiteral("promotion_details")));
    // 48 names.
    EXPECT_EQ(fields.count(u',') + 1, 48);
}

// The values of result, anony and role are not arguments of AddTradeRate; the caller chooses the
// trade and the text alone.
TEST_F(ConsignmentTest, TheSellersRatingIsAlwaysGoodAndNamed) {
    Answer([](const QString&, const Params&) -> QByteArray {
        return "{\"traderate_list_add_response\":{\"trade_rate\":{\"created\":\"2011-03-05 10:00:00\"}}}";
    });
    QString created, code, message;
    controller->AddTradeRate(QStringLiteral("880001"), QStringLiteral("谢谢惠顾&再来"), created, code, message);
    EXPECT_EQ(created, QStringLiteral("2011-03-05 10:00:00"));
    const Params call = Calls("zanvel.traderate.list.add").at(0);
    EXPECT_EQ(Param(call, "content"), QStringLiteral("谢谢惠顾&再来"));
    EXPECT_EQ(Param(call, "result"), QStringLiteral("good"));
    EXPECT_EQ(Param(call, "anony"), QStringLiteral("false"));
    EXPECT_EQ(Param(call, "role"), QStringLiteral("seller"));
}

}  // namespace
