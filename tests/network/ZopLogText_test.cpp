// The text of an unusable answer as the log keeps it: whole, on one line, without buyer data or secrets.

#include "Network/ZopLogText.h"

#include <gtest/gtest.h>

namespace {

// Checks how an answer is made fit for the log: the text is copied as it stands, values under
// private keys become "***", and line breaks become spaces. The first test compares whole texts,
// the second feeds extreme and cut-off input, and the last asks IsPrivateAnswerKey directly which
// key names count as private.
TEST(ZopAnswerTextForLog, KeepsTheAnswerButHidesPrivateValues) {
    // `answer` is the raw text and `logged` the exact text expected; `name` is printed when a case
    // fails.
    struct Case {
        const char* name;
        const char* answer;
        const char* logged;
    };
    // Spacing is part of the expectation. Each CR and each LF turns into one space, so CR LF plus
    // two spaces of indent gives four spaces before "a", and LF plus two gives three before "b". A
    // private value is replaced whole, be it text, number or object, and always by a quoted "***",
    // while null stays. An escaped key is matched by its decoded name but copied in its own
    // spelling.
    const Case cases[] = {
        {"EmptyObject", "{}", "{}"},
        {"Unchanged", R"({"a": [1, 2.5, true, null], "b": {"c": "d"}})",
         R"({"a": [1, 2.5, true, null], "b": {"c": "d"}})"},
        {"OneLine", "{\r\n  \"a\": 1,\n  \"b\": \"x\"\r\n}", "{    \"a\": 1,   \"b\": \"x\"  }"},
        {"BuyerAndReceiverTexts", R"({"buyer_nick": "wang", "receiver_mobile": "138", "status": "ok"})",
         R"({"buyer_nick": "***", "receiver_mobile": "***", "status": "ok"})"},
        {"NumbersAndObjects", R"({"receiver_phone": 13800000000, "buyer_info": {"name": "w", "a": [1]}, "x": 1})",
         R"({"receiver_phone": "***", "buyer_info": "***", "x": 1})"},
        {"NullStaysNull", R"({"buyer_email": null})", R"({"buyer_email": null})"},
        {"CaseAndEscapes", R"({"Receiver_Name": "w", "buyer\u005faddress": "x"})",
         R"({"Receiver_Name": "***", "buyer\u005faddress": "***"})"},
        {"InvoiceFetcherAndSecrets",
         R"({"invoice_name": "w", "fetcher_phone": "1", "session_key": "s", "app_secret": "s", "access_token": "t", "password": "p"})",
         R"({"invoice_name": "***", "fetcher_phone": "***", "session_key": "***", "app_secret": "***", "access_token": "***", "password": "***"})"},
        {"KeysAsValuesAreNotKeys", R"({"a": "buyer_nick", "b": ["receiver_name", "x"]})",
         R"({"a": "buyer_nick", "b": ["receiver_name", "x"]})"},
        {"QuotesAndBracesInsideStrings", R"({"buyer_nick": "a\"}b", "receiver_address": {"s": "}\"{"}, "ok": "}"})",
         R"({"buyer_nick": "***", "receiver_address": "***", "ok": "}"})"},
        {"SellerDataStays", R"({"nick": "seller_one", "seller_memo": "memo", "title": "T恤"})",
         R"({"nick": "seller_one", "seller_memo": "memo", "title": "T恤"})"},
        {"NotJsonIsCopied", "<html>\r\n<body>x</body>", "<html>  <body>x</body>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZopAnswerTextForLog(QString::fromUtf8(c.answer)), QString::fromUtf8(c.logged)) << c.name;
}

TEST(ZopAnswerTextForLog, DeepNestingAndCutTextsDoNotBreakIt) {
    // 200000 nested arrays under a private key. Skipping the value with one function call per
    // level could exhaust the stack.
    const QString deep = QStringLiteral("{\"buyer_nick\":") + QString(200000, u'[') + QString(200000, u']') + u'}';
    // The whole nested value collapses to one mark, and the closing brace after it must still be
    // found.
    EXPECT_EQ(ZopAnswerTextForLog(deep), QStringLiteral("{\"buyer_nick\":\"***\"}"));
    // The texts end inside a string, after a colon, after a key, at a lone quote, after a
    // backslash and inside an unclosed object. Each is a place where a scanner could read past the
    // end.
    for (const char* cut : {"{\"buyer_nick\": \"abc", "{\"buyer_nick\":", "{\"buyer_nick\"", "\"", "{\"a\\",
                            "{\"buyer_nick\": {\"x\": \"}"})
        ZopAnswerTextForLog(QString::fromUtf8(cut));  // no crash, whatever it makes of them
}

TEST(IsPrivateAnswerKey, BuyerReceiverAndSecretKeys) {
    // "SessionKey" shows that case does not matter, and "session" that this word is private even
    // without a suffix.
    for (const char* key : {"buyer_nick", "buyer_email", "buyer_message", "receiver_zip", "fetcher_name",
                            "invoice_name", "session", "SessionKey", "app_secret", "refresh_token", "login_password"})
        EXPECT_TRUE(IsPrivateAnswerKey(QString::fromUtf8(key))) << key;
    // "buyer" and "receiver" alone are not private although "buyer_nick" and "receiver_zip" are:
    // the underscore belongs to what is matched.
    for (const char* key : {"nick", "title", "seller_memo", "status", "buyer", "receiver", "tid", "created"})
        EXPECT_FALSE(IsPrivateAnswerKey(QString::fromUtf8(key))) << key;
}

}  // namespace
