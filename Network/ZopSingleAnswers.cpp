// The answers of the calls that give one object rather than a list of records, and the three readers
// that stand outside the result-code frame.

#include "Network/ZopAnswerText.h"
#include "Network/ZopFieldReader.h"
#include "Network/ZopJsonConverter.h"

#include <QDateTime>

namespace {

// The comparison is exact, so "b" or an empty text counts as neither kind and gives 2, which keeps
// an unknown type apart from the 0 of "C".
int32_t UserTypeOf(const QString& type) {
    if (type == u"B")
        return 1;
    if (type == u"C")
        return 0;
    return 2;
}

// Blanks around the text are dropped before comparing, so " authentication " still gives 1.
// Whatever matches neither text, the empty one included, gives 2.
int32_t PromotedTypeOf(const QString& promotedType) {
    const QString trimmed = promotedType.trimmed();
    if (trimmed == u"authentication")
        return 1;
    if (trimmed == u"not authentication")
        return 0;
    return 2;
}

// The combined market is matched as one whole text, not split at the comma, so 3 needs exactly
// this order and spelling. Unlike the two functions above, an unknown text shares its result, 0,
// with an empty one.
int32_t VerticalMarketOf(const QString& verticalMarket) {
    if (verticalMarket == u"shoes")
        return 1;
    if (verticalMarket == u"3C")
        return 2;
    if (verticalMarket == u"3C,shoes")
        return 3;
    return 0;
}

// The stamp an answer about one item gives back (its add, its update, its video's upload and removal): under
// the object `objectKey`, the item's two ids and the time of the change at `timeKey`, and with `id`, the
// object's own id. An answer without the object leaves the result as it was.
template <class Stamp>
void ReadItemStamp(const ZopJsonValue& answer, ZopValueFaults& faults, std::string_view objectKey,
                   std::string_view timeKey, Stamp& result, int32_t* id = nullptr) {
    const ZopJsonValue* object = ZopFieldReader(answer, faults).Object(objectKey);
    if (!object)
        return;
    // From here on the fields are assigned without asking whether their keys are there: once the
    // object exists, a missing key replaces the earlier content of its field with the value for an
    // absent key.
    const ZopFieldReader fields(*object, faults);
    result.iid = fields.Text("iid");
    result.num_iid = fields.Int64("num_iid");
    // The object's own id is read only for a caller that passed a place for it; the others keep
    // whatever id their result already had.
    if (id)
        *id = fields.Int("id");
    result.modified = fields.Text(timeKey);
}

// The member object of the answer, or the empty object when it is absent.
const ZopJsonValue& ObjectOrEmpty(const ZopFieldReader& answer, std::string_view key) {
    // Lets a caller read fields without testing for a null pointer first. It suits results that
    // must be filled even when the object is missing; readers that must leave their result alone
    // test the pointer themselves.
    const ZopJsonValue* object = answer.Object(key);
    return object ? *object : ZopFieldReader::EmptyObject();
}

}  // namespace

// Appends at most one record and does not clear the vector, so records from earlier calls stay.
// The callback gets the object under the "product_get_response" root; when that holds no
// "product", nothing is appended.
void ZopJsonConverter::ParseProductByProps(int64_t cid, const QString& text, std::vector<ZopProductRecord>& products,
                                           QString& code, QString& message) {
    ParseAnswer(text, {"product_get_response"}, code, message,
                [&](const ZopJsonValue& answer, size_t, ZopValueFaults& faults) {
                    const ZopJsonValue* productObject = ZopFieldReader(answer, faults).Object("product");
                    if (!productObject)
                        return;
                    const ZopFieldReader product(*productObject, faults);
                    ZopProductRecord record;
                    // The category is the caller's argument, not a key of the answer, while the
                    // product id below does come from the answer. ParseProductById does it the
                    // other way round.
                    record.cid = cid;
                    record.product_id = product.Int64("product_id");
                    record.name = product.Text("name");
                    record.props_str = product.Text("binds");
                    record.binds_str = product.Text("binds_str");
                    record.desc = product.Text("desc");
                    record.pic_url = product.Text("pic_url");
                    record.price = product.Amount("price");
                    record.vertical_market = product.Int64("vertical_market");
                    record.status = product.Int64("status");
                    record.sale_props = product.Text("sale_props");
                    products.push_back(std::move(record));
                });
}

// Completes a record the caller already has: four fields are written and the rest, such as name
// and price, keep their content. When the answer has no "product", not even the product id is set.
void ZopJsonConverter::ParseProductById(int64_t productId, const QString& text, ZopProductRecord& product,
                                        QString& code, QString& message) {
    ParseAnswer(text, {"product_get_response"}, code, message,
                [&](const ZopJsonValue& answer, size_t, ZopValueFaults& faults) {
                    const ZopJsonValue* productObject = ZopFieldReader(answer, faults).Object("product");
                    if (!productObject)
                        return;
                    const ZopFieldReader fields(*productObject, faults);
                    product.cid = fields.Int64("cid");
                    product.product_id = productId;
                    product.props = fields.Text("props");
                    product.props_str = fields.Text("props_str");
                });
}

// Unlike most readers here, this one does not stop when its object is missing. An answer frame
// without "user" still overwrites the whole set of fields below: the nick is the caller's,
// user_type and promoted_type become 2 and vertical_market becomes 0.
void ZopJsonConverter::ParseUser(const QString& text, const QString& nick, ZopUserRecord& user, QString& code,
                                 QString& message) {
    ParseAnswer(text, {"user_get_response"}, code, message,
                [&](const ZopJsonValue& answer, size_t, ZopValueFaults& faults) {
                    // Without "user" every field takes its value for an absent key.
                    const ZopFieldReader fields(ObjectOrEmpty(ZopFieldReader(answer, faults), "user"), faults);
                    user.nick = nick;
                    user.user_id = fields.IdText("user_id");
                    user.user_type = UserTypeOf(fields.Text("type"));
                    user.item_img_num = fields.Int("item_img_num");
                    user.item_img_size = fields.Int("item_img_size");
                    user.prop_img_num = fields.Int("prop_img_num");
                    user.prop_img_size = fields.Int("prop_img_size");
                    user.promoted_type = PromotedTypeOf(fields.Text("promoted_type"));
                    user.vertical_market = VerticalMarketOf(fields.Text("vertical_market"));
                    user.manage_book = fields.Bool("manage_book");
                    user.consumer_protection = fields.Bool("consumer_protection");
                    user.fine_goods = fields.Bool("fine_goods");
                    user.sign_consumer_protection = fields.Bool("sign_consumer_protection");
                    user.is_lightning_consignment = fields.Bool("is_lightning_consignment");
                });
}

// The flag sits directly in the answer object. Get writes to its target only when it finds the
// key, so the value the caller put into success beforehand stands for an answer without it.
void ZopJsonConverter::ParseDeliverySend(const QString& text, bool& success, QString& code, QString& message) {
    ParseAnswer(text, {"delivery_send_response"}, code, message,
                [&](const ZopJsonValue& answer, size_t, ZopValueFaults& faults) {
                    ZopFieldReader(answer, faults).Get("is_success", success);
                });
}

// Here the flag lies one level deeper than in ParseDeliverySend, inside "shipping". If that object
// or the flag in it is missing, success keeps the caller's value.
void ZopJsonConverter::ParseDeliveryCodSend(const QString& text, bool& success, QString& code, QString& message) {
    ParseAnswer(text, {"delivery_cod_send_response"}, code, message,
                [&](const ZopJsonValue& answer, size_t, ZopValueFaults& faults) {
                    if (const ZopJsonValue* shipping = ZopFieldReader(answer, faults).Object("shipping"))
                        ZopFieldReader(*shipping, faults).Get("is_success", success);
                });
}

// The creation time is taken from inside "trade_rate". Without that object created is left alone;
// with the object but without the key it is overwritten with the value for an absent key.
void ZopJsonConverter::ParseTradeRateAdd(const QString& text, QString& created, QString& code, QString& message) {
    ParseAnswer(text, {"traderate_list_add_response"}, code, message,
                [&](const ZopJsonValue& answer, size_t, ZopValueFaults& faults) {
                    if (const ZopJsonValue* rate = ZopFieldReader(answer, faults).Object("trade_rate"))
                        created = ZopFieldReader(*rate, faults).Text("created");
                });
}

void ZopJsonConverter::ParseItemAdd(const QString& text, ZopItemResult& result, QString& code, QString& message) {
    ParseAnswer(text, {"item_vip_add_response"}, code, message,
                [&](const ZopJsonValue& answer, size_t, ZopValueFaults& faults) {
                    // For a new item the time of the change is its creation, so "created" is what
                    // goes into the field result.modified. An update reads "modified" into that
                    // same field, and callers can treat both results alike.
                    ReadItemStamp(answer, faults, "item", "created", result);
                });
}

void ZopJsonConverter::ParseItemUpdate(const QString& text, ZopItemResult& result, QString& code, QString& message) {
    ParseAnswer(text, {"item_vip_update_response"}, code, message,
                [&](const ZopJsonValue& answer, size_t, ZopValueFaults& faults) {
                    ReadItemStamp(answer, faults, "item", "modified", result);
                });
}

void ZopJsonConverter::ParseItemVideoUpload(const QString& text, ZopVideoResult& result, QString& code,
                                            QString& message) {
    ParseAnswer(text, {"item_video_upload_response"}, code, message,
                [&](const ZopJsonValue& answer, size_t, ZopValueFaults& faults) {
                    // The upload passes the address of result.id, so the video's own id is read
                    // along with the item's two ids.
                    ReadItemStamp(answer, faults, "video", "modified", result, &result.id);
                });
}

void ZopJsonConverter::ParseItemVideoDelete(const QString& text, ZopVideoResult& result, QString& code,
                                            QString& message) {
    ParseAnswer(text, {"item_video_delete_response"}, code, message,
                [&](const ZopJsonValue& answer, size_t, ZopValueFaults& faults) {
                    // No place for an id is passed here, so result.id keeps what the caller had in
                    // it; the other three fields are filled as for an upload.
                    ReadItemStamp(answer, faults, "video", "modified", result);
                });
}

// One reader serves six answers: joining, uploading and deleting, each for goods pictures and
// property pictures. The callers below supply the two root names and choose how missing keys are
// treated.
void ZopJsonConverter::ParseItemImage(const QString& text, std::string_view itemRoot, std::string_view propertyRoot,
                                      bool onlyPresentKeys, ZopItemImageResult& result, QString& code,
                                      QString& message) {
    // The goods-picture answer holds "item_img", the property-picture answer "prop_img"; the keys inside
    // are the same.
    ParseAnswer(text, {itemRoot, propertyRoot}, code, message,
                [&](const ZopJsonValue& answer, size_t rootIndex, ZopValueFaults& faults) {
                    // rootIndex is the position of the matched name in the list passed to
                    // ParseAnswer. Index 0 is itemRoot and leads to "item_img", index 1 is
                    // propertyRoot and leads to "prop_img", so swapping the two names in that list
                    // would make this look for the wrong object.
                    const ZopJsonValue* imageObject =
                        ZopFieldReader(answer, faults).Object(rootIndex == 0 ? "item_img" : "prop_img");
                    if (!imageObject)
                        return;
                    const ZopFieldReader image(*imageObject, faults);
                    // In this mode a key missing from the answer leaves its field as the caller
                    // had it, and url is not touched at all.
                    if (onlyPresentKeys) {
                        int64_t id = 0;
                        // The number is turned into text only after a successful read; otherwise
                        // the starting 0 would replace the caller's id whenever the answer has
                        // none.
                        if (image.Get("id", id))
                            result.id = IdText(id);
                        image.Get("created", result.created);
                        return;
                    }
                    // In the full mode the three fields are assigned whatever the object holds, so
                    // content from an earlier use of result does not survive.
                    result.id = image.IdText("id");
                    result.url = image.Text("url");
                    result.created = image.Text("created");
                });
}

void ZopJsonConverter::ParseItemImageJoint(const QString& text, ZopItemImageResult& result, QString& code,
                                           QString& message) {
    ParseItemImage(text, "item_joint_img_response", "item_joint_propimg_response", false, result, code, message);
}

void ZopJsonConverter::ParseItemImageUpload(const QString& text, ZopItemImageResult& result, QString& code,
                                            QString& message) {
    ParseItemImage(text, "item_img_upload_response", "item_propimg_upload_response", false, result, code, message);
}

// Deleting passes true where the two callers above pass false: the picture's known id, url and
// time stay in result unless the answer itself brings a new id or time.
void ZopJsonConverter::ParseItemImageDelete(const QString& text, ZopItemImageResult& result, QString& code,
                                            QString& message) {
    ParseItemImage(text, "item_img_delete_response", "item_propimg_delete_response", true, result, code, message);
}

// The time is a direct member of the answer object, so there is no inner object to test, and a
// missing key overwrites time with the value for an absent key.
void ZopJsonConverter::ParseServerTime(const QString& text, QString& time, QString& code, QString& message) {
    ParseAnswer(text, {"time_get_response"}, code, message,
                [&](const ZopJsonValue& answer, size_t, ZopValueFaults& faults) {
                    time = ZopFieldReader(answer, faults).Text("time");
                });
}

// All five fields are set together or not at all: without "picture" the result keeps its content.
void ZopJsonConverter::ParsePictureUpload(const QString& text, ZopPictureResult& result, QString& code,
                                          QString& message) {
    ParseAnswer(text, {"picture_upload_response"}, code, message,
                [&](const ZopJsonValue& answer, size_t, ZopValueFaults& faults) {
                    const ZopJsonValue* pictureObject = ZopFieldReader(answer, faults).Object("picture");
                    if (!pictureObject)
                        return;
                    const ZopFieldReader picture(*pictureObject, faults);
                    result.picture_id = picture.Int64("picture_id");
                    result.sizes = picture.Int64("sizes");
                    result.picture_category_id = picture.Int64("picture_category_id");
                    result.picture_path = picture.Text("picture_path");
                    result.title = picture.Text("title");
                });
}

// As in ParseDeliverySend, the flag is a direct member and a missing one leaves the caller's
// value, but its key here is "success", not "is_success".
void ZopJsonConverter::ParsePictureDelete(const QString& text, bool& success, QString& code, QString& message) {
    ParseAnswer(text, {"picture_delete_response"}, code, message,
                [&](const ZopJsonValue& answer, size_t, ZopValueFaults& faults) {
                    ZopFieldReader(answer, faults).Get("success", success);
                });
}

void ZopJsonConverter::ParseServiceTimes(const QString& text, ZopServiceTimes& times, QString& code, QString& message) {
    ParseAnswer(text, {"vas_service_getServTimes_response"}, code, message,
                [&](const ZopJsonValue& answer, size_t, ZopValueFaults& faults) {
                    const ZopFieldReader counts(answer, faults);
                    const int64_t total = counts.Int64("total_num");
                    const int64_t left = counts.Int64("left_num");
                    // Negative counts are raised to 0, each on its own: total_num 10 with left_num
                    // -1 gives 10 and 0. Nothing checks that left is no larger than total.
                    times.total = total > 0 ? total : 0;
                    times.left = left > 0 ? left : 0;
                });
}

// Writes just the two ids of the record; its other fields keep their content, so a record filled
// from elsewhere can be completed here. An answer without "item" changes nothing.
void ZopJsonConverter::ParseNumberIds(const QString& text, ZopOnsaleItemRecord& ids, QString& code, QString& message) {
    ParseAnswer(text, {"item_get_response"}, code, message,
                [&](const ZopJsonValue& answer, size_t, ZopValueFaults& faults) {
                    const ZopJsonValue* itemObject = ZopFieldReader(answer, faults).Object("item");
                    if (!itemObject)
                        return;
                    const ZopFieldReader item(*itemObject, faults);
                    ids.iid = item.Text("iid");
                    ids.num_iid = item.Int64("num_iid");
                });
}

void ZopJsonConverter::ParseItemsDownload(const QString& text, std::vector<ZopItemIdRecord>& items, int32_t& total,
                                          QString& code, QString& message) {
    ParseAnswer(text, {"items_download_response"}, code, message,
                [&](const ZopJsonValue& answer, size_t, ZopValueFaults& faults) {
                    const ZopFieldReader page(answer, faults);
                    // The count is cut to its low 32 bits to fit total: 4294967297, which is 2^32
                    // + 1, would come out as 1. It is set before the list is walked and does not
                    // depend on how many items this page holds.
                    total = page.Int64Low32("total_results");
                    // Every element found adds one record behind those already in items. The
                    // vector is not cleared, so the pages of a longer download can be gathered in
                    // the same one.
                    ForEachListElement(page, "items", "item", [&](const ZopFieldReader& item) {
                        ZopItemIdRecord record;
                        record.iid = item.Text("iid");
                        record.modified = item.Text("modified");
                        record.num_iid = item.Int64("num_iid");
                        items.push_back(std::move(record));
                    });
                });
}

// Gives true only for a readable error answer with one of two codes. Every other case, an
// unreadable text or an error without a usable code included, gives false.
bool ZopJsonConverter::IsSessionInvalid(const QString& text) {
    // Every answer is asked this: one that neither names the error key nor holds an escape that could
    // spell it is no error answer, and is not read a second time.
    if (!text.contains(u"\"error_response\"") && !text.contains(u'\\'))
        return false;
    ZopJsonValue root;
    if (!ReadZopJson(text, root))
        return false;
    const ZopJsonValue* error = nullptr;
    int32_t errorCode = 0;
    // The order matters: error is still null until GetObject has succeeded, and the short-circuit
    // keeps it from being dereferenced before that.
    if (!GetObject(root, "error_response", error) || !GetInt(*error, "code", errorCode))
        return false;
    // Only 26 and 27 count as an invalid session; an error with code 25, say, gives false like an
    // answer that is no error.
    return errorCode == 26 || errorCode == 27;
}

// Reads the push directly, without ParseAnswer, because a push carries no answer root. There is no
// code or message to report a failure: a text that cannot be read leaves status unchanged.
void ZopJsonConverter::ParseNotifyStatus(const QString& text, QString& status) {
    ZopJsonValue root;
    if (ReadZopJson(text, root))
        GetString(root, "obj_status", status);
}

// There are three outcomes. An unreadable text, or a "time" that is empty or blank, gives the
// local clock's time; a usable "time" is taken over trimmed; a readable text without a "time"
// string leaves timestamp as the caller passed it.
void ZopJsonConverter::ParseLoginTimestamp(const QString& text, QString& timestamp) {
    ZopJsonValue root;
    if (!ReadZopJson(text, root)) {
        // The clock's seconds since 1970 go through LoginTimestampText, as in the fallback at the
        // end, so both substitutes have the same form.
        timestamp = LoginTimestampText(QDateTime::currentSecsSinceEpoch());
        return;
    }
    // The text is read into a local first, so that timestamp is not touched when the key turns out
    // to be missing.
    QString time;
    if (!GetString(root, "time", time))
        return;
    timestamp = time.trimmed();
    // The test comes after trimming, so a "time" made of blanks counts as empty and is replaced as
    // well.
    if (timestamp.isEmpty())
        timestamp = LoginTimestampText(QDateTime::currentSecsSinceEpoch());
}
