// Faults scripted for the item methods: an error on one page of a list, an answer that never comes
// after the change was made, sessions that end in the middle of a download, pictures that are gone;
// and the request log that shows what a client sent.

#include "ShopTest.h"

// Scripts faults into the sandbox with AddFault, sends item calls through the fixture's client,
// then checks both the answer and what the shop holds afterwards. Call serves where a JSON answer
// is expected; RawCall returns the HTTP result itself, which is needed when the answer is lost or
// is a bare status. A fault has to be armed before the request it should meet, and a further
// request often shows whether it is spent. Where an add gets no usable answer, a title search
// tells whether the item was made, so each such test adds a title of its own.
class ItemFaults : public ShopTest {
protected:
    nlohmann::json Page(int page) {
        return Call("zanvel.items.download", {{"approve_status", "all"},
                                              {"page_no", std::to_string(page)},
                                              {"page_size", "999"},
                                              {"start_date", ""},
                                              {"end_date", ""}});
    }
};

TEST_F(ItemFaults, AnErrorAnswerMeetsOnlyThePageItNames) {
    // At 999 a page, 3000 items fill pages 1 to 3 and leave three items for page 4, so every page
    // asked for here exists.
    SetShop(3000);
    // page_no is a number here although the request carries it as text; a fault that gives it as a
    // string is refused by AddFault. Without a count the fault meets one request.
    Sandbox().AddFault({{"kind", "error_answer"},
                        {"method", "zanvel.items.download"},
                        {"page_no", 2},
                        {"code", 7},
                        {"msg", "App Call Limited"},
                        {"sub_msg", "调用频率超限"}});
    // Pages 1 and 3 go first on purpose: had either matched, it would have used the fault up and
    // page 2 would no longer be refused.
    EXPECT_EQ(ErrorCode(Page(1)), 0);
    EXPECT_EQ(ErrorCode(Page(3)), 0);
    const nlohmann::json refused = Page(2);
    EXPECT_EQ(ErrorCode(refused), 7);
    EXPECT_EQ(SubMsg(refused), "调用频率超限");
    EXPECT_EQ(ErrorCode(Page(2)), 0) << "used up";
}

TEST_F(ItemFaults, AHeldBackAnswerComesAfterTheItemWasAdded) {
    Sandbox().AddFault({{"kind", "hold_answer"}, {"method", "zanvel.item.vip.add"}, {"ms", 1500}});
    // A client of its own, so that the short timeout does not stay on the fixture's client, which
    // reads the list afterwards.
    sandboxtest::WireClient impatient(Sandbox());
    // Seconds and microseconds: the client waits 0.3 s while the answer is held for 1.5 s. The
    // hold must stay clearly longer than the timeout, or the answer arrives and the test fails.
    impatient.Http().set_read_timeout(0, 300000);
    EXPECT_FALSE(RawCall(impatient, "zanvel.item.vip.add",
                         {{"title", "超时也加上了"},
                          {"cid", "1602"},
                          {"price", "9.00"},
                          {"num", "1"},
                          {"type", "fixed"},
                          {"stuff_status", "new"}}))
        << "the answer came before the client gave up";
    // The add was carried out all the same.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const nlohmann::json listed = ShopTest::Body(
        "zanvel.items.download",
        Call("zanvel.items.download",
             {{"approve_status", "all"}, {"q", "超时也加上了"}, {"page_no", "1"}, {"page_size", "999"}}));
    // Exactly one: the add was neither dropped nor carried out twice.
    EXPECT_EQ(Items(listed).size(), 1u);
}

TEST_F(ItemFaults, AClosedConnectionGivesNoAnswerButTheItemWasAdded) {
    // close ends the connection instead of delaying the answer, so the ordinary client can be used
    // and nothing has to be waited for.
    Sandbox().AddFault({{"kind", "hold_answer"}, {"method", "zanvel.item.vip.add"}, {"close", true}});
    const httplib::Result result = RawCall(client, "zanvel.item.vip.add",
                                           {{"title", "断线也加上了"},
                                            {"cid", "1602"},
                                            {"price", "9.00"},
                                            {"num", "1"},
                                            {"type", "fixed"},
                                            {"stuff_status", "new"}});
    // The message is evaluated only when the expectation fails, that is when a response exists;
    // result->body would otherwise read through an empty result.
    EXPECT_FALSE(result) << "an answer came: " << result->body;
    const nlohmann::json listed = ShopTest::Body(
        "zanvel.items.download",
        Call("zanvel.items.download",
             {{"approve_status", "all"}, {"q", "断线也加上了"}, {"page_no", "1"}, {"page_size", "999"}}));
    EXPECT_EQ(Items(listed).size(), 1u);
}

// What a client sees of a lost request is what it sees of hold_answer's close; but nothing was made.
TEST_F(ItemFaults, ALostRequestGivesNoAnswerAndMakesNothing) {
    Sandbox().AddFault({{"kind", "lose_request"}, {"method", "zanvel.item.vip.add"}});
    const sandboxtest::Params add = {{"title", "断线没加上"}, {"cid", "1602"},        {"price", "9.00"}, {"num", "1"},
                                     {"type", "fixed"},       {"stuff_status", "new"}};
    EXPECT_EQ(ErrorCode(Call("zanvel.time.get", {{"fields", "time"}})), 0) << "other methods pass";
    const httplib::Result result = RawCall(client, "zanvel.item.vip.add", add);
    EXPECT_FALSE(result) << "an answer came: " << result->body;
    // A lambda, because the list must be read afresh: once after the lost add and once after the
    // repeated one.
    const auto listed = [&] {
        return Items(ShopTest::Body(
            "zanvel.items.download",
            Call("zanvel.items.download",
                 {{"approve_status", "all"}, {"q", "断线没加上"}, {"page_no", "1"}, {"page_size", "999"}})));
    };
    EXPECT_TRUE(listed().empty());
    // The very same parameters now succeed, which shows that the empty list above came from the
    // fault and not from a bad argument.
    EXPECT_EQ(ErrorCode(Call("zanvel.item.vip.add", add)), 0) << "used up";
    EXPECT_EQ(listed().size(), 1u);
}

// A proxy's refusal can meet one method: the others pass, and the refused add makes nothing.
TEST_F(ItemFaults, AnHttpStatusNamingAMethodMeetsOnlyThatMethod) {
    Sandbox().AddFault({{"kind", "http_status"}, {"status", 503}, {"method", "zanvel.item.vip.add"}});
    // Unlike a lost request, a 503 is still an HTTP response, so the result can be dereferenced
    // and its status read.
    EXPECT_EQ(RawCall(client, "zanvel.time.get", {{"fields", "time"}})->status, 200);
    EXPECT_EQ(RawCall(client, "zanvel.item.vip.add",
                      {{"title", "代理拒绝了"},
                       {"cid", "1602"},
                       {"price", "9.00"},
                       {"num", "1"},
                       {"type", "fixed"},
                       {"stuff_status", "new"}})
                  ->status,
              503);
    const nlohmann::json listed =
        ShopTest::Body("zanvel.items.download",
                       Call("zanvel.items.download",
                            {{"approve_status", "all"}, {"q", "代理拒绝了"}, {"page_no", "1"}, {"page_size", "999"}}));
    EXPECT_TRUE(Items(listed).empty());
}

TEST_F(ItemFaults, SessionsEndAfterTheNthPageOfADownload) {
    SetShop(3000);
    // Only calls of the named method count towards after. If the time request below counted too,
    // page 1 would be the second call and page 2 would already get 27.
    Sandbox().AddFault({{"kind", "expire_sessions"}, {"method", "zanvel.items.download"}, {"after", 2}});
    EXPECT_EQ(ErrorCode(Call("zanvel.time.get", {{"fields", "time"}})), 0) << "other methods do not count";
    EXPECT_EQ(ErrorCode(Page(1)), 0);
    EXPECT_EQ(ErrorCode(Page(2)), 0) << "the second page is still answered";
    EXPECT_EQ(ErrorCode(Page(3)), 27);
    // Call sends the fixture's session member, so assigning the new login here is what lets the
    // repeated page 3 through.
    session = client.LoginSession("demoseller", "demo1234");
    EXPECT_EQ(ErrorCode(Page(3)), 0) << "a new login goes on";
}

TEST_F(ItemFaults, PicturesGoMissingByPathOrForTheNextRequests) {
    // The picture is named without the /imgextra/ prefix of its address. A count of -1 does not
    // run out, hence the same request is made twice.
    Sandbox().AddFault({{"kind", "missing_picture"}, {"picture", "i1/1001/20002.png"}, {"count", -1}});
    EXPECT_EQ(client.Http().Get("/imgextra/i1/1001/20002.png")->status, 404);
    EXPECT_EQ(client.Http().Get("/imgextra/i1/1001/20002.png")->status, 404);
    EXPECT_EQ(client.Http().Get("/imgextra/i1/1001/20001.png")->status, 200);
    // The fault above never uses itself up, so it has to be cleared before the next one is tried
    // alone.
    Sandbox().ClearFaults();
    // With no picture named, the count runs over requests for any picture: g1 and 20001 take one
    // each, and both are served from the third request on.
    Sandbox().AddFault({{"kind", "missing_picture"}, {"count", 2}});
    EXPECT_EQ(client.Http().Get("/imgextra/i2/1001/g1.png")->status, 404);
    EXPECT_EQ(client.Http().Get("/imgextra/i1/1001/20001.png")->status, 404);
    EXPECT_EQ(client.Http().Get("/imgextra/i1/1001/20001.png")->status, 200);
    EXPECT_EQ(client.Http().Get("/imgextra/i2/1001/g1.png")->status, 200);
}

TEST_F(ItemFaults, TheLogKeepsEveryParameterOfRefusedAndFaultedRequests) {
    // The checks below use fixed positions and a total of three, so whatever was logged before
    // must go first.
    Sandbox().ClearRequests();
    Call("zanvel.item.get", {{"fields", "title"}, {"num_iid", "123"}});  // refused: no such item
    // Armed after the first request, which must get its own error 41 and not the 503. The fault
    // goes by path here, and the picture request further down lies outside that path.
    Sandbox().AddFault({{"kind", "http_status"}, {"status", 503}, {"path", "/openapi/rest"}});
    EXPECT_EQ(
        RawCall(client, "zanvel.items.download", {{"approve_status", "all"}, {"q", "杯"}, {"page_no", "1"}})->status,
        503);
    client.Http().Get("/imgextra/i1/1001/20001.png?w=120");
    const nlohmann::json requests = Sandbox().Requests();
    // ASSERT rather than EXPECT: indexing a const JSON array past its end is undefined, so a short
    // log must stop the test here.
    ASSERT_EQ(requests.size(), 3u) << requests.dump();
    EXPECT_EQ(requests[0]["params"]["num_iid"], "123");
    EXPECT_EQ(requests[0]["params"]["fields"], "title");
    EXPECT_EQ(requests[0]["error_code"], 41);
    EXPECT_EQ(requests[1]["status"], 503);
    EXPECT_EQ(requests[1]["params"]["q"], "杯");
    EXPECT_EQ(requests[1]["params"]["session"], session);
    EXPECT_EQ(requests[1]["zop_method"], "zanvel.items.download");
    // The log keeps the picture's path without prefix or query; the query's w=120 goes to params
    // instead.
    EXPECT_EQ(requests[2]["picture"], "i1/1001/20001.png");
    EXPECT_EQ(requests[2]["params"]["w"], "120");
}

TEST_F(ItemFaults, MalformedFaultsAreRefused) {
    // The entries spoil one thing at a time: hold_answer with neither ms nor close, a negative ms,
    // a close that is text, after at 0, page_no as text, a picture that is a number, and
    // refuse_item with no reason or an unknown one. AddFault itself throws, so a mistyped script
    // fails where it is written.
    for (const nlohmann::json& fault :
         {nlohmann::json{{"kind", "hold_answer"}}, nlohmann::json{{"kind", "hold_answer"}, {"ms", -1}},
          nlohmann::json{{"kind", "hold_answer"}, {"close", "yes"}},
          nlohmann::json{{"kind", "expire_sessions"}, {"after", 0}},
          nlohmann::json{{"kind", "error_answer"}, {"code", 7}, {"page_no", "2"}},
          nlohmann::json{{"kind", "missing_picture"}, {"picture", 5}}, nlohmann::json{{"kind", "refuse_item"}},
          nlohmann::json{{"kind", "refuse_item"}, {"reason", "too_dear"}}})
        EXPECT_THROW(Sandbox().AddFault(fault), std::runtime_error) << fault.dump();
}

// Goods the marketplace will not publish: a refusal meets only the member it names, an add or an update,
// and leaves nothing made; its sub-code is the one the stand-in's network.ini names.
TEST_F(ItemFaults, ARefusedItemMeetsOnlyItsMemberAndMakesNothing) {
    const sandboxtest::Params add = {{"title", "有出价的宝贝"}, {"cid", "1602"},        {"price", "9.00"}, {"num", "1"},
                                     {"type", "fixed"},         {"stuff_status", "new"}};
    const struct {
        const char* reason;
        const char* subCode;
        const char* setting;
    } cases[] = {{"old_goods", "isv.item-publish-service-error:RET_OLD_GOODS", "RetOldGoods"},
                 {"goods_deleted", "isv.item-publish-service-error:RET_GOODS_DELETED", "RetGoodsDeleted"}};
    const std::string ini = Sandbox().NetworkIniText();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        // The login is demoseller but the nick here is DemoSeller, so the match must ignore case.
        // The count of 2 covers the refused add and the first update; the second update then
        // passes.
        Sandbox().AddFault({{"kind", "refuse_item"}, {"reason", c.reason}, {"nick", "DemoSeller"}, {"count", 2}});
        // Another member's add passes and uses nothing up.
        const std::string other = client.LoginSession("shopseller", "shop1234");
        EXPECT_EQ(ErrorCode(client.Zop("zanvel.item.vip.add", add, other)), 0);
        const nlohmann::json refused = Call("zanvel.item.vip.add", add);
        EXPECT_EQ(ErrorCode(refused), 530) << refused.dump();
        EXPECT_EQ(refused["error_response"].value("sub_code", std::string()), c.subCode);
        // For old_goods this looks for RetOldGoods=code:530,subcode: followed by the sub-code. The
        // closing line break keeps a longer sub-code with the same beginning from matching.
        EXPECT_NE(ini.find(std::string(c.setting) + "=code:530,subcode:" + c.subCode + "\r\n"), std::string::npos)
            << ini;
        const nlohmann::json update = Call("zanvel.item.vip.update", {{"num_iid", "4100000002"}, {"title", "改了"}});
        EXPECT_EQ(ErrorCode(update), 530) << update.dump();
        EXPECT_EQ(ErrorCode(Call("zanvel.item.vip.update", {{"num_iid", "4100000002"}, {"title", "改了"}})), 0)
            << "used up";
        // Read with the fixture's session, so the add that succeeded for shopseller does not show
        // up here.
        const nlohmann::json listed = ShopTest::Body(
            "zanvel.items.download",
            Call("zanvel.items.download",
                 {{"approve_status", "all"}, {"q", "有出价的宝贝"}, {"page_no", "1"}, {"page_size", "999"}}));
        EXPECT_TRUE(Items(listed).empty());
    }
}
