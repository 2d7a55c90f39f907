// Which product-server answer the waiting request takes: its own, never the late answer of a request that
// gave up, whatever the order of methods and refusals.

#include "Network/TcpOpAnswers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Tables drive CTcpOpAnswers. The two key tables check that a request body and an answer text are
// each reduced to a key of the same form, so that the two can be compared. The scenarios then play
// a list of steps against a new book and a new waiter: Begin is told the key of the request, Offer
// gets an answer and must say whether the waiting request took it, and the waiter must agree.
// After the last step the number of answers still owed is compared. The last test fills the book
// past its bound.
struct KeyCase {
    const char* text;
    const char* key;
};

// What the book is told, in order; for an answer, whether the waiting request takes it.
struct Step {
    // Only Answer steps read result and taken; their defaults let the other steps be written with
    // a kind and a text alone.
    enum Kind { Begin, GiveUp, Withdraw, Forget, Answer } kind;
    std::string text;  // the request body for Begin, the answer text for Answer
    int32_t result = 0;
    bool taken = false;
};

// The method stands between two other fields, so its name has to be found inside the body:
// "zanvel.item.add" gives "v=2.0&method=zanvel.item.add&format=json", whose key is
// "item_add_response".
Step Send(const std::string& method) { return {Step::Begin, "v=2.0&method=" + method + "&format=json"}; }
Step Give() { return {Step::GiveUp, {}}; }
Step Take(const std::string& text, int32_t result = 0) { return {Step::Answer, text, result, true}; }
Step Drop(const std::string& text, int32_t result = 0) { return {Step::Answer, text, result, false}; }

// This answer and the next have the same key and differ only in num_iid, so a scenario that drops
// one and takes the other shows that a matching key alone does not decide.
const std::string kItemAdd1 = R"({"item_add_response":{"item":{"num_iid":1001}}})";
const std::string kItemAdd2 = R"({"item_add_response":{"item":{"num_iid":1002}}})";
const std::string kTime = R"({"time_get_response":{"time":"2024-05-01 10:00:00"}})";
const std::string kUser = R"({"user_get_response":{"user":{"nick":"demoseller"}}})";
// A refusal does not name its method: its key is "error_response" whatever was asked, so only the
// order of the requests can tell whose it is.
const std::string kRefused = R"({"error_response":{"code":7,"msg":"App Call Limited"}})";

struct Scenario {
    const char* name;
    std::vector<Step> steps;
    std::size_t owedAfter;
};

}  // namespace

TEST(TcpOpAnswers, AnswerKeyOfARequestNamesItsMethod) {
    // The prefix "zanvel." falls away, dots become underscores and "_response" is added. A percent
    // escape counts as the character it stands for, and a name without the prefix is kept, so "x"
    // gives "x_response". An empty name, a bare prefix or a field merely ending in "method" gives
    // no key.
    const KeyCase cases[] = {
        {"v=2.0&method=zanvel.item.add&format=json", "item_add_response"},
        {"method=zanvel.vas.service.getServTimes", "vas_service_getServTimes_response"},
        {"method=zanvel%2Etime%2Eget&v=2.0", "time_get_response"},
        {"method=x", "x_response"},
        {"xmethod=zanvel.time.get&v=2.0", ""},
        {"method=&v=2.0", ""},
        {"method=zanvel.", ""},
        {"", ""},
    };
    for (const KeyCase& c : cases)
        EXPECT_EQ(CTcpOpAnswers::AnswerKeyOfRequest(c.text), c.key) << c.text;
}

TEST(TcpOpAnswers, AnswerKeyIsTheFirstRootResponseMember) {
    // The text need not be whole JSON: the answer cut off inside its title still gives its key,
    // which stands before the cut. Members of the root object without the ending are passed over,
    // and names deeper down do not count, so "x_response" inside "list" loses to the later
    // "item_add_response".
    const KeyCase cases[] = {
        {R"({"time_get_response":{"time":"2024-05-01 10:00:00"}})", "time_get_response"},
        {R"({"error_response":{"code":7}})", "error_response"},
        {R"(  {"request_id":"5","list":[{"x_response":1}],"item_add_response":{}})", "item_add_response"},
        {R"({"item_get_response":{"item":{"title":"cut short)", "item_get_response"},
        {R"({"outer":{"item_add_response":1}})", ""},
        {R"([{"item_add_response":1}])", ""},
        {R"({"_response":1})", ""},
        {"not json", ""},
        {"", ""},
    };
    for (const KeyCase& c : cases)
        EXPECT_EQ(CTcpOpAnswers::AnswerKeyOfAnswer(c.text), c.key) << c.text;
}

TEST(TcpOpAnswers, TheWaitingRequestTakesOnlyItsOwnAnswer) {
    // Answers are expected in the order of the requests. With one item.add given up and another
    // waiting, the first item_add_response or refusal belongs to the old request and the second to
    // the waiting one. With user.get and time.get owed, a time answer is dropped, the item answer
    // is taken, and nothing is owed at the end. An empty text with result -1 goes to the waiting
    // request and leaves the owed one owed, while an unreadable text with result 502 settles the
    // oldest owed one.
    const std::vector<Scenario> scenarios = {
        {"its own answer", {Send("zanvel.item.add"), Take(kItemAdd1)}, 0},
        {"its own refusal", {Send("zanvel.item.add"), Take(kRefused)}, 0},
        {"another method's answer with nothing owed", {Send("zanvel.item.add"), Drop(kTime), Take(kItemAdd1)}, 0},
        {"an answer while nothing waits", {Drop(kItemAdd1), Send("zanvel.item.add"), Take(kItemAdd2)}, 0},
        {"late answer of another method",
         {Send("zanvel.time.get"), Give(), Send("zanvel.item.add"), Drop(kTime), Take(kItemAdd1)},
         0},
        {"late answer of the same method",
         {Send("zanvel.item.add"), Give(), Send("zanvel.item.add"), Drop(kItemAdd1), Take(kItemAdd2)},
         0},
        {"late refusal of the same method",
         {Send("zanvel.item.add"), Give(), Send("zanvel.item.add"), Drop(kRefused), Take(kItemAdd2)},
         0},
        {"late answer to a request of another method that gets a refusal",
         {Send("zanvel.time.get"), Give(), Send("zanvel.item.add"), Drop(kTime), Take(kRefused)},
         0},
        {"two late answers in order",
         {Send("zanvel.item.add"), Give(), Send("zanvel.time.get"), Give(), Send("zanvel.item.add"), Drop(kItemAdd1),
          Drop(kTime), Take(kItemAdd2)},
         0},
        {"a later owed answer passes over the ones that never came",
         {Send("zanvel.user.get"), Give(), Send("zanvel.time.get"), Give(), Send("zanvel.item.add"), Drop(kTime),
          Take(kItemAdd1)},
         0},
        {"its own answer passes over the owed ones that never came",
         {Send("zanvel.time.get"), Give(), Send("zanvel.item.add"), Take(kItemAdd1), Send("zanvel.time.get"),
          Take(kTime)},
         0},
        {"a send failure is the waiting request's even with answers owed",
         {Send("zanvel.time.get"), Give(), Send("zanvel.item.add"), Take("", -1)},
         1},
        {"an answer taken just before giving up owes nothing",
         {Send("zanvel.item.add"), Take(kItemAdd1), Give(), Send("zanvel.item.add"), Take(kItemAdd2)},
         0},
        {"a withdrawn request owes nothing",
         {Send("zanvel.item.add"), {Step::Withdraw, {}}, Send("zanvel.item.add"), Take(kRefused)},
         0},
        {"a lost connection owes nothing",
         {Send("zanvel.item.add"), Give(), {Step::Forget, {}}, Send("zanvel.item.add"), Take(kRefused)},
         0},
        {"a request waiting when the connection is lost owes nothing",
         {Send("zanvel.item.add"), {Step::Forget, {}}, Give(), Send("zanvel.user.get"), Take(kRefused)},
         0},
        {"a request without a method takes what comes", {{Step::Begin, "v=2.0"}, Take(kUser)}, 0},
        {"an unreadable answer is the oldest owed one's",
         {Send("zanvel.item.add"), Give(), Send("zanvel.item.add"), Drop("<html>busy</html>", 502),
          Take("<html>busy</html>", 502)},
         0},
    };
    for (const Scenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        // Book and waiter are made anew here, so no owed request or signal passes from one
        // scenario to the next.
        CTcpOpAnswers answers;
        CWaitForEvent waiter;
        for (std::size_t i = 0; i < scenario.steps.size(); ++i) {
            SCOPED_TRACE(i);
            const Step& step = scenario.steps[i];
            switch (step.kind) {
            case Step::Begin:
                // Arming comes before Begin, so the waiter is already set for this request when
                // the book can first hand it an answer.
                waiter.Arm();
                answers.Begin(CTcpOpAnswers::AnswerKeyOfRequest(step.text));
                break;
            case Step::GiveUp:
                answers.GiveUp();
                break;
            case Step::Withdraw:
                answers.Withdraw();
                break;
            case Step::Forget:
                answers.Forget();
                break;
            case Step::Answer:
                EXPECT_EQ(answers.Offer(step.result, step.text, waiter), step.taken);
                if (step.taken) {
                    // A wait of 0 does not block; it only asks whether Offer has signalled. The
                    // assertion ends the whole test on failure, since text and result mean nothing
                    // without a signal.
                    ASSERT_EQ(waiter.Wait(0), CWaitForEvent::EOutcome::Signalled);
                    EXPECT_EQ(waiter.Text(), step.text);
                    EXPECT_EQ(waiter.Result(), step.result);
                } else {
                    // A dropped answer must not wake the waiter, or the request would take it for
                    // its own. This also holds for a waiter not yet armed, as in the scenario that
                    // starts with an answer.
                    EXPECT_EQ(waiter.Wait(0), CWaitForEvent::EOutcome::TimedOut);
                }
                break;
            }
        }
        EXPECT_EQ(answers.OwedCount(), scenario.owedAfter);
    }
}

TEST(TcpOpAnswers, RequestsGivenUpOnAreRememberedBoundedly) {
    CTcpOpAnswers answers;
    // No answer comes for these requests, so without a bound the count would reach kMaxOwed + 10.
    for (std::size_t i = 0; i < CTcpOpAnswers::kMaxOwed + 10; ++i) {
        answers.Begin("item_add_response");
        answers.GiveUp();
    }
    EXPECT_EQ(answers.OwedCount(), CTcpOpAnswers::kMaxOwed);
    answers.GiveUp();  // nothing waits
    EXPECT_EQ(answers.OwedCount(), CTcpOpAnswers::kMaxOwed);
}
