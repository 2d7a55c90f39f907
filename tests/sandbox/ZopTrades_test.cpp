// Sold trades through the gateway: the changed-trades list page by page, a trade in full, logistics
// companies, consignment and rating, each allowed once; the demo shop's many trades come from a seed.

#include "SandboxTest.h"

#include "support/TestRoot.h"

#include <QDateTime>
#include <QFile>

#include <cstdlib>
#include <set>

namespace {

// The fields lists the client sends, blanks and tabs included.
const char kSummaryFields[] =
    "tid, type, consign_time, end_time, modified, status, seller_rate, orders.oid, orders.refund_status, "
    "orders.outer_iid, orders.num_iid";
const char kFullFields[] =
    "tid, title, created, pay_time, consign_time, end_time, modified,\t\t\t\t\t\t   type, num, point_fee, cod_fee, "
    "payment, status, seller_rate, post_fee, buyer_nick, buyer_message, seller_memo,\t\t\t\t\t\t   fundra_no, "
    "total_fee, buyer_fundra_no, buyer_email, receiver_name, receiver_state, receiver_city,\t\t\t\t\t\t   "
    "receiver_district, receiver_address, receiver_zip, receiver_mobile, receiver_phone, shipping_type, "
    "invoice_name,\t\t\t\t\t\t   orders.title, orders.price, orders.num, orders.iid, orders.status, "
    "orders.refund_status, orders.oid, orders.total_fee,\t\t\t\t\t\t   orders.payment, orders.discount_fee, "
    "orders.adjust_fee, orders.sku_properties_name, orders.outer_iid, orders.num_iid,orders.outer_sku_id,\t\t\t\t\t\t"
    "   promotion_details";
// The stand-in's clock in these tests: the data file's trades are dated against it.
const char kClock[] = "2026-06-15 12:00:00";
// A window wide enough to take in the trades whatever the clock says; both ends use the same
// fixed-width format as the trade times.
const char kEverFrom[] = "2000-01-01 00:00:00";
const char kEverTo[] = "2099-12-31 23:59:59";
// 4294967296, one more than an unsigned 32-bit integer can hold. Item ids above it would be cut
// short by code that keeps them in 32 bits.
constexpr int64_t kTwoTo32 = int64_t(1) << 32;

// Collects the top-level names only: an order list counts as the single key "orders". Comparing
// sets ignores the order of the members but shows both a missing and an unasked one.
std::set<std::string> TradeKeys(const nlohmann::json& object) {
    std::set<std::string> keys;
    for (const auto& [key, value] : object.items())
        keys.insert(key);
    return keys;
}

// A time text `seconds` after another.
std::string TimeAfter(const std::string& time, int64_t seconds) {
    // Year first and zero-padded, so comparing two such texts as strings also compares them in
    // time. The tests rely on this wherever they use < or > on times. A text that does not fit the
    // format gives an empty result.
    const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    return QDateTime::fromString(QString::fromStdString(time), format).addSecs(seconds).toString(format).toStdString();
}

// The bytes of a non-ASCII character in UTF-8 are all 0x80 or above, so one such byte is enough.
// The cast matters where char is signed: there the byte would be negative and never reach 0x80.
bool HasNonAscii(const std::string& text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return true;
    return false;
}

}  // namespace

class ZopTrades : public SandboxTest {
protected:
    void SetUp() override {
        // The base set-up runs first, ahead of the use of Sandbox() and client below.
        SandboxTest::SetUp();
        // Trade times are dated against the clock: a pinned one gives the same trades in every test.
        Sandbox().ControlPost("/__control/reset", {{"now", kClock}});
        // Logged in after the reset, the order the tests also keep when they reset halfway.
        session = client.LoginSession("demoseller", "demo1234");
    }

    // Returns what is inside the response envelope: total_results for the whole window and, under
    // trades.trade, the one page asked for. Pages count from 1. A wrong envelope is recorded as a
    // failure with the full answer in the message.
    nlohmann::json Increment(const std::string& from, const std::string& to, int pageNo, int pageSize = 50,
                             const std::string& fields = kSummaryFields) {
        const nlohmann::json answer = client.Zop("zanvel.trades.sold.increment.get",
                                                 {{"fields", fields},
                                                  {"start_modified", from},
                                                  {"end_modified", to},
                                                  {"page_no", std::to_string(pageNo)},
                                                  {"page_size", std::to_string(pageSize)}},
                                                 session);
        EXPECT_TRUE(answer.contains("trades_sold_increment_get_response")) << answer.dump();
        return answer["trades_sold_increment_get_response"];
    }
    // Every trade of the shop, oldest change first, in full.
    std::vector<nlohmann::json> AllTrades() {
        // Asks for a single page of 100, so the result is the whole shop only while it holds at
        // most 100 trades. The test that makes 130 trades therefore pages through Increment
        // itself.
        const nlohmann::json answer = Increment(kEverFrom, kEverTo, 1, 100, kFullFields);
        return answer["trades"]["trade"].get<std::vector<nlohmann::json>>();
    }
    // Returns the trade object without its envelope, and expects success: tests of refused calls
    // use client.Zop directly, since they need the error answer.
    nlohmann::json FullInfo(int64_t tid) {
        const nlohmann::json answer =
            client.Zop("zanvel.trade.fullinfo.get", {{"fields", kFullFields}, {"tid", std::to_string(tid)}}, session);
        EXPECT_TRUE(answer.contains("trade_fullinfo_get_response")) << answer.dump();
        return answer["trade_fullinfo_get_response"]["trade"];
    }
    // The first trade with that status and type ("cod" or "fixed").
    int64_t FindTrade(const std::string& status, const std::string& type) {
        // Takes the first match in order of change, so the same clock and seed give the same trade
        // each time. The list is fetched anew, so a trade whose status has changed since is no
        // longer found under the old one.
        for (const nlohmann::json& trade : AllTrades())
            if (trade["status"] == status && trade["type"] == type)
                return trade["tid"];
        // ADD_FAILURE marks the test as failed but does not stop it, so the function still has to
        // return something; 0 is the tid for "none found".
        ADD_FAILURE() << "no " << type << " trade in " << status;
        return 0;
    }
    // Builds a complete, valid consignment, so that a test names only what it wants different. The
    // order type follows the method: "cod" for the cash-on-delivery call, "fixed" for the other.
    // Returns the raw answer, success or error, for the caller to judge.
    nlohmann::json Send(const std::string& method, int64_t tid, sandboxtest::Params extra = {}) {
        sandboxtest::Params params = {
            {"tid", std::to_string(tid)},    {"order_type", method == "zanvel.delivery.cod.send" ? "cod" : "fixed"},
            {"company_code", "EMS"},         {"seller_name", "张三"},
            {"seller_area_id", "330106"},    {"seller_address", "文三路 1 号"},
            {"seller_zip", "310012"},        {"seller_phone", ""},
            {"seller_mobile", "13800000001"}};
        // Only the ordinary consignment gets a waybill number and a memo here; the
        // cash-on-delivery call goes out without them.
        if (method == "zanvel.delivery.send") {
            params["out_sid"] = "EA123456789CN";
            params["memo"] = "易碎";
        }
        // Applied last, so extra wins over the defaults. Passing {"out_sid", ""} thus replaces the
        // waybill above with an empty text, which is how the tests leave a parameter blank.
        for (const auto& [name, value] : extra)
            params[name] = value;
        return client.Zop(method, params, session);
    }
    // Sends a complete rating as the seller. The content is always filled in, so the test of
    // missing arguments builds its own parameters instead.
    nlohmann::json Rate(int64_t tid, const std::string& result = "good") {
        return client.Zop("zanvel.traderate.list.add",
                          {{"tid", std::to_string(tid)},
                           {"content", "好买家，付款爽快"},
                           {"result", result},
                           {"anony", "false"},
                           {"role", "seller"}},
                          session);
    }
    // For error answers only: the answer is const, so operator[] cannot add a missing
    // error_response. An error without a sub_code gives an empty text.
    static std::string SubCode(const nlohmann::json& answer) {
        return answer["error_response"].value("sub_code", std::string());
    }

    // Passed by the helpers with each call, so assigning another member's session here makes all
    // of them act for that member.
    std::string session;
};

TEST_F(ZopTrades, TheDemoShopHoldsManyVariedTradesFromItsSeed) {
    const std::vector<nlohmann::json> trades = AllTrades();
    // More than 50, so that the list does not fit on one page of the default size.
    ASSERT_GT(trades.size(), 50u);
    std::set<int64_t> tids;
    std::set<std::string> statuses;
    int cashOnDelivery = 0;
    int withSku = 0;
    // Starts empty, which sorts before any time text, so the first trade passes the order check
    // below.
    std::string previous;
    for (const nlohmann::json& trade : trades) {
        EXPECT_TRUE(tids.insert(trade["tid"].get<int64_t>()).second) << "tid twice: " << trade["tid"];
        statuses.insert(trade["status"]);
        // Equal times are allowed here; only a step back in time fails.
        EXPECT_LE(previous, trade["modified"].get<std::string>()) << "oldest change first";
        previous = trade["modified"];
        // The comparison gives true or false, which adds 1 or 0.
        cashOnDelivery += trade["type"] == "cod";
        // Amounts of money travel as decimal texts such as "88.00", while points and counts are
        // JSON integers; the client reads the two differently.
        EXPECT_TRUE(trade["payment"].is_string() && trade["total_fee"].is_string() && trade["post_fee"].is_string());
        EXPECT_TRUE(trade["point_fee"].is_number_integer() && trade["num"].is_number_integer());
        // Tids from 5300000000 up belong to the generated trades. One like 5200000001 lies below
        // and skips the checks on names, item ids and sums that follow.
        if (trade["tid"].get<int64_t>() < 5300000000)
            continue;  // the two written out in the data file
        EXPECT_TRUE(HasNonAscii(trade["receiver_name"]) && HasNonAscii(trade["receiver_address"]) &&
                    HasNonAscii(trade["buyer_nick"]))
            << trade.dump();
        // The trade's num must be the sum over its order lines: lines of 2 and 1 pieces need a
        // trade num of 3.
        int64_t items = 0;
        for (const nlohmann::json& order : trade["orders"]["order"]) {
            EXPECT_GT(order["num_iid"].get<int64_t>(), kTwoTo32);
            EXPECT_EQ(order["status"], trade["status"]);
            // Counts order lines with a SKU code; an empty outer_sku_id means the line has none.
            // The shop as a whole must have some.
            withSku += !order["outer_sku_id"].get<std::string>().empty();
            items += order["num"].get<int64_t>();
        }
        EXPECT_EQ(items, trade["num"]) << trade.dump();
    }
    EXPECT_GE(statuses.size(), 5u);
    EXPECT_GT(cashOnDelivery, 0);
    EXPECT_GT(withSku, 0);
}

TEST_F(ZopTrades, TheSameSeedGivesTheSameTradesInAnotherProcess) {
    test::SandboxProcess other;
    ASSERT_TRUE(other.Start()) << other.Error().toStdString();
    // The same pinned time as in SetUp: the trades are dated against the clock, so without it the
    // dates would differ even with the same seed.
    other.ControlPost("/__control/reset", {{"now", kClock}});
    sandboxtest::WireClient otherClient(other);
    const std::string otherSession = otherClient.LoginSession("demoseller", "demo1234");
    // No page_no is sent, so this also relies on the first page being the default. The size of 100
    // matches the one AllTrades uses, since the two arrays are compared whole, order included.
    const nlohmann::json there = otherClient.Zop(
        "zanvel.trades.sold.increment.get",
        {{"fields", kFullFields}, {"start_modified", kEverFrom}, {"end_modified", kEverTo}, {"page_size", "100"}},
        otherSession);
    EXPECT_EQ(there["trades_sold_increment_get_response"]["trades"]["trade"], nlohmann::json(AllTrades()));
}

TEST_F(ZopTrades, ChangedTradesComeFiftyToAPage) {
    const std::vector<nlohmann::json> trades = AllTrades();
    // The loop reads trades[count] with count up to 51, so there must be at least 52 trades.
    ASSERT_GE(trades.size(), 52u);
    // Both ends of a window belong to it: it starts at the very time of the first trade and ends
    // at the very time of the last one wanted.
    const std::string from = trades[0]["modified"];
    // The two sides of the page limit. With 50 the first page is full and the second has 50 - 50 =
    // 0 trades; with 51 the second has one, trades[50].
    for (const size_t count : {size_t(50), size_t(51)}) {
        // Modification times differ from trade to trade, so the window holds exactly `count` trades.
        ASSERT_LT(trades[count - 1]["modified"], trades[count]["modified"]);
        const std::string to = trades[count - 1]["modified"];
        const nlohmann::json first = Increment(from, to, 1);
        // total_results counts the whole window and not the page, so it is the same on page 1 and
        // page 2.
        EXPECT_EQ(first["total_results"], count);
        ASSERT_EQ(first["trades"]["trade"].size(), 50u);
        EXPECT_EQ(first["trades"]["trade"][0]["tid"], trades[0]["tid"]);
        const nlohmann::json second = Increment(from, to, 2);
        EXPECT_EQ(second["total_results"], count);
        ASSERT_EQ(second["trades"]["trade"].size(), count - 50);
        // With 50 trades the second page is empty and has no element to look at.
        if (count == 51) {
            EXPECT_EQ(second["trades"]["trade"][0]["tid"], trades[50]["tid"]);
        }
    }
    // A window before any trade is no error: it answers with a total of 0 and an empty list.
    const nlohmann::json none = Increment("1999-01-01 00:00:00", "1999-12-31 00:00:00", 1);
    EXPECT_EQ(none["total_results"], 0);
    EXPECT_TRUE(none["trades"]["trade"].empty());
}

TEST_F(ZopTrades, ChangedTradesCarryTheSummaryFieldsAsked) {
    const nlohmann::json page = Increment(kEverFrom, kEverTo, 1);
    for (const nlohmann::json& trade : page["trades"]["trade"]) {
        // Exact sets, so a field that was not asked for fails as well as a missing one. The dotted
        // names show up as members of the order lines, and the trade itself only has "orders".
        EXPECT_EQ(TradeKeys(trade), (std::set<std::string>{"tid", "type", "consign_time", "end_time", "modified",
                                                           "status", "seller_rate", "orders"}));
        for (const nlohmann::json& order : trade["orders"]["order"])
            EXPECT_EQ(TradeKeys(order), (std::set<std::string>{"oid", "refund_status", "outer_iid", "num_iid"}));
    }
}

TEST_F(ZopTrades, ChangedTradesRefuseAWrongWindow) {
    // Code 40 stands for a missing parameter and 41 for one with a wrong value: a date without a
    // time, a window that ends before it starts, a page size of 0 or below, a page number that is
    // no whole number. The last, 18446744073709551617, is 2^64 + 1: a parser that wraps at 64 bits
    // would read it as page 1 and answer as if nothing were wrong.
    const struct {
        sandboxtest::Params params;
        int code;
    } cases[] = {
        {{{"end_modified", kEverTo}}, 40},
        {{{"start_modified", kEverFrom}}, 40},
        {{{"start_modified", "2011-03-10"}, {"end_modified", kEverTo}}, 41},
        {{{"start_modified", kEverTo}, {"end_modified", kEverFrom}}, 41},
        {{{"start_modified", kEverFrom}, {"end_modified", kEverTo}, {"page_size", "0"}}, 41},
        {{{"start_modified", kEverFrom}, {"end_modified", kEverTo}, {"page_size", "-50"}}, 41},
        {{{"start_modified", kEverFrom}, {"end_modified", kEverTo}, {"page_no", "1.5"}}, 41},
        {{{"start_modified", kEverFrom}, {"end_modified", kEverTo}, {"page_no", "18446744073709551617"}}, 41},
    };
    for (const auto& c : cases) {
        const nlohmann::json answer = client.Zop("zanvel.trades.sold.increment.get", c.params, session);
        EXPECT_EQ(ErrorCode(answer), c.code) << nlohmann::json(c.params).dump() << answer.dump();
    }
    // The window is right and only the session is left out, so the code 26 can only be about the
    // session.
    EXPECT_EQ(ErrorCode(client.Zop("zanvel.trades.sold.increment.get",
                                   {{"start_modified", kEverFrom}, {"end_modified", kEverTo}})),
              26);
}

TEST_F(ZopTrades, ATradeInFullHasEveryFieldAskedWithItsTypes) {
    // The tid is above 4294967296, so it also shows that ids pass through parameter and answer
    // without being cut to 32 bits.
    const nlohmann::json trade = FullInfo(5200000001);
    EXPECT_EQ(trade["tid"], 5200000001);
    // 32 members of the trade, its orders and its promotions.
    EXPECT_EQ(TradeKeys(trade).size(), 34u) << trade.dump();
    EXPECT_EQ(trade["receiver_name"], "李小明");
    EXPECT_EQ(trade["payment"], "88.00");
    EXPECT_TRUE(trade["seller_rate"].is_boolean());
    const nlohmann::json& order = trade["orders"]["order"][0];
    // The 15 orders.* names of kFullFields.
    EXPECT_EQ(TradeKeys(order).size(), 15u) << order.dump();
    EXPECT_EQ(order["outer_sku_id"], "MUG-001-R");
    EXPECT_TRUE(trade["promotion_details"]["promotion_detail"].is_array());

    // Every generated trade answers in full too.
    const nlohmann::json secondPage = Increment(kEverFrom, kEverTo, 2);
    // Page 2 at the default size of 50 starts with the 51st trade by time of change. List and full
    // answer must agree on the time of change and on the number of order lines.
    for (const nlohmann::json& summary : secondPage["trades"]["trade"]) {
        const nlohmann::json full = FullInfo(summary["tid"]);
        EXPECT_EQ(full["modified"], summary["modified"]);
        EXPECT_EQ(full["orders"]["order"].size(), summary["orders"]["order"].size());
    }
}

TEST_F(ZopTrades, ATradeInFullOnlyOfTheSessionsSeller) {
    // An unknown tid counts as a wrong value (41) and an absent one as missing (40). "5200000001x"
    // begins with the digits of a real trade, so a parser that stops at the first non-digit would
    // wrongly find it.
    EXPECT_EQ(ErrorCode(client.Zop("zanvel.trade.fullinfo.get", {{"tid", "5200000099"}}, session)), 41);
    EXPECT_EQ(ErrorCode(client.Zop("zanvel.trade.fullinfo.get", {}, session)), 40);
    EXPECT_EQ(ErrorCode(client.Zop("zanvel.trade.fullinfo.get", {{"tid", "5200000001x"}}, session)), 41);
    // Another seller asking for an existing trade gets the same 41 as for an unknown tid, so the
    // code does not tell whether the trade exists.
    const std::string other = client.LoginSession("卖家小张", "xiaozhang88");
    EXPECT_EQ(ErrorCode(client.Zop("zanvel.trade.fullinfo.get", {{"tid", "5200000001"}}, other)), 41);
}

TEST_F(ZopTrades, RecommendedAndOtherLogisticsCompaniesAreDisjoint) {
    // Returns the codes for one value of is_recommended; nullptr leaves the parameter out, which
    // is not the same as sending it empty. The call needs no session.
    const auto companies = [&](const char* recommended) {
        sandboxtest::Params params = {{"fields", "id, code, name"}};
        if (recommended)
            params["is_recommended"] = recommended;
        const nlohmann::json answer = client.Zop("zanvel.logistics.companies.get", params);
        EXPECT_TRUE(answer.contains("logistics_companies_get_response")) << answer.dump();
        std::set<std::string> codes;
        for (const nlohmann::json& company :
             answer["logistics_companies_get_response"]["logistics_companies"]["logistics_company"]) {
            EXPECT_EQ(TradeKeys(company), (std::set<std::string>{"id", "code", "name"}));
            codes.insert(company["code"]);
        }
        return codes;
    };
    const std::set<std::string> recommended = companies("true");
    const std::set<std::string> others = companies("false");
    EXPECT_EQ(recommended, (std::set<std::string>{"POST", "EMS", "ZJS"}));
    EXPECT_EQ(others, (std::set<std::string>{"SF", "HTKY", "OTHER"}));
    // Without the filter both groups come back: 3 + 3 = 6 codes, which also means that none is in
    // both.
    EXPECT_EQ(companies(nullptr).size(), 6u);
    EXPECT_EQ(ErrorCode(client.Zop("zanvel.logistics.companies.get", {{"is_recommended", "yes"}})), 41);
}

TEST_F(ZopTrades, ATradeIsConsignedOnce) {
    const int64_t tid = FindTrade("WAIT_SELLER_SEND_GOODS", "fixed");
    // Read before the consignment, to show below that the trade's time of change moved forward.
    // Without that move a client that polls by window would miss the change.
    const std::string before = FullInfo(tid)["modified"];
    const nlohmann::json sent = Send("zanvel.delivery.send", tid);
    EXPECT_EQ(sent, (nlohmann::json{{"delivery_send_response", {{"is_success", true}}}}));

    const nlohmann::json after = FullInfo(tid);
    EXPECT_EQ(after["status"], "WAIT_BUYER_CONFIRM_GOODS");
    EXPECT_FALSE(after["consign_time"].get<std::string>().empty());
    EXPECT_GT(after["modified"].get<std::string>(), before);
    // The order lines carry a status of their own, which has to follow the trade's.
    for (const nlohmann::json& order : after["orders"]["order"])
        EXPECT_EQ(order["status"], "WAIT_BUYER_CONFIRM_GOODS");
    // A member of this name must not appear in the answer to a client.
    EXPECT_FALSE(after.contains("_consignment"));

    const nlohmann::json again = Send("zanvel.delivery.send", tid);
    EXPECT_EQ(ErrorCode(again), 560) << again.dump();
    EXPECT_EQ(SubCode(again), "trade-already-consigned");

    // The change shows in the changed-trades list at its new time.
    const nlohmann::json changed = Increment(after["modified"], kEverTo, 1);
    // The window starts at the trade's own new time, which is later than that of the other trades,
    // so it is alone in it.
    EXPECT_EQ(changed["total_results"], 1);
    EXPECT_EQ(changed["trades"]["trade"][0]["tid"], tid);
}

TEST_F(ZopTrades, ACashOnDeliveryTradeIsConsignedOnceAndOnlyAsSuch) {
    const int64_t cod = FindTrade("WAIT_SELLER_SEND_GOODS", "cod");
    const int64_t fixed = FindTrade("WAIT_SELLER_SEND_GOODS", "fixed");
    // Send derives the order type from the method, so each of these two calls has a type that does
    // not fit its trade: "fixed" for the cash-on-delivery one, "cod" for the other. Both are
    // refused as wrong values.
    EXPECT_EQ(ErrorCode(Send("zanvel.delivery.send", cod)), 41);
    EXPECT_EQ(ErrorCode(Send("zanvel.delivery.cod.send", fixed)), 41);
    EXPECT_EQ(FullInfo(cod)["status"], "WAIT_SELLER_SEND_GOODS") << "a refused consignment changes nothing";

    const nlohmann::json sent = Send("zanvel.delivery.cod.send", cod,
                                     {{"fetcher_name", "李四"},
                                      {"fetcher_area_id", "310104"},
                                      {"fetcher_address", "漕溪北路 8 号"},
                                      {"fetcher_zip", "200030"},
                                      {"fetcher_phone", ""},
                                      {"fetcher_mobile", "13900000000"}});
    // This answer has is_success one level deeper, inside "shipping", unlike that of the ordinary
    // consignment.
    EXPECT_EQ(sent, (nlohmann::json{{"delivery_cod_send_response", {{"shipping", {{"is_success", true}}}}}}));
    EXPECT_EQ(FullInfo(cod)["status"], "WAIT_BUYER_CONFIRM_GOODS");
    EXPECT_EQ(ErrorCode(Send("zanvel.delivery.cod.send", cod)), 560);
}

TEST_F(ZopTrades, AConsignmentWithWrongArgumentsIsRefused) {
    const int64_t tid = FindTrade("WAIT_SELLER_SEND_GOODS", "fixed");
    // A trade of the right type that is not yet paid: its arguments are all valid, so the refusal
    // has to come from its status.
    const int64_t unpaid = FindTrade("WAIT_BUYER_PAY", "fixed");
    // An empty text counts as missing (40), an unknown company or tid as wrong (41), and a trade
    // in the wrong state gives 560. The first three rows share one tid, which works only because a
    // refused consignment leaves the trade waiting.
    const struct {
        const char* name;
        int64_t tid;
        sandboxtest::Params extra;
        int code;
        const char* subCode;
    } cases[] = {
        {"unknown company", tid, {{"company_code", "NOSUCH"}}, 41, "invalid-parameter:company_code"},
        {"no company", tid, {{"company_code", ""}}, 40, "missing-parameter:company_code"},
        {"no waybill", tid, {{"out_sid", ""}}, 40, "missing-parameter:out_sid"},
        {"unknown trade", 5399999999, {}, 41, "invalid-parameter:tid"},
        {"unpaid trade", unpaid, {}, 560, "trade-status-error"},
    };
    for (const auto& c : cases) {
        const nlohmann::json answer = Send("zanvel.delivery.send", c.tid, c.extra);
        EXPECT_EQ(ErrorCode(answer), c.code) << c.name << answer.dump();
        EXPECT_EQ(SubCode(answer), c.subCode) << c.name;
    }
    EXPECT_EQ(FullInfo(tid)["status"], "WAIT_SELLER_SEND_GOODS");
}

// Virtual goods travel with the no-logistics mark and no waybill; the mark is no company of an ordinary
// consignment.
TEST_F(ZopTrades, VirtualGoodsAreConsignedWithoutACompanyOrAWaybill) {
    const int64_t tid = 5200000006;
    ASSERT_EQ(FullInfo(tid)["shipping_type"], "virtual");
    // Only the company differs from the defaults here, so the order type is still "fixed" and the
    // mark is refused. This has to come before the successful call, while the trade can still be
    // consigned.
    EXPECT_EQ(ErrorCode(Send("zanvel.delivery.send", tid, {{"company_code", "@WUXUWULIU"}})), 41);
    const nlohmann::json sent =
        Send("zanvel.delivery.send", tid,
             {{"order_type", "virtual_goods"}, {"company_code", "@WUXUWULIU"}, {"out_sid", ""}});
    EXPECT_EQ(sent, (nlohmann::json{{"delivery_send_response", {{"is_success", true}}}}));
    EXPECT_EQ(FullInfo(tid)["status"], "WAIT_BUYER_CONFIRM_GOODS");
    // Company and waybill are the ordinary defaults again; the trade is already consigned, so it
    // gets 560.
    EXPECT_EQ(ErrorCode(Send("zanvel.delivery.send", tid, {{"order_type", "virtual_goods"}})), 560);
}

// The trades control gives a member as many trades as asked, each with as many order lines as asked, the
// same on every call; a reset brings back the data file's.
TEST_F(ZopTrades, TheTradesControlMakesNTradesOfKOrderLines) {
    // Kept to check at the end that the reset brings back the same number of trades.
    const size_t fromDataFile = AllTrades().size();
    Sandbox().ControlPost("/__control/trades", {{"nick", "demoseller"}, {"trades", 130}, {"orders", 3}});
    const nlohmann::json first = Increment(kEverFrom, kEverTo, 1, 100, kFullFields);
    // Exactly 130: the trades made by the control replace the member's earlier ones and are not
    // added to them.
    EXPECT_EQ(first["total_results"], 130);
    ASSERT_EQ(first["trades"]["trade"].size(), 100u);
    std::set<int64_t> tids;
    // 130 trades at 100 a page make pages of 100 and 30. The set of tids shows that no trade comes
    // twice, and its size of 130 that none is left out between the pages.
    for (int page = 1; page <= 2; ++page) {
        const nlohmann::json answer = Increment(kEverFrom, kEverTo, page, 100, kFullFields);
        for (const nlohmann::json& trade : answer["trades"]["trade"]) {
            EXPECT_TRUE(tids.insert(trade["tid"].get<int64_t>()).second);
            ASSERT_EQ(trade["orders"]["order"].size(), 3u) << trade.dump();
            int64_t items = 0;
            for (const nlohmann::json& order : trade["orders"]["order"])
                items += order["num"].get<int64_t>();
            EXPECT_EQ(trade["num"], items);
        }
    }
    EXPECT_EQ(tids.size(), 130u);

    Sandbox().ControlPost("/__control/trades", {{"nick", "demoseller"}, {"trades", 130}, {"orders", 3}});
    // Compares the whole first page, dates included; these can only match because the clock is
    // pinned and has not moved between the two calls.
    EXPECT_EQ(Increment(kEverFrom, kEverTo, 1, 100, kFullFields), first);

    // Nine order lines are more than the control accepts, and a nick that is no member is refused
    // too. ControlPost reports a refusal by throwing.
    EXPECT_THROW(Sandbox().ControlPost("/__control/trades", {{"nick", "demoseller"}, {"trades", 5}, {"orders", 9}}),
                 std::runtime_error);
    EXPECT_THROW(Sandbox().ControlPost("/__control/trades", {{"nick", "nobody"}, {"trades", 5}}), std::runtime_error);

    Sandbox().ControlPost("/__control/reset", {{"now", kClock}});
    session = client.LoginSession("demoseller", "demo1234");
    EXPECT_EQ(AllTrades().size(), fromDataFile);
}

TEST_F(ZopTrades, ATradeIsRatedOnceAndOnlyOnceConsigned) {
    int64_t finished = 0;
    // Goes on after a match, so it ends with the latest-changed finished trade that has no rating.
    // Finished trades that already have one are passed over, as rating them would give 560.
    for (const nlohmann::json& trade : AllTrades())
        if (trade["status"] == "TRADE_FINISHED" && trade["seller_rate"] == false)
            finished = trade["tid"];
    ASSERT_NE(finished, 0);
    const nlohmann::json rated = Rate(finished);
    ASSERT_TRUE(rated.contains("traderate_list_add_response")) << rated.dump();
    EXPECT_FALSE(rated["traderate_list_add_response"]["trade_rate"]["created"].get<std::string>().empty());
    EXPECT_EQ(FullInfo(finished)["seller_rate"], true);
    const nlohmann::json again = Rate(finished);
    EXPECT_EQ(ErrorCode(again), 560) << again.dump();
    EXPECT_EQ(SubCode(again), "trade-already-rated");

    // Not before it was consigned; after the consignment it may be.
    const int64_t waiting = FindTrade("WAIT_SELLER_SEND_GOODS", "fixed");
    EXPECT_EQ(SubCode(Rate(waiting)), "trade-status-error");
    // ErrorCode gives 0 for an answer without an error. The consignment must succeed, or the
    // rating after it would be refused for the old status.
    ASSERT_EQ(ErrorCode(Send("zanvel.delivery.send", waiting)), 0);
    EXPECT_EQ(ErrorCode(Rate(waiting)), 0);
    EXPECT_EQ(ErrorCode(Rate(waiting)), 560);
}

TEST_F(ZopTrades, TheSecondDemoMemberIsNoMallSellerAndRatesItsFinishedTrades) {
    // demoseller is a mall seller (type B), whose rating the program leaves out: rateseller shows it.
    session = client.LoginSession("rateseller", "rate1234");
    ASSERT_FALSE(session.empty());
    const nlohmann::json user =
        client.Zop("zanvel.user.get", {{"fields", "user_id,type"}, {"nick", "rateseller"}}, session);
    ASSERT_TRUE(user.contains("user_get_response")) << user.dump();
    EXPECT_EQ(user["user_get_response"]["user"]["type"], "C");
    int64_t unrated = 0;
    int finished = 0;
    for (const nlohmann::json& trade : AllTrades())
        if (trade["status"] == "TRADE_FINISHED") {
            ++finished;
            if (trade["seller_rate"] == false)
                unrated = trade["tid"];
        }
    // More than one finished trade, and by the next check at least one of them still without a
    // rating.
    EXPECT_GT(finished, 1);
    ASSERT_NE(unrated, 0);
    EXPECT_EQ(ErrorCode(Rate(unrated)), 0);
    EXPECT_EQ(FullInfo(unrated)["seller_rate"], true);
}

TEST_F(ZopTrades, ARatingWithWrongArgumentsIsRefused) {
    // Already consigned, so its status allows a rating and each refusal below must come from the
    // arguments.
    const int64_t tid = FindTrade("WAIT_BUYER_CONFIRM_GOODS", "fixed");
    // The fourth and fifth rows are right up to one value, role or anony, which alone makes them
    // wrong. The last row shows that a bad rating needs a content: without it the answer is 40,
    // for a missing parameter. The rows with 41 have no content either, so there the wrong value
    // is what gets reported.
    const struct {
        sandboxtest::Params params;
        int code;
    } cases[] = {
        {{{"result", "good"}}, 40},
        {{{"tid", std::to_string(tid)}}, 40},
        {{{"tid", std::to_string(tid)}, {"result", "excellent"}}, 41},
        {{{"tid", std::to_string(tid)}, {"result", "good"}, {"role", "buyer"}}, 41},
        {{{"tid", std::to_string(tid)}, {"result", "good"}, {"anony", "maybe"}}, 41},
        {{{"tid", std::to_string(tid)}, {"result", "bad"}}, 40},
    };
    for (const auto& c : cases) {
        const nlohmann::json answer = client.Zop("zanvel.traderate.list.add", c.params, session);
        EXPECT_EQ(ErrorCode(answer), c.code) << nlohmann::json(c.params).dump() << answer.dump();
    }
    EXPECT_EQ(FullInfo(tid)["seller_rate"], false) << "refused ratings change nothing";
}

TEST_F(ZopTrades, AResetBringsBackTheTradesOfTheDataFile) {
    const int64_t tid = FindTrade("WAIT_SELLER_SEND_GOODS", "fixed");
    ASSERT_EQ(ErrorCode(Send("zanvel.delivery.send", tid)), 0);
    // The clock is not pinned again here. That does no harm, because the trade is looked up by its
    // tid and not by a date.
    Sandbox().Reset();
    session = client.LoginSession("demoseller", "demo1234");
    EXPECT_EQ(FullInfo(tid)["status"], "WAIT_SELLER_SEND_GOODS");
}

TEST_F(ZopTrades, ABrokenTradeSeedKeepsTheStandInFromStarting) {
    const QString folder = test::NewTempFolder();
    // The smallest data file that leads to a seed: one member whose shop names it. The %1 is
    // replaced by the name of the seed file.
    const char kMember[] =
        R"({"members":[{"nick":"a","password_hash":"00000000000000000000000000000000","user":{"user_id":1},
                        "shop":{"trade_seed":"%1"}}]})";
    // Each row breaks the seed in one way, and why is a piece of the error text that must name the
    // cause. NoGoods has valid numbers but no name lists, and is reported at "surnames"; TooMany
    // fails on its count.
    const struct {
        const char* name;
        const char* seed;  // null: the seed file is not there
        const char* why;
    } cases[] = {
        {"Missing", nullptr, "cannot read"},
        {"NotJson", "{seed:", "not a JSON document"},
        {"NoGoods", R"({"seed":1,"count":3,"first_tid":1,"first_modified":"2011-01-01 00:00:00"})", "\"surnames\""},
        {"BadTime", R"({"seed":1,"count":3,"first_tid":1,"first_modified":"soon"})", "first_modified"},
        {"TooMany", R"({"seed":1,"count":99999999,"first_tid":1})", "\"count\""},
    };
    for (const auto& c : cases) {
        const QString seed = QString::fromUtf8(c.name) + ".seed.json";
        // With a null seed nothing is written, but the data file still names it, which gives the
        // "cannot read" case.
        if (c.seed)
            test::WriteBytes(folder + "/" + seed, QByteArray(c.seed));
        const QString data = folder + "/" + c.name + ".json";
        test::WriteBytes(data, QString::fromUtf8(kMember).arg(seed).toUtf8());
        // A new process for each row, since the seed is read at the start and a failed start is
        // the very thing under test.
        test::SandboxProcess sandbox;
        EXPECT_FALSE(sandbox.Start(data)) << c.name;
        EXPECT_TRUE(sandbox.Error().contains(QString::fromUtf8(c.why)))
            << c.name << ": " << sandbox.Error().toStdString();
    }
    // Nor may it name a file outside the data file's folder.
    const QString outside = folder + "/Outside.json";
    // The path climbs out of the folder with "..", and the error must be about that and not about
    // whether such a file can be read.
    test::WriteBytes(outside, QString::fromUtf8(kMember).arg("../demo.json").toUtf8());
    test::SandboxProcess sandbox;
    EXPECT_FALSE(sandbox.Start(outside));
    EXPECT_TRUE(sandbox.Error().contains("below the data file's folder")) << sandbox.Error().toStdString();
}

// ---- the clock ----

TEST_F(ZopTrades, TheDataFilesTradesHappenedJustBeforeTheClock) {
    const std::vector<nlohmann::json> trades = AllTrades();
    const std::string newest = trades.back()["modified"];
    EXPECT_LT(newest, kClock);
    // The newest change lies within the hour before the clock: after 11:00:00 and before 12:00:00
    // on the pinned day.
    EXPECT_GT(newest, TimeAfter(kClock, -3600));
    // 15 * 86400 seconds back from the pinned time gives 2026-05-31 12:00:00.
    const std::string fifteenDaysAgo = TimeAfter(kClock, -15 * 86400);
    std::set<bool> longFinished;  // the ratings of trades that ended over 15 days ago
    for (const nlohmann::json& trade : trades) {
        EXPECT_GT(trade["created"].get<std::string>(), TimeAfter(kClock, -60 * 86400)) << trade["tid"];
        if (trade["status"] == "TRADE_FINISHED" && trade["end_time"].get<std::string>() < fifteenDaysAgo)
            longFinished.insert(trade["seller_rate"].get<bool>());
    }
    // Both values must occur among the long-finished trades, so that a client finds rated ones as
    // well as unrated ones.
    EXPECT_EQ(longFinished, (std::set<bool>{false, true}));
    // Generated trades are dated the same way.
    Sandbox().ControlPost("/__control/trades", {{"nick", "demoseller"}, {"trades", 60}});
    // The 60 trades fit on the single page AllTrades reads, so back() really is the newest of
    // them.
    EXPECT_LT(AllTrades().back()["modified"].get<std::string>(), kClock);
}

TEST_F(ZopTrades, TheClockStandsWhereItIsPinnedAndMovingItLeavesTheTrades) {
    const std::vector<nlohmann::json> before = AllTrades();
    EXPECT_EQ(Sandbox().ControlGet("/__control/clock"),
              (nlohmann::json{{"now", kClock}, {"pinned", true}, {"offset", 0}}));
    // Twelve hours on is 2026-06-16 00:00:00, so the date changes as well.
    const std::string later = TimeAfter(kClock, 12 * 3600);  // within the session's lifetime
    EXPECT_EQ(Sandbox().ControlPost("/__control/clock", {{"now", later}}),
              (nlohmann::json{{"now", later}, {"pinned", true}, {"offset", 0}}));
    EXPECT_EQ(client.Zop("zanvel.time.get", {})["time_get_response"]["time"], later);
    // The trades are dated once, when they are made. Moving the clock afterwards must leave each
    // date as it was, or a client would see changes that never happened.
    EXPECT_EQ(AllTrades(), before);

    // The format is right, but February has no 30th, so the value has to be checked as a real
    // date.
    EXPECT_THROW(Sandbox().ControlPost("/__control/clock", {{"now", "2026-02-30 00:00:00"}}), std::runtime_error);
    // A call with no arguments releases the pin, and the clock then follows the machine's time, as
    // the next check shows.
    EXPECT_EQ(Sandbox().ControlPost("/__control/clock")["pinned"], false);
    EXPECT_GT(Sandbox().ControlGet("/__control/clock")["now"].get<std::string>(), "2026-01-01 00:00:00");
}

// A marketplace whose clock runs ahead of or behind the machine's: its time moves on with the system
// clock, that far off it; a pinned clock or none undoes it.
TEST_F(ZopTrades, TheClockCanRunAheadOrBehindTheSystemClock) {
    for (const int64_t offset : {int64_t(-600), int64_t(3600)}) {
        const nlohmann::json set = Sandbox().ControlPost("/__control/clock", {{"offset", offset}});
        EXPECT_EQ(set["pinned"], false) << offset;
        EXPECT_EQ(set["offset"], offset);
        // Taken just before the request, so the time the request needs adds to the difference; the
        // tolerance below has to cover that and the cut to whole seconds.
        const QDateTime machine = QDateTime::currentDateTime();
        const QDateTime answered = QDateTime::fromString(
            QString::fromStdString(client.Zop("zanvel.time.get", {})["time_get_response"]["time"].get<std::string>()),
            QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        // Within a few seconds of the machine's time moved by the offset, on a loaded machine too.
        EXPECT_LE(std::abs(machine.secsTo(answered) - offset), 5) << offset;
    }
    EXPECT_THROW(Sandbox().ControlPost("/__control/clock", {{"offset", "ten"}}), std::runtime_error);
    // Pinning clears the offset, and so does the call without arguments two lines on; neither
    // leaves an old offset to take effect later.
    EXPECT_EQ(Sandbox().ControlPost("/__control/clock", {{"now", kClock}})["offset"], 0);
    Sandbox().ControlPost("/__control/clock", {{"offset", 600}});
    EXPECT_EQ(Sandbox().ControlPost("/__control/clock")["offset"], 0);
}

TEST_F(ZopTrades, ATradeChangedAsTheMarketplaceWouldIsSeenByTheNextWindow) {
    const std::string later = TimeAfter(kClock, 600);
    // Ten minutes after the pinned time, so that a change made now gets a time of its own, later
    // than that of the data file's trades.
    Sandbox().ControlPost("/__control/clock", {{"now", later}});
    const struct {
        int64_t tid;
        nlohmann::json set;
    } cases[] = {
        {5200000001, {{"status", "TRADE_CLOSED"}, {"end_time", later}}},
        {5200000006, {{"receiver_name", "新收货人"}, {"receiver_address", "中山路 9 号"}}},
        {5200000002, {{"seller_rate", true}}},
    };
    for (const auto& c : cases) {
        const nlohmann::json changed =
            Sandbox().ControlPost("/__control/trade", {{"nick", "demoseller"}, {"tid", c.tid}, {"set", c.set}});
        EXPECT_EQ(changed["modified"], later);
        // The window opens one second after the pinned time, at 12:00:01. The data file's trades
        // all changed before 12:00:00, so only the trade just changed can be in it.
        const nlohmann::json window = Increment(TimeAfter(kClock, 1), later, 1, 50, kFullFields);
        ASSERT_EQ(window["total_results"], 1) << c.set.dump();
        const nlohmann::json trade = window["trades"]["trade"][0];
        EXPECT_EQ(trade["tid"], c.tid);
        for (const auto& [name, value] : c.set.items())
            EXPECT_EQ(trade[name], value) << name;
        // Only the status is passed on to the order lines; the other fields set here belong to the
        // trade alone.
        if (c.set.contains("status")) {
            for (const nlohmann::json& order : trade["orders"]["order"])
                EXPECT_EQ(order["status"], c.set["status"]);
        }
        // Each case on the data file's trades again.
        Sandbox().ControlPost("/__control/reset", {{"now", kClock}});
        // The order matters: reset and log in at the pinned time first, then move the clock on, so
        // that the next change is again the only one in its window.
        session = client.LoginSession("demoseller", "demo1234");
        Sandbox().ControlPost("/__control/clock", {{"now", later}});
    }

    // The control takes only certain fields, and payment is not one of them. The second call sets
    // an allowed field, but on a tid the member does not have.
    EXPECT_THROW(Sandbox().ControlPost("/__control/trade",
                                       {{"nick", "demoseller"}, {"tid", 5200000001}, {"set", {{"payment", "1.00"}}}}),
                 std::runtime_error);
    EXPECT_THROW(Sandbox().ControlPost("/__control/trade",
                                       {{"nick", "demoseller"}, {"tid", 1}, {"set", {{"status", "TRADE_CLOSED"}}}}),
                 std::runtime_error);
}
