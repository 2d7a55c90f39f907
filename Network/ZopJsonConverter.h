#pragma once
// The ZOP answer converter: turns the JSON answer of one marketplace call into a result code, a message
// and the call's outputs. Result codes: "1000" with "ZOP RET : success!" when the call's answer object is
// there; "code:<code>,subcode:<sub_code>" with the error's own message for an error answer; "1001" with
// "ZOP RET : unknown error!" for an answer that cannot be used.
//
// Every parse operation takes the answer text (UTF-16) first, then its outputs, then the result code and
// the message; the few that need a value of the request (a category or product id) take it before the
// text. Outputs are filled in place: lists are appended to, never emptied, and an output the answer does
// not reach keeps what the caller put there. A key missing inside a present answer object never fails a
// parse.
//
// Values of another JSON type than the one a key is read as, integers beyond 64 bits, integers cut to a
// 32-bit field and list elements that are not objects neither stop nor crash a parse: they are read as
// absent (or cut, as the field demands) and named, by key only, in one line of `JSONConverter.log`.
//
// The converter keeps no state between calls but its log: one object may serve several threads.
//
// The JSON library is only declared here, since this header reaches every user of the network controller;
// the files that read or build a value tree include <nlohmann/json.hpp> themselves.

#include "Network/ZopItem.h"
#include "Network/ZopReferenceRecords.h"
#include "Network/ZopSingleRecords.h"
#include "Network/ZopTrade.h"

#include "common/MsgLog.h"
#include "common/SettingsBinding.h"  // TextMap

#include <nlohmann/json_fwd.hpp>

#include <QString>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string_view>
#include <vector>

// One answer's value tree: objects, arrays, texts, booleans, integers, reals and null.
using ZopJsonValue = nlohmann::json;

class ZopValueFaults;

class ZopJsonConverter {
public:
    static const QString kSuccessCode;     // "1000"
    static const QString kSuccessMessage;  // "ZOP RET : success!"
    static const QString kUnknownCode;     // "1001"
    static const QString kUnknownMessage;  // "ZOP RET : unknown error!"

    // Opens the message log JSONConverter.log for as long as the converter lives.
    ZopJsonConverter();
    virtual ~ZopJsonConverter();

    ZopJsonConverter(const ZopJsonConverter&) = delete;
    ZopJsonConverter& operator=(const ZopJsonConverter&) = delete;

    // ---- Typed getters. Each reads one member of an object and gives true when it stored a value. An
    // absent member, a JSON null, and a value of another type (noted in `faults` when given) give false
    // and leave the output as it was. The object and array getters point into the answer's tree.
    static bool GetObject(const ZopJsonValue& object, std::string_view key, const ZopJsonValue*& out,
                          ZopValueFaults* faults = nullptr);
    static bool GetArray(const ZopJsonValue& object, std::string_view key, const ZopJsonValue*& out,
                         ZopValueFaults* faults = nullptr);
    // The text, whole; an empty text counts as present.
    static bool GetString(const ZopJsonValue& object, std::string_view key, QString& out,
                          ZopValueFaults* faults = nullptr);
    // The low 32 bits of the integer as a signed number (a value outside 32 bits is noted).
    static bool GetInt(const ZopJsonValue& object, std::string_view key, int32_t& out,
                       ZopValueFaults* faults = nullptr);
    // The whole integer; an integer outside the signed 64-bit range is not stored (and is noted).
    static bool GetInt64(const ZopJsonValue& object, std::string_view key, int64_t& out,
                         ZopValueFaults* faults = nullptr);
    // JSON true or false.
    static bool GetBool(const ZopJsonValue& object, std::string_view key, bool& out, ZopValueFaults* faults = nullptr);

    // ---- The frame.
    // The method whose answer the next parse reads, for a message that names it when the answer is not
    // JSON at all (a maintenance page, a proxy's error). The controller notes it as each answer arrives,
    // on the thread that parses it.
    void NoteAnswerOf(const QString& method) { m_answerMethod = method; }
    // Result code "1001" and a message that says the answer of the noted method is not JSON.
    void NotJsonAnswer(QString& code, QString& message) const;
    // For an answer without the call's answer object: reads its "error_response", or, without one, logs
    // the answer (ZopAnswerTextForLog) and gives "1001".
    void CheckErrorResponse(const QString& text, const ZopJsonValue& root, QString& code, QString& message,
                            ZopValueFaults* faults = nullptr);
    // Result code and message from an "error_response" object. Without an integer "code" the result code
    // stays as the caller had it, except that it never stays "1000": an error answer is never a success.
    static void ParseErrorResponse(const ZopJsonValue& error, QString& code, QString& message,
                                   ZopValueFaults* faults = nullptr);

    // ---- Single operations.
    // "zanvel.product.get" by category and properties: appends one record when "product" is there.
    void ParseProductByProps(int64_t cid, const QString& text, std::vector<ZopProductRecord>& products, QString& code,
                             QString& message);
    // "zanvel.product.get" by product id: fills cid, product_id, props and props_str.
    void ParseProductById(int64_t productId, const QString& text, ZopProductRecord& product, QString& code,
                          QString& message);
    void ParseUser(const QString& text, const QString& nick, ZopUserRecord& user, QString& code, QString& message);
    void ParseDeliverySend(const QString& text, bool& success, QString& code, QString& message);
    void ParseDeliveryCodSend(const QString& text, bool& success, QString& code, QString& message);
    void ParseTradeRateAdd(const QString& text, QString& created, QString& code, QString& message);
    void ParseItemAdd(const QString& text, ZopItemResult& result, QString& code, QString& message);
    void ParseItemUpdate(const QString& text, ZopItemResult& result, QString& code, QString& message);
    void ParseItemVideoUpload(const QString& text, ZopVideoResult& result, QString& code, QString& message);
    void ParseItemVideoDelete(const QString& text, ZopVideoResult& result, QString& code, QString& message);
    // The picture answers serve the item picture and the property picture call of their kind alike.
    void ParseItemImageJoint(const QString& text, ZopItemImageResult& result, QString& code, QString& message);
    void ParseItemImageUpload(const QString& text, ZopItemImageResult& result, QString& code, QString& message);
    void ParseItemImageDelete(const QString& text, ZopItemImageResult& result, QString& code, QString& message);
    void ParseServerTime(const QString& text, QString& time, QString& code, QString& message);
    void ParsePictureUpload(const QString& text, ZopPictureResult& result, QString& code, QString& message);
    void ParsePictureDelete(const QString& text, bool& success, QString& code, QString& message);
    void ParseServiceTimes(const QString& text, ZopServiceTimes& times, QString& code, QString& message);
    void ParseNumberIds(const QString& text, ZopOnsaleItemRecord& ids, QString& code, QString& message);
    void ParseItemsDownload(const QString& text, std::vector<ZopItemIdRecord>& items, int32_t& total, QString& code,
                            QString& message);

    // ---- Readers without a result code; they write nothing to the log.
    // True for an error answer with the code 26 or 27 (an expired session).
    bool IsSessionInvalid(const QString& text);
    // The "obj_status" text of a push notification; unchanged when there is none.
    void ParseNotifyStatus(const QString& text, QString& status);
    // The login service's "time", trimmed; the local clock's LoginTimestampText when the answer is not
    // JSON or its time is blank; unchanged when the answer has no "time".
    void ParseLoginTimestamp(const QString& text, QString& timestamp);

    // ---- Reference-data lists.
    void ParseItemCats(const QString& text, std::vector<ZopCategoryRecord>& categories, QString& lastModified,
                       QString& code, QString& message);
    void ParseItemCatsAuthorize(const QString& text, std::vector<ZopCategoryRecord>& categories,
                                std::vector<ZopBrandRecord>& brands, QString& code, QString& message);
    void ParseItemProps(int64_t cid, const QString& text, std::vector<ZopCategoryPropertyRecord>& properties,
                        QString& lastModified, QString& code, QString& message);
    void ParseItemPropValues(int64_t cid, const QString& text, std::vector<ZopCategoryPropertyValueRecord>& values,
                             QString& lastModified, QString& code, QString& message);
    void ParseProductsSearch(int64_t cid, const QString& text, std::vector<ZopProductSearchRecord>& products,
                             int64_t& total, QString& code, QString& message);
    void ParseSellerCats(const QString& text, std::vector<ZopShopCategoryRecord>& categories, QString& code,
                         QString& message);
    void ParseDeliveryTemplates(const QString& text, std::vector<ZopPostPageRecord>& templates, QString& code,
                                QString& message);

    // ---- Items.
    // Fills every plain field of the item from the object and appends its pictures, videos and SKUs.
    static void ReadItemFields(const ZopJsonValue& itemObject, ZopItem& item, ZopValueFaults* faults = nullptr);
    void ParseItem(const QString& text, ZopItem& item, QString& code, QString& message);
    void ParseItemsOnsale(const QString& text, std::vector<ZopOnsaleItemRecord>& items, int32_t& total, QString& code,
                          QString& message);
    void ParseItemsInventory(const QString& text, std::vector<ZopOnsaleItemRecord>& items, int32_t& total,
                             QString& code, QString& message);

    // ---- Trades and services.
    // Fills the trade's fields from the object and appends its order lines and promotions.
    static void ReadTradeFields(const ZopJsonValue& tradeObject, ZopTrade& trade, ZopValueFaults* faults = nullptr);
    void ParseTradeFullInfo(const QString& text, ZopTrade& trade, QString& code, QString& message);
    // One page of trade summaries: the identifying texts, status, rating and number of items of each trade,
    // and of each order line its ids, refund status and quantity; other fields keep a new record's values.
    void ParseTradesSoldIncrement(const QString& text, std::vector<ZopTrade>& trades, int32_t& total, QString& code,
                                  QString& message);
    void ParseLogisticsCompanies(const QString& text, std::vector<ZopLogisticsCompanyRecord>& companies, QString& code,
                                 QString& message);
    void ParseSuites(const QString& text, int32_t& suiteId, QString& code, QString& message);
    void ParsePicture(const QString& text, QString& deleted, QString& code, QString& message);
    void ParsePictureCategories(const QString& text, std::vector<ZopPictureCategoryRecord>& categories, QString& code,
                                QString& message);
    // The first value of each "attr_key" wins; keys already in the map stay.
    void ParseItemCatFeatures(const QString& text, TextMap& features, QString& code, QString& message);

private:
    // Reads the call's answer object: `rootIndex` tells which of the root keys was found.
    using AnswerReader = std::function<void(const ZopJsonValue& answer, size_t rootIndex, ZopValueFaults& faults)>;

    // The common pattern of a parse operation: read the text; find the first of the root keys present;
    // read it and give "1000", or check for an error answer; then log what did not fit.
    void ParseAnswer(const QString& text, std::initializer_list<std::string_view> rootKeys, QString& code,
                     QString& message, const AnswerReader& read);
    void ParseItemPage(const QString& text, std::string_view rootKey, std::vector<ZopOnsaleItemRecord>& items,
                       int32_t& total, QString& code, QString& message);
    void ParseItemImage(const QString& text, std::string_view itemRoot, std::string_view propertyRoot,
                        bool onlyPresentKeys, ZopItemImageResult& result, QString& code, QString& message);

    CMsgLog m_log;
    QString m_answerMethod;
};

// Reads a whole answer text; false when it is not JSON.
bool ReadZopJson(const QString& text, ZopJsonValue& out);
