// The converter's frame: the typed getters, error answers, unusable answers and its log; and, for every
// method, what each kind of answer fixture gives as result code, message and log.

#include "Network/ZopJsonConverter.h"
#include "Network/ZopValueFaults.h"
#include "common/MainLanguage.h"

#include "ZopTestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>

using namespace zoptest;

namespace {

// Meant for well-formed literals written in the tests. Answers as they arrive from outside go
// through a converter's Parse methods instead, which take the raw text.
ZopJsonValue Json(const char* text) { return ZopJsonValue::parse(text); }

// ---- getters

TEST(ZopJsonConverterGetters, IntKeepsTheLow32BitsAndInt64TheWholeValue) {
    // "a" is 2^32 + 1, so its low 32 bits are 1. "c" is 2^53 + 1, the first integer a double
    // cannot hold: it would come back as 9007199254740992.
    const ZopJsonValue object = Json(R"({"a": 4294967297, "b": -1, "c": 9007199254740993, "d": -4294967297})");
    int32_t small = 0;
    int64_t large = 0;
    EXPECT_TRUE(ZopJsonConverter::GetInt(object, "a", small));
    EXPECT_EQ(small, 1);
    EXPECT_TRUE(ZopJsonConverter::GetInt64(object, "a", large));
    EXPECT_EQ(large, 4294967297LL);
    EXPECT_TRUE(ZopJsonConverter::GetInt(object, "b", small));
    EXPECT_EQ(small, -1);
    EXPECT_TRUE(ZopJsonConverter::GetInt64(object, "c", large));
    EXPECT_EQ(large, 9007199254740993LL);  // above 2^53: no trip through a double
    EXPECT_TRUE(ZopJsonConverter::GetInt(object, "d", small));
    EXPECT_EQ(small, -1);  // low 32 bits of -(2^32 + 1)
}

// Each getter is tried on each key. A refusal must show in the return value and must also leave
// the output as it was, because callers can then preset a default and ignore the result.
TEST(ZopJsonConverterGetters, AbsentNullAndWrongTypesLeaveTheOutputAlone) {
    // The numbers sit on the edges of the signed 64-bit range: "max" is 2^63 - 1 and "min" is
    // -2^63, both accepted; "unsigned" is 2^63, one too many, and "huge" is 2^64, beyond even an
    // unsigned 64-bit integer. "text" and "real" both look like 12 but are not JSON integers, so
    // no conversion is expected.
    const ZopJsonValue object = Json(R"({"null": null, "text": "12", "int": 12, "real": 12.0, "bool": true,
        "obj": {}, "arr": [], "unsigned": 9223372036854775808, "huge": 18446744073709551616,
        "max": 9223372036854775807, "min": -9223372036854775808})");
    // One row per key; each flag is the return value expected from the getter of that type.
    struct Case {
        const char* key;
        bool isInt, isInt64, isString, isBool, isObject, isArray;
    };
    // At most one type fits a key, except that an integer satisfies both integer getters. "max"
    // and "min" are true for GetInt as well, since it cuts a 64-bit integer down to its low 32
    // bits rather than refusing it.
    const Case cases[] = {
        {"missing", false, false, false, false, false, false},  {"null", false, false, false, false, false, false},
        {"text", false, false, true, false, false, false},      {"int", true, true, false, false, false, false},
        {"real", false, false, false, false, false, false},     {"bool", false, false, false, true, false, false},
        {"obj", false, false, false, false, true, false},       {"arr", false, false, false, false, false, true},
        {"unsigned", false, false, false, false, false, false}, {"huge", false, false, false, false, false, false},
        {"max", true, true, false, false, false, false},        {"min", true, true, false, false, false, false},
    };
    for (const Case& c : cases) {
        // Adds the key to the failure text; without it a failure in the loop would not tell which
        // row it came from.
        SCOPED_TRACE(c.key);
        // The outputs are set afresh for each key, so a value read from one key cannot pass for an
        // untouched one in the next. 77 occurs nowhere in the object, which makes an unwanted
        // write visible.
        int32_t i = 77;
        int64_t l = 77;
        QString s = QStringLiteral("kept");
        bool b = false;
        // Objects and arrays are handed out through a pointer, so null serves as the mark for "not
        // written".
        const ZopJsonValue* o = nullptr;
        const ZopJsonValue* a = nullptr;
        EXPECT_EQ(ZopJsonConverter::GetInt(object, c.key, i), c.isInt);
        EXPECT_EQ(ZopJsonConverter::GetInt64(object, c.key, l), c.isInt64);
        EXPECT_EQ(ZopJsonConverter::GetString(object, c.key, s), c.isString);
        EXPECT_EQ(ZopJsonConverter::GetBool(object, c.key, b), c.isBool);
        EXPECT_EQ(ZopJsonConverter::GetObject(object, c.key, o), c.isObject);
        EXPECT_EQ(ZopJsonConverter::GetArray(object, c.key, a), c.isArray);
        if (!c.isInt) {
            EXPECT_EQ(i, 77);
        }
        if (!c.isInt64) {
            EXPECT_EQ(l, 77);  // 2^63 is not wrapped round to a negative id
        }
        if (!c.isString) {
            EXPECT_EQ(s, QStringLiteral("kept"));
        }
        if (!c.isObject) {
            EXPECT_EQ(o, nullptr);
        }
    }
    // The loop checks only the return value of accepted integers. This reads the lowest one again
    // to see that the value itself arrives, sign included.
    int64_t l = 0;
    ASSERT_TRUE(ZopJsonConverter::GetInt64(object, "min", l));
    EXPECT_EQ(l, INT64_MIN);
    QString s;
    EXPECT_TRUE(ZopJsonConverter::GetString(Json(R"({"e": ""})"), "e", s));  // an empty text is present
}

// The fault list is meant for a log, so it may say which key was wrong and in what way, but must
// not repeat the data found there.
TEST(ZopJsonConverterGetters, FaultsNameTheKeyAndTheKindButNoValue) {
    // "pid" is 2^32 + 7, so GetInt keeps 7 and still records a fault. "id" is 2^64 and "u" is
    // 2^63: both are too large for int64_t, but they are described in different words.
    const ZopJsonValue object =
        Json(R"({"num": "13800000000", "id": 18446744073709551616, "pid": 4294967303, "u": 9223372036854775808})");
    // One collector is passed to several calls and gathers their faults. The argument is optional:
    // the getter tests above leave it out.
    ZopValueFaults faults;
    int64_t l = 0;
    int32_t i = 0;
    ZopJsonConverter::GetInt64(object, "num", l, &faults);
    ZopJsonConverter::GetInt64(object, "num", l, &faults);  // the same fault twice is listed once
    ZopJsonConverter::GetInt64(object, "id", l, &faults);
    ZopJsonConverter::GetInt(object, "pid", i, &faults);
    ZopJsonConverter::GetInt64(object, "u", l, &faults);
    EXPECT_EQ(i, 7);
    const QString line = faults.Describe("trade_fullinfo_get_response");
    // Faults are listed in the order in which they first occurred, separated by semicolons. The
    // ending tells a reader what became of the value: "read as absent" means that the output was
    // not written, "its low 32 bits kept" means that a shortened value is in use.
    EXPECT_EQ(line, QStringLiteral("unexpected values in trade_fullinfo_get_response: "
                                   "num is a text where an integer belongs, read as absent; "
                                   "id is a real number or an integer beyond 64 bits where an integer belongs, "
                                   "read as absent; pid is an integer beyond 32 bits, its low 32 bits kept; "
                                   "u is an integer beyond 64 bits, read as absent"));
    // The comparison above already implies this, but this line states the rule by itself and
    // should stay even if the wording of the message changes.
    EXPECT_FALSE(line.contains(QStringLiteral("13800000000")));
}

// ---- error answers

struct ErrorCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    const char* error;       // the "error_response" object
    const char* codeBefore;  // the caller's result code before the call
    const char* code;        // after
    const char* message;     // after; the caller's message was "before"
};

class ZopErrorResponse : public testing::TestWithParam<ErrorCase> {};

// Code and message are both input and output: what the caller held before can decide what comes
// back. ParseErrorResponse is called without a converter object, on the inner error object alone.
TEST_P(ZopErrorResponse, GivesCodeAndMessage) {
    const ErrorCase& c = GetParam();
    QString code = QString::fromUtf8(c.codeBefore);
    QString message = QStringLiteral("before");
    ZopJsonConverter::ParseErrorResponse(ZopJsonValue::parse(c.error), code, message);
    EXPECT_EQ(code, QString::fromUtf8(c.code));
    EXPECT_EQ(message, QString::fromUtf8(c.message));
}

// An integer "code" gives "code:N,subcode:S", with S empty if there is no text "sub_code". A
// "sub_code" without a usable "code" is dropped. For the message, "sub_msg" goes before "msg" as
// soon as it is present, even when empty. Without a usable code the caller's code stays, unless it
// was "1000", which turns into "1001". As an example of a long code, 4294967323 is 2^32 + 27 and
// therefore reads as 27.
const ErrorCase kErrorCases[] = {
    {"CodeMsgAndSubCode", R"({"code": 27, "msg": "Invalid session", "sub_code": "isv.expired"})", "",
     "code:27,subcode:isv.expired", "Invalid session"},
    {"EmptySubMsgWins", R"({"code": 15, "msg": "Remote service error", "sub_msg": ""})", "", "code:15,subcode:", ""},
    {"SubMsgBeforeMsg", R"({"code": 7, "msg": "m", "sub_code": "s", "sub_msg": "宝贝不存在"})", "", "code:7,subcode:s",
     "宝贝不存在"},
    {"NegativeCode", R"({"code": -3})", "", "code:-3,subcode:", "before"},
    {"CodeOfMoreThan32Bits", R"({"code": 4294967323})", "", "code:27,subcode:", "before"},
    {"OnlyMsgKeepsTheCallersCode", R"({"msg": "only a message"})", "previous", "previous", "only a message"},
    {"NullCodeIsAbsent", R"({"code": null, "msg": "m", "sub_code": "s"})", "previous", "previous", "m"},
    // An error answer never reads as a success, whatever the caller's variable held.
    {"OnlyMsgAfterASuccess", R"({"msg": "only a message"})", "1000", "1001", "only a message"},
    {"NothingAfterASuccess", R"({})", "1000", "1001", "ZOP RET : unknown error!"},
    {"TextCodeAfterASuccess", R"({"code": "27", "msg": "m"})", "1000", "1001", "m"},
    {"RealCodeAfterASuccess", R"({"code": 27.5})", "1000", "1001", "ZOP RET : unknown error!"},
    {"NumericSubCodeIsNotAppended", R"({"code": 27, "sub_code": 5})", "", "code:27,subcode:", "before"},
};

// The lambda names each test after its row, so a failure shows the case name instead of an index.
INSTANTIATE_TEST_SUITE_P(Cases, ZopErrorResponse, testing::ValuesIn(kErrorCases),
                         [](const testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

// ---- the frame on unusual answers

// An answer that is not JSON at all names the method it answered rather than "unknown error".
constexpr const char* kNotJson = "not JSON";

// Builds the expected text from the built-in message table, so a new wording there needs no change
// in these tests.
QString NotJsonMessage(const QString& method) {
    return FormatMessageText(CMainLanguage::BuiltIn(), &SMessageTexts::AnswerNotJson, {method});
}

struct FrameCase {
    const char* name;
    const char* text;
    const char* code;
    // Either the expected text or the constant kNotJson itself. The test compares the pointer, not
    // the characters, so a row must use the constant and not a literal with the same words.
    const char* message;
    const char* logged;  // the one log line, or null for none
};

class ZopAnswerFrame : public testing::TestWithParam<FrameCase> {};

TEST_P(ZopAnswerFrame, ReadsTheAnswerAsAWhole) {
    const FrameCase& c = GetParam();
    QString time = QStringLiteral("kept");
    // Starting from the success code proves that a failed parse overwrites it; a code left alone
    // would read as a success.
    QString code = QStringLiteral("1000");
    QString message = QStringLiteral("before");
    {
        // The block destroys the converter before the log is read, so whatever it writes up to its
        // end is counted.
        ZopJsonConverter converter;
        // Must come before the parse call, which receives only the text. The name given here is
        // the one that appears in the message for an answer that is not JSON.
        converter.NoteAnswerOf(QStringLiteral("zanvel.time.get"));
        converter.ParseServerTime(QString::fromUtf8(c.text), time, code, message);
    }
    EXPECT_EQ(code, QString::fromUtf8(c.code));
    EXPECT_EQ(message,
              c.message == kNotJson ? NotJsonMessage(QStringLiteral("zanvel.time.get")) : QString::fromUtf8(c.message));
    // After a failure the caller's data must be as it was before the call, not cleared.
    if (code != kSuccess) {
        EXPECT_EQ(time, QStringLiteral("kept"));
    }
    const QStringList log = LogMessages();
    if (c.logged) {
        // ASSERT rather than EXPECT, because log[0] may not be read when the log is empty.
        ASSERT_EQ(log.size(), 1);
        EXPECT_EQ(log[0], QString::fromUtf8(c.logged));
    } else {
        EXPECT_TRUE(log.isEmpty()) << log.join(u'\n').toStdString();
    }
}

// Three outcomes occur. Text that does not parse as JSON gives "1001" and the not-JSON message,
// with no log line. JSON without a usable answer or error object gives "1001" and "unknown error",
// and the answer itself is logged. An answer object, even an empty one, is a success and wins over
// an error object beside it. Line breaks are logged as spaces: in OtherRootKey the three
// characters CR, LF and space become three spaces, keeping the log entry on one line.
const FrameCase kFrameCases[] = {
    {"EmptyObjectIsLogged", "{}", "1001", "ZOP RET : unknown error!", "{}"},
    {"EmptyText", "", "1001", kNotJson, nullptr},
    {"HtmlPage", "<html><body>502 Bad Gateway</body></html>", "1001", kNotJson, nullptr},
    {"TrailingGarbage", R"({"time_get_response": {"time": "t"}} x)", "1001", kNotJson, nullptr},
    {"TopLevelArray", R"([{"time_get_response": {"time": "t"}}])", "1001", "ZOP RET : unknown error!",
     R"([{"time_get_response": {"time": "t"}}])"},
    {"TopLevelNumber", "42", "1001", "ZOP RET : unknown error!", "42"},
    {"OtherRootKey", "{\"other_response\":\r\n {\"time\": \"t\"}}", "1001", "ZOP RET : unknown error!",
     "{\"other_response\":   {\"time\": \"t\"}}"},
    {"AnswerAndErrorIsASuccess", R"({"time_get_response": {"time": "t"}, "error_response": {"code": 27, "msg": "m"}})",
     "1000", "ZOP RET : success!", nullptr},
    {"EmptyAnswerObjectIsASuccess", R"({"time_get_response": {}})", "1000", "ZOP RET : success!", nullptr},
    {"ByteOrderMark", "\xEF\xBB\xBF{\"time_get_response\": {\"time\": \"t\"}}", "1000", "ZOP RET : success!", nullptr},
    {"NullAnswerObjectIsAbsent", R"({"time_get_response": null})", "1001", "ZOP RET : unknown error!",
     R"({"time_get_response": null})"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ZopAnswerFrame, testing::ValuesIn(kFrameCases),
                         [](const testing::TestParamInfo<FrameCase>& info) { return std::string(info.param.name); });

// A root key that is present with the wrong type is treated like a missing one, but leaves a
// second log line that says why.
TEST(ZopAnswerFrame, AnAnswerOrErrorObjectOfAnotherTypeIsUnusableAndLoggedWithTheFault) {
    QString time, code, message;
    {
        // The same converter reads both answers, so this also shows that the faults of the first
        // are not repeated in the line for the second.
        ZopJsonConverter converter;
        converter.ParseServerTime(QStringLiteral(R"({"time_get_response": "t"})"), time, code, message);
        EXPECT_EQ(code, kUnknown);
        EXPECT_EQ(message, kUnknownMessage);
        // The second answer has to replace a success; without this line the code would still hold
        // the unknown code from the first answer, and the check would prove nothing.
        code = kSuccess;
        converter.ParseServerTime(QStringLiteral(R"({"error_response": ["expired"]})"), time, code, message);
        EXPECT_EQ(code, kUnknown);
    }
    const QStringList log = LogMessages();
    // Two lines for each answer: first the answer text, then its faults.
    ASSERT_EQ(log.size(), 4);
    EXPECT_EQ(log[0], QStringLiteral(R"({"time_get_response": "t"})"));
    EXPECT_EQ(log[1], QStringLiteral("unexpected values in time_get_response: time_get_response is a text where an "
                                     "object belongs, read as absent"));
    EXPECT_EQ(log[2], QStringLiteral(R"({"error_response": ["expired"]})"));
    // The prefix names the answer object that ParseServerTime looks for, even though the faulty
    // key is "error_response".
    EXPECT_EQ(log[3], QStringLiteral("unexpected values in time_get_response: error_response is an array where an "
                                     "object belongs, read as absent"));
}

// Depth in an answer is under the control of whoever sends it. Code that calls itself once per
// level could run out of stack, in parsing, in reading or in freeing the value, so the test has to
// get through to its end as well as see the right code.
TEST(ZopAnswerFrame, DeeplyNestedAnswersNeitherCrashNorSucceed) {
    // The brackets balance, so this is well-formed JSON and only its depth is unusual.
    const QString text = QString(100000, u'[') + QString(100000, u']');
    QString time, code, message;
    ZopJsonConverter converter;
    converter.ParseServerTime(text, time, code, message);
    EXPECT_EQ(code, kUnknown);
    converter.ParseServerTime(QStringLiteral("{\"a\":") + QString(100000, u'{') + QString(100001, u'}'), time, code,
                              message);
    EXPECT_EQ(code, kUnknown);
}

// An unusable answer is written to the log for diagnosis, and a trade answer holds personal
// details. The structure and harmless values must survive while the personal ones are masked.
TEST(ZopAnswerFrame, AnUnusableAnswerIsLoggedWithoutBuyerData) {
    ZopTrade trade;
    QString code, message;
    {
        ZopJsonConverter converter;
        converter.ParseTradeFullInfo(
            Answer(QStringLiteral("zanvel.trade.fullinfo.get"), QStringLiteral("unknown_root.json")), trade, code,
            message);
    }
    EXPECT_EQ(code, kUnknown);
    // QString compares a null and an empty text as equal, so this holds for either.
    EXPECT_EQ(trade.tid, QString());
    const QStringList log = LogMessages();
    ASSERT_EQ(log.size(), 1);
    const QString& line = log[0];
    // Root key and status have to stay readable, since they are what explains why the answer could
    // not be used. A masked entry keeps its key and shows *** as its value.
    EXPECT_TRUE(line.contains(QStringLiteral("\"trade_get_response\"")));
    EXPECT_TRUE(line.contains(QStringLiteral("\"status\": \"TRADE_FINISHED\"")));
    EXPECT_TRUE(line.contains(QStringLiteral("\"buyer_nick\": \"***\"")));
    // Looks for the values themselves anywhere in the line, so a detail that turned up under an
    // unexpected key would be found too.
    for (const char* value : {"buyer_wang", "王小明", "文三路", "13800000000", "0571-88888888", "wang@example.com"})
        EXPECT_FALSE(line.contains(QString::fromUtf8(value))) << value;
    EXPECT_FALSE(line.contains(u'\n'));
}

// ---- every method and each kind of fixture

// Runs one parse operation on an answer with throwaway outputs.
using Run = std::function<void(ZopJsonConverter&, const QString& text, QString& code, QString& message)>;

// One row ties a folder of fixtures to the parse method that reads them. A folder may occur in
// several rows, and so may a reader.
struct Method {
    // Serves both as the fixture folder and as the method name given to NoteAnswerOf.
    const char* folder;
    // Used only in the test's name, where it tells apart rows with the same folder, such as
    // ParseNumberIds and ParseItem for zanvel.item.get.
    const char* reader;
    // Hides the differing output types behind one signature, so a single test body can drive all
    // the rows.
    Run run;
    // What the folder's error.json must produce, in the form that ParseErrorResponse builds.
    const char* errorCode;
    const char* errorMessage;
};

// Shared by the many rows whose error fixture gives the same code and message.
const char kSessionCode[] = "code:27,subcode:isv.session-expired";
const char kSessionMessage[] = "会话已过期，请重新登录";

// Output is deduced from the member function's signature, so a row needs only the method's
// address. The braces value-initialise the output, so plain numbers start at zero, and it is
// dropped after the call because these tests look only at code, message and log.
template <class Output>
Run With(void (ZopJsonConverter::*parse)(const QString&, Output&, QString&, QString&)) {
    return [parse](ZopJsonConverter& c, const QString& text, QString& code, QString& message) {
        Output output{};
        (c.*parse)(text, output, code, message);
    };
}

// Chosen by the number of parameters when a method fills two outputs.
template <class Output1, class Output2>
Run With(void (ZopJsonConverter::*parse)(const QString&, Output1&, Output2&, QString&, QString&)) {
    return [parse](ZopJsonConverter& c, const QString& text, QString& code, QString& message) {
        Output1 output1{};
        Output2 output2{};
        (c.*parse)(text, output1, output2, code, message);
    };
}

// For methods that take an integer before the text. The fixed 1512 only fills that parameter;
// these tests check nothing that was derived from it.
template <class Output1, class Output2>
Run WithCid(void (ZopJsonConverter::*parse)(int64_t, const QString&, Output1&, Output2&, QString&, QString&)) {
    return [parse](ZopJsonConverter& c, const QString& text, QString& code, QString& message) {
        Output1 output1{};
        Output2 output2{};
        (c.*parse)(1512, text, output1, output2, code, message);
    };
}

// The same for methods with a single output.
template <class Output>
Run WithCid(void (ZopJsonConverter::*parse)(int64_t, const QString&, Output&, QString&, QString&)) {
    return [parse](ZopJsonConverter& c, const QString& text, QString& code, QString& message) {
        Output output{};
        (c.*parse)(1512, text, output, code, message);
    };
}

// Built on the first call, so the table exists whenever the test generator asks for its size,
// whatever the order in which static objects are set up. The tests refer to rows by index.
const std::vector<Method>& Methods() {
    using C = ZopJsonConverter;
    // Each new row adds five tests and needs its folder to hold the five files named in FileOf.
    // The expected error is given per row because the error fixtures differ.
    static const std::vector<Method> methods = {
        {"zanvel.time.get", "ParseServerTime", With(&C::ParseServerTime), kSessionCode, kSessionMessage},
        {"zanvel.user.get", "ParseUser",
         [](C& c, const QString& text, QString& code, QString& message) {
             // ParseUser takes a second input text besides the answer, so it is called here with a
             // fixed one instead of through With.
             ZopUserRecord user;
             c.ParseUser(text, QStringLiteral("seller_one"), user, code, message);
         },
         kSessionCode, kSessionMessage},
        {"zanvel.product.get", "ParseProductByProps", WithCid(&C::ParseProductByProps), kSessionCode, kSessionMessage},
        {"zanvel.product.get", "ParseProductById", WithCid(&C::ParseProductById), kSessionCode, kSessionMessage},
        {"zanvel.delivery.send", "ParseDeliverySend", With(&C::ParseDeliverySend),
         "code:15,subcode:isv.logistics-offline-service-error:B04", "运单号不符合规则或已经被使用"},
        {"zanvel.delivery.cod.send", "ParseDeliveryCodSend", With(&C::ParseDeliveryCodSend), kSessionCode,
         kSessionMessage},
        {"zanvel.traderate.list.add", "ParseTradeRateAdd", With(&C::ParseTradeRateAdd), kSessionCode, kSessionMessage},
        {"zanvel.item.vip.add", "ParseItemAdd", With(&C::ParseItemAdd), "code:530,subcode:isv.item-service-error",
         "Item service unavailable:您所传入的商品主图url不属于您的图片空间"},
        {"zanvel.item.vip.update", "ParseItemUpdate", With(&C::ParseItemUpdate),
         "code:530,subcode:isv.item-service-error", "Item service unavailable:您所传入的商品主图url不属于您的图片空间"},
        {"zanvel.item.video.upload", "ParseItemVideoUpload", With(&C::ParseItemVideoUpload), kSessionCode,
         kSessionMessage},
        {"zanvel.item.video.delete", "ParseItemVideoDelete", With(&C::ParseItemVideoDelete), kSessionCode,
         kSessionMessage},
        {"zanvel.item.joint.img", "ParseItemImageJoint", With(&C::ParseItemImageJoint),
         "code:530,subcode:isv.picture-url-error", "picture url is error"},
        {"zanvel.item.joint.propimg", "ParseItemImageJoint", With(&C::ParseItemImageJoint),
         "code:530,subcode:isv.picture-url-error", "picture url is error"},
        {"zanvel.item.img.upload", "ParseItemImageUpload", With(&C::ParseItemImageUpload), kSessionCode,
         kSessionMessage},
        {"zanvel.item.propimg.upload", "ParseItemImageUpload", With(&C::ParseItemImageUpload), kSessionCode,
         kSessionMessage},
        {"zanvel.item.img.delete", "ParseItemImageDelete", With(&C::ParseItemImageDelete), kSessionCode,
         kSessionMessage},
        {"zanvel.item.propimg.delete", "ParseItemImageDelete", With(&C::ParseItemImageDelete), kSessionCode,
         kSessionMessage},
        {"zanvel.picture.upload", "ParsePictureUpload", With(&C::ParsePictureUpload), kSessionCode, kSessionMessage},
        {"zanvel.picture.delete", "ParsePictureDelete", With(&C::ParsePictureDelete), kSessionCode, kSessionMessage},
        {"zanvel.vas.service.getServTimes", "ParseServiceTimes", With(&C::ParseServiceTimes), "code:15,subcode:", ""},
        {"zanvel.item.get", "ParseNumberIds", With(&C::ParseNumberIds),
         "code:7,subcode:isv.item-not-exist:invalid-numIid-or-iid", "宝贝不存在"},
        {"zanvel.item.get", "ParseItem", With(&C::ParseItem), "code:7,subcode:isv.item-not-exist:invalid-numIid-or-iid",
         "宝贝不存在"},
        {"zanvel.items.download", "ParseItemsDownload", With(&C::ParseItemsDownload), kSessionCode, kSessionMessage},
        {"zanvel.items.onsale.get", "ParseItemsOnsale", With(&C::ParseItemsOnsale), kSessionCode, kSessionMessage},
        {"zanvel.items.inventory.get", "ParseItemsInventory", With(&C::ParseItemsInventory), kSessionCode,
         kSessionMessage},
        {"zanvel.itemcats.get", "ParseItemCats", With(&C::ParseItemCats), kSessionCode, kSessionMessage},
        {"zanvel.itemcats.authorize.get", "ParseItemCatsAuthorize", With(&C::ParseItemCatsAuthorize), kSessionCode,
         kSessionMessage},
        {"zanvel.itemprops.get", "ParseItemProps", WithCid(&C::ParseItemProps), kSessionCode, kSessionMessage},
        {"zanvel.itempropvalues.get", "ParseItemPropValues", WithCid(&C::ParseItemPropValues), kSessionCode,
         kSessionMessage},
        {"zanvel.products.search", "ParseProductsSearch", WithCid(&C::ParseProductsSearch), kSessionCode,
         kSessionMessage},
        {"zanvel.sellercats.list.get", "ParseSellerCats", With(&C::ParseSellerCats), kSessionCode, kSessionMessage},
        {"zanvel.delivery.templates.get", "ParseDeliveryTemplates", With(&C::ParseDeliveryTemplates), kSessionCode,
         kSessionMessage},
        {"zanvel.trade.fullinfo.get", "ParseTradeFullInfo", With(&C::ParseTradeFullInfo), kSessionCode,
         kSessionMessage},
        {"zanvel.trades.sold.increment.get", "ParseTradesSoldIncrement", With(&C::ParseTradesSoldIncrement),
         kSessionCode, kSessionMessage},
        {"zanvel.logistics.companies.get", "ParseLogisticsCompanies", With(&C::ParseLogisticsCompanies), kSessionCode,
         kSessionMessage},
        {"zanvel.suites.get", "ParseSuites", With(&C::ParseSuites), "code:630,subcode:isv.suite-not-subscribed",
         "Suite not subscribed"},
        {"zanvel.picture.get", "ParsePicture", With(&C::ParsePicture), kSessionCode, kSessionMessage},
        {"zanvel.picture.category.get", "ParsePictureCategories", With(&C::ParsePictureCategories), kSessionCode,
         kSessionMessage},
        {"zanvel.itemcat.features.get", "ParseItemCatFeatures", With(&C::ParseItemCatFeatures), kSessionCode,
         kSessionMessage},
    };
    return methods;
}

// A new kind needs a file name in FileOf, a branch in the test below and an entry in
// testing::Values; without the last it is never run.
enum class Kind { Success, Error, MissingKeys, WrongTypes, HtmlPage };

const char* FileOf(Kind kind) {
    switch (kind) {
    case Kind::Success:
        return "success.json";
    case Kind::Error:
        return "error.json";
    case Kind::MissingKeys:
        return "missing_keys.json";
    case Kind::WrongTypes:
        return "wrong_types.json";
    case Kind::HtmlPage:
        return "html_page.html";
    }
    // Each enumerator returns inside the switch; this line gives the function a result on the path
    // after it.
    return "";
}

// The parameter is a row index into Methods() and the kind of fixture.
class ZopMethodFixtures : public testing::TestWithParam<std::tuple<size_t, Kind>> {};

TEST_P(ZopMethodFixtures, GiveTheResultOfTheirKind) {
    const Method& method = Methods()[std::get<0>(GetParam())];
    const Kind kind = std::get<1>(GetParam());
    const QString text = Answer(QString::fromUtf8(method.folder), QString::fromUtf8(FileOf(kind)));
    // This start value is neither a success nor any of the expected errors, so every kind has to
    // write both code and message to pass.
    QString code = QStringLiteral("before");
    QString message = QStringLiteral("before");
    {
        ZopJsonConverter converter;
        converter.NoteAnswerOf(QString::fromUtf8(method.folder));
        method.run(converter, text, code, message);
    }
    const QStringList log = LogMessages();
    switch (kind) {
    case Kind::Success:
    // An answer with missing keys is a plain success: absent values are not faults and leave
    // nothing in the log.
    case Kind::MissingKeys:
        EXPECT_EQ(code, kSuccess);
        EXPECT_EQ(message, kSuccessMessage);
        EXPECT_TRUE(log.isEmpty()) << log.join(u'\n').toStdString();
        break;
    case Kind::WrongTypes:
        // Nothing stops the parse; what did not fit is named in one line.
        EXPECT_EQ(code, kSuccess);
        EXPECT_EQ(message, kSuccessMessage);
        // However many values are wrong in the fixture, they share one line. The count is asserted
        // first because the next line reads log[0].
        ASSERT_EQ(log.size(), 1);
        EXPECT_TRUE(log[0].startsWith(QStringLiteral("unexpected values in "))) << log[0].toStdString();
        break;
    case Kind::Error:
        EXPECT_EQ(code, QString::fromUtf8(method.errorCode));
        EXPECT_EQ(message, QString::fromUtf8(method.errorMessage));
        // An error reported by the service is handed to the caller through code and message and is
        // not logged as well.
        EXPECT_TRUE(log.isEmpty()) << log.join(u'\n').toStdString();
        break;
    case Kind::HtmlPage:
        // Every method's answer that is not JSON says so and names the method.
        EXPECT_EQ(code, kUnknown);
        // Some readers serve two methods, such as ParseItemImageJoint, so the name in the message
        // has to come from NoteAnswerOf and not from the reader.
        EXPECT_EQ(message, NotJsonMessage(QString::fromUtf8(method.folder)));
        EXPECT_TRUE(log.isEmpty()) << log.join(u'\n').toStdString();
        break;
    }
}

// Combine pairs each row with each of the five kinds. The end of Range is exclusive, so the last
// index is size() - 1.
INSTANTIATE_TEST_SUITE_P(
    EveryMethod, ZopMethodFixtures,
    testing::Combine(testing::Range(size_t(0), Methods().size()),
                     testing::Values(Kind::Success, Kind::Error, Kind::MissingKeys, Kind::WrongTypes, Kind::HtmlPage)),
    [](const testing::TestParamInfo<std::tuple<size_t, Kind>>& info) {
        const Method& method = Methods()[std::get<0>(info.param)];
        // The joined text, for example zanvel.time.get_ParseServerTime_success.json, has dots,
        // which GoogleTest does not accept in a parameter name, so it goes through ParamName
        // first. Folder, reader and file are all needed to keep the names unique.
        return ParamName(std::string(method.folder) + "_" + method.reader + "_" + FileOf(std::get<1>(info.param)));
    });

}  // namespace
