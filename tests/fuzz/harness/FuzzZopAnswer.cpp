// The marketplace's answers: the first byte picks one of the converter's answer kinds (the list below,
// whose order the corpus depends on: add new kinds at its end), the rest is the answer body as the
// network controller hands it over (UTF-8 turned into UTF-16).
//
// Whatever the body, the parse ends without an exception, with a result code of one of the three forms
// ("1000" with the success message, "1001", or "code:<number>,subcode:<text>"); and a body that is JSON
// gives the same result as the same JSON written out anew: the converter reads values, never the text.

#include "FuzzCheck.h"
#include "FuzzHarness.h"

#include "Network/ZopJsonConverter.h"

#include <QRegularExpression>

#include <nlohmann/json.hpp>

#include <functional>

namespace {

using C = ZopJsonConverter;
using Run = std::function<void(C& c, const QString& text, QString& code, QString& message)>;

template <class Output>
Run With(void (C::*parse)(const QString&, Output&, QString&, QString&)) {
    return [parse](C& c, const QString& text, QString& code, QString& message) {
        Output output{};
        (c.*parse)(text, output, code, message);
    };
}

template <class Output1, class Output2>
Run With(void (C::*parse)(const QString&, Output1&, Output2&, QString&, QString&)) {
    return [parse](C& c, const QString& text, QString& code, QString& message) {
        Output1 output1{};
        Output2 output2{};
        (c.*parse)(text, output1, output2, code, message);
    };
}

template <class Output>
Run WithCid(void (C::*parse)(int64_t, const QString&, Output&, QString&, QString&)) {
    return [parse](C& c, const QString& text, QString& code, QString& message) {
        Output output{};
        (c.*parse)(1512, text, output, code, message);
    };
}

template <class Output1, class Output2>
Run WithCid(void (C::*parse)(int64_t, const QString&, Output1&, Output2&, QString&, QString&)) {
    return [parse](C& c, const QString& text, QString& code, QString& message) {
        Output1 output1{};
        Output2 output2{};
        (c.*parse)(1512, text, output1, output2, code, message);
    };
}

struct SKind {
    const char* name;
    Run run;
    bool framed;  // gives a result code; the three readers outside the frame give none
};

// The answer kinds, by index. tests/fuzz/make_seeds.py names the same kinds with their fixture folders.
const std::vector<SKind>& Kinds() {
    static const std::vector<SKind> kinds = {
        {"ParseServerTime", With(&C::ParseServerTime), true},
        {"ParseUser",
         [](C& c, const QString& text, QString& code, QString& message) {
             ZopUserRecord user;
             c.ParseUser(text, QStringLiteral("seller_one"), user, code, message);
         },
         true},
        {"ParseProductByProps", WithCid(&C::ParseProductByProps), true},
        {"ParseProductById", WithCid(&C::ParseProductById), true},
        {"ParseDeliverySend", With(&C::ParseDeliverySend), true},
        {"ParseDeliveryCodSend", With(&C::ParseDeliveryCodSend), true},
        {"ParseTradeRateAdd", With(&C::ParseTradeRateAdd), true},
        {"ParseItemAdd", With(&C::ParseItemAdd), true},
        {"ParseItemUpdate", With(&C::ParseItemUpdate), true},
        {"ParseItemVideoUpload", With(&C::ParseItemVideoUpload), true},
        {"ParseItemVideoDelete", With(&C::ParseItemVideoDelete), true},
        {"ParseItemImageJoint", With(&C::ParseItemImageJoint), true},
        {"ParseItemImageUpload", With(&C::ParseItemImageUpload), true},
        {"ParseItemImageDelete", With(&C::ParseItemImageDelete), true},
        {"ParsePictureUpload", With(&C::ParsePictureUpload), true},
        {"ParsePictureDelete", With(&C::ParsePictureDelete), true},
        {"ParseServiceTimes", With(&C::ParseServiceTimes), true},
        {"ParseNumberIds", With(&C::ParseNumberIds), true},
        {"ParseItem", With(&C::ParseItem), true},
        {"ParseItemsDownload", With(&C::ParseItemsDownload), true},
        {"ParseItemsOnsale", With(&C::ParseItemsOnsale), true},
        {"ParseItemsInventory", With(&C::ParseItemsInventory), true},
        {"ParseItemCats", With(&C::ParseItemCats), true},
        {"ParseItemCatsAuthorize", With(&C::ParseItemCatsAuthorize), true},
        {"ParseItemProps", WithCid(&C::ParseItemProps), true},
        {"ParseItemPropValues", WithCid(&C::ParseItemPropValues), true},
        {"ParseProductsSearch", WithCid(&C::ParseProductsSearch), true},
        {"ParseSellerCats", With(&C::ParseSellerCats), true},
        {"ParseDeliveryTemplates", With(&C::ParseDeliveryTemplates), true},
        {"ParseTradeFullInfo", With(&C::ParseTradeFullInfo), true},
        {"ParseTradesSoldIncrement", With(&C::ParseTradesSoldIncrement), true},
        {"ParseLogisticsCompanies", With(&C::ParseLogisticsCompanies), true},
        {"ParseSuites", With(&C::ParseSuites), true},
        {"ParsePicture", With(&C::ParsePicture), true},
        {"ParsePictureCategories", With(&C::ParsePictureCategories), true},
        {"ParseItemCatFeatures", With(&C::ParseItemCatFeatures), true},
        {"IsSessionInvalid",
         [](C& c, const QString& text, QString& code, QString&) {
             code = c.IsSessionInvalid(text) ? QStringLiteral("session invalid") : QStringLiteral("session valid");
         },
         false},
        {"ParseNotifyStatus",
         [](C& c, const QString& text, QString& code, QString&) { c.ParseNotifyStatus(text, code); }, false},
        {"ParseLoginTimestamp",
         [](C& c, const QString& text, QString& code, QString&) { c.ParseLoginTimestamp(text, code); }, false},
    };
    return kinds;
}

C& Converter() {
    static C converter;  // one log file for the whole run
    return converter;
}

struct SResult {
    QString code = ZopJsonConverter::kSuccessCode;  // as left by an earlier call: an error must not keep it
    QString message;
};

SResult RunKind(const SKind& kind, const QString& text) {
    SResult result;
    kind.run(Converter(), text, result.code, result.message);
    return result;
}

}  // namespace

int FuzzZopAnswer(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const SKind& kind = Kinds()[data[0] % Kinds().size()];
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const std::string where = std::string(kind.name) + " on " + FuzzQuote(text.toStdString());

    const SResult result = RunKind(kind, text);
    if (kind.framed) {
        static const QRegularExpression errorCode(QStringLiteral("^code:-?\\d+,subcode:"));
        const bool success = result.code == ZopJsonConverter::kSuccessCode;
        FUZZ_CHECK(!success || result.message == ZopJsonConverter::kSuccessMessage,
                   "a success without the success message: " + where);
        FUZZ_CHECK(success || result.code == ZopJsonConverter::kUnknownCode || errorCode.match(result.code).hasMatch(),
                   "a result code of no known form, " + result.code.toStdString() + ": " + where);
    }

    ZopJsonValue value;
    if (!ReadZopJson(text, value))
        return 0;
    const std::string rewritten = value.dump(-1, ' ', false, ZopJsonValue::error_handler_t::replace);
    const SResult again = RunKind(kind, QString::fromUtf8(rewritten.data(), qsizetype(rewritten.size())));
    // The login timestamp falls back to the local clock, which may have moved on meanwhile.
    if (std::string_view(kind.name) != "ParseLoginTimestamp") {
        FUZZ_CHECK(again.code == result.code && again.message == result.message,
                   "the same JSON written anew gives " + again.code.toStdString() + " where the answer gave " +
                       result.code.toStdString() + ": " + where);
    }
    return 0;
}
