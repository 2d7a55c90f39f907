// The trade answers (one trade in full, a page of changed trades in summary) and the smaller service
// answers: logistics companies, suites, pictures and picture categories, item-category features.

#include "Network/ZopFieldReader.h"
#include "Network/ZopJsonConverter.h"

namespace {

// Works by appending: a kept promotion puts its name, discount and gift at the same position in
// each text. Promotions "A" at 5.00 without a gift and "B" at 3.00 with the gift "pen" turn empty
// texts into "A;B", "5.00;3.00" and ";pen".
void ReadPromotions(const ZopFieldReader& trade, ZopTrade& record) {
    const ZopJsonValue* details = trade.Object("promotion_details");
    if (!details)
        return;
    // Each promotion with a name and a discount adds one entry, followed by ";", to each of the three
    // texts (an empty gift too, so the three keep one entry per promotion); the last ";" goes at the end.
    // Only what this answer added is cut, so a record read before keeps its own texts whole.
    bool added = false;
    // The nested reader is given the trade's own fault collection, so whatever does not fit inside
    // the promotions is noted together with the rest of the trade.
    const ZopJsonValue* list = ZopFieldReader(*details, trade.Faults()).Array("promotion_detail");
    if (list) {
        for (const ZopJsonValue& element : *list) {
            // The list is walked by hand here, so the element's type has to be checked before a
            // reader is put on it. A bad element is noted and the loop goes on with the next one.
            if (!element.is_object()) {
                trade.Faults().Note("promotion_detail", ZopValueFaults::ElementNotObject);
                continue;
            }
            const ZopFieldReader promotion(element, trade.Faults());
            const QString name = promotion.Text("promotion_name");
            const QString discount = promotion.Text("discount_fee");
            const QString gift = promotion.Text("gift_item_name");
            // A promotion without a name or a discount is left out of all three texts at once, so
            // the entries at one position still belong together. The gift is not tested, because
            // an empty one is a valid entry.
            if (name.isEmpty() || discount.isEmpty())
                continue;
            record.promotion_names += name + u';';
            record.promotion_discounts += discount + u';';
            record.gift_names += gift + u';';
            added = true;
        }
    }
    // Every added entry ends in exactly one ";", so one character comes off each text. Without the
    // flag, an answer that added nothing would lose the last character of texts the record already
    // held.
    if (added) {
        record.promotion_names.chop(1);
        record.promotion_discounts.chop(1);
        record.gift_names.chop(1);
    }
}

}  // namespace

// Fills the trade from one JSON object. The plain fields are assigned, but order lines and
// promotions are appended to what the trade holds, so reading into a used trade mixes two answers.
// The caller may pass null for the faults.
void ZopJsonConverter::ReadTradeFields(const ZopJsonValue& tradeObject, ZopTrade& trade, ZopValueFaults* faults) {
    // Stands in when the caller gave no collection, since the reader needs one to refer to. Its
    // notes vanish on return. It is declared before the reader so that it outlives it.
    ZopValueFaults unnoted;
    const ZopFieldReader fields(tradeObject, faults ? *faults : unnoted);

    trade.tid = fields.IdText("tid");
    trade.title = fields.Text("title");
    trade.created = fields.Text("created");
    trade.pay_time = fields.Text("pay_time");
    trade.consign_time = fields.Text("consign_time");
    trade.end_time = fields.Text("end_time");
    trade.modified = fields.Text("modified");
    trade.type = fields.Text("type");
    trade.invoice_name = fields.Text("invoice_name");
    trade.status = fields.Text("status");
    trade.shipping_type = fields.Text("shipping_type");
    trade.buyer_nick = fields.Text("buyer_nick");
    trade.num = fields.Int("num");
    trade.payment = fields.Amount("payment");
    // The points are an integer in hundredths: 1250 becomes 12.5. The divisor has to be a double,
    // as an integer division would drop the fraction and give 12.
    trade.point_fee = fields.Int("point_fee") / 100.0;
    trade.cod_fee = fields.Amount("cod_fee");
    trade.seller_rate = fields.Bool("seller_rate") ? 1 : 0;
    trade.post_fee = fields.Amount("post_fee");
    trade.buyer_message = fields.Text("buyer_message");
    trade.seller_memo = fields.Text("seller_memo");
    trade.fundra_no = fields.Text("fundra_no");
    trade.total_fee = fields.Amount("total_fee");
    trade.buyer_fundra_no = fields.Text("buyer_fundra_no");
    trade.buyer_email = fields.Text("buyer_email");
    trade.receiver_name = fields.Text("receiver_name");
    trade.receiver_state = fields.Text("receiver_state");
    trade.receiver_city = fields.Text("receiver_city");
    trade.receiver_district = fields.Text("receiver_district");
    trade.receiver_address = fields.Text("receiver_address");
    trade.receiver_zip = fields.Text("receiver_zip");
    trade.receiver_mobile = fields.Text("receiver_mobile");
    trade.receiver_phone = fields.Text("receiver_phone");

    // The order lines sit two levels down, in the array "order" inside the object "orders". Each
    // one becomes a new record, so a field missing from one line cannot carry over the value of
    // the line before.
    ForEachListElement(fields, "orders", "order", [&](const ZopFieldReader& element) {
        ZopOrder order;
        order.oid = element.IdText("oid");
        order.iid = element.Text("iid");
        // Keeps a given zero apart from a missing number: "num": 0 gives 0 with numGiven true,
        // while a line without "num" also holds 0 but has numGiven false.
        order.numGiven = element.Get("num", order.num);
        order.title = element.Text("title");
        order.price = element.Amount("price");
        order.status = element.Text("status");
        order.refund_status = element.Text("refund_status");
        order.total_fee = element.Amount("total_fee");
        order.payment = element.Amount("payment");
        order.discount_fee = element.Amount("discount_fee");
        order.adjust_fee = element.Amount("adjust_fee");
        order.sku_properties_name = element.Text("sku_properties_name");
        order.num_iid = element.Int64("num_iid");
        order.outer_iid = element.Text("outer_iid");
        order.outer_sku_id = element.Text("outer_sku_id");
        trade.orders.push_back(std::move(order));
    });

    ReadPromotions(fields, trade);
}

// An answer without a "trade" object leaves the trade as the caller passed it. The callback does
// not touch the code or the message; both are left to ParseAnswer.
void ZopJsonConverter::ParseTradeFullInfo(const QString& text, ZopTrade& trade, QString& code, QString& message) {
    ParseAnswer(text, {"trade_fullinfo_get_response"}, code, message,
                [&](const ZopJsonValue& answer, size_t, ZopValueFaults& faults) {
                    // The address of the parse call's collection is passed on, as with a null the
                    // faults of the trade would be dropped.
                    if (const ZopJsonValue* tradeObject = ZopFieldReader(answer, faults).Object("trade"))
                        ReadTradeFields(*tradeObject, trade, &faults);
                });
}

// Trades are appended, never cleared, so a caller can gather several pages in one vector or must
// empty it between unrelated calls. The total is overwritten by each page that is read.
void ZopJsonConverter::ParseTradesSoldIncrement(const QString& text, std::vector<ZopTrade>& trades, int32_t& total,
                                                QString& code, QString& message) {
    ParseAnswer(text, {"trades_sold_increment_get_response"}, code, message,
                [&](const ZopJsonValue& answer, size_t, ZopValueFaults& faults) {
                    const ZopFieldReader page(answer, faults);
                    // Set before the list is walked, so a page without trades still reports its
                    // total.
                    total = page.Int64Low32("total_results");
                    ForEachListElement(page, "trades", "trade", [&](const ZopFieldReader& element) {
                        // A summary: the other fields keep the values of a new trade.
                        ZopTrade trade;
                        trade.tid = element.IdText("tid");
                        trade.type = element.Text("type");
                        trade.consign_time = element.Text("consign_time");
                        trade.end_time = element.Text("end_time");
                        trade.modified = element.Text("modified");
                        trade.status = element.Text("status");
                        trade.seller_rate = element.Bool("seller_rate") ? 1 : 0;
                        // The numbers of items too, or every summary would claim a trade of none.
                        trade.num = element.Int("num");
                        // Only five fields of an order line are read in a summary. Its price,
                        // payment and other amounts stay 0.0, which here means not read rather
                        // than free of charge.
                        ForEachListElement(element, "orders", "order", [&](const ZopFieldReader& orderElement) {
                            ZopOrder order;
                            order.refund_status = orderElement.Text("refund_status");
                            order.oid = orderElement.IdText("oid");
                            order.outer_iid = orderElement.Text("outer_iid");
                            order.num_iid = orderElement.Int64("num_iid");
                            order.numGiven = orderElement.Get("num", order.num);
                            trade.orders.push_back(std::move(order));
                        });
                        // The move has to come last, after the inner loop has filled the order
                        // lines, because the local trade must not be used once its contents are
                        // handed over.
                        trades.push_back(std::move(trade));
                    });
                });
}

// Appends one record per element in the order of the answer. No field is checked, so a company
// lacking its code or name is still listed.
void ZopJsonConverter::ParseLogisticsCompanies(const QString& text, std::vector<ZopLogisticsCompanyRecord>& companies,
                                               QString& code, QString& message) {
    ParseAnswer(text, {"logistics_companies_get_response"}, code, message,
                [&](const ZopJsonValue& answer, size_t, ZopValueFaults& faults) {
                    ForEachListElement(ZopFieldReader(answer, faults), "logistics_companies", "logistics_company",
                                       [&](const ZopFieldReader& element) {
                                           ZopLogisticsCompanyRecord company;
                                           company.id = element.IdText("id");
                                           company.code = element.Text("code");
                                           company.name = element.Text("name");
                                           companies.push_back(std::move(company));
                                       });
                });
}

// The id is written straight into the caller's variable: ids 3 and 7 leave 7, and an answer
// without any id leaves the value passed in. The caller should therefore start from a value it can
// recognise as no suite.
void ZopJsonConverter::ParseSuites(const QString& text, int32_t& suiteId, QString& code, QString& message) {
    ParseAnswer(text, {"suites_get_response"}, code, message,
                [&](const ZopJsonValue& answer, size_t, ZopValueFaults& faults) {
                    // The last element with an id gives the suite id.
                    ForEachListElement(ZopFieldReader(answer, faults), "suites", "suite",
                                       [&](const ZopFieldReader& element) { element.Get("id", suiteId); });
                });
}

// The flag is handed on as the text the answer gave, without being interpreted. On each early
// return below it keeps the caller's value, so a leftover from an earlier call would look like an
// answer.
void ZopJsonConverter::ParsePicture(const QString& text, QString& deleted, QString& code, QString& message) {
    ParseAnswer(text, {"picture_get_response"}, code, message,
                [&](const ZopJsonValue& answer, size_t, ZopValueFaults& faults) {
                    const ZopJsonValue* pictures = ZopFieldReader(answer, faults).Object("pictures");
                    if (!pictures)
                        return;
                    const ZopJsonValue* list = ZopFieldReader(*pictures, faults).Array("picture");
                    // The emptiness check must stand before front(), which is undefined on an
                    // empty list.
                    if (!list || list->empty())
                        return;
                    // Only the first picture is asked about.
                    const ZopJsonValue& first = list->front();
                    // A first element of the wrong type ends the reading; a later, valid picture
                    // is not taken in its place, since it would not be the one asked about.
                    if (!first.is_object()) {
                        faults.Note("picture", ZopValueFaults::ElementNotObject);
                        return;
                    }
                    deleted = ZopFieldReader(first, faults).Text("deleted");
                });
}

// Appends the categories in the order of the answer. The position is stored only as a value;
// nothing is sorted by it here.
void ZopJsonConverter::ParsePictureCategories(const QString& text, std::vector<ZopPictureCategoryRecord>& categories,
                                              QString& code, QString& message) {
    ParseAnswer(text, {"picture_category_get_response"}, code, message,
                [&](const ZopJsonValue& answer, size_t, ZopValueFaults& faults) {
                    ForEachListElement(ZopFieldReader(answer, faults), "picture_categories", "picture_category",
                                       [&](const ZopFieldReader& element) {
                                           ZopPictureCategoryRecord category;
                                           category.picture_category_id = element.Int64("picture_category_id");
                                           category.picture_category_name = element.Text("picture_category_name");
                                           category.position = element.Int("position");
                                           category.total = element.Int("total");
                                           categories.push_back(std::move(category));
                                       });
                });
}

// Adds to the map without clearing it, so entries the caller already had win over the answer too.
// Two features with the key "a" and the values "1" and "2" leave "1".
void ZopJsonConverter::ParseItemCatFeatures(const QString& text, TextMap& features, QString& code, QString& message) {
    ParseAnswer(text, {"itemcat_features_get_response"}, code, message,
                [&](const ZopJsonValue& answer, size_t, ZopValueFaults& faults) {
                    ForEachListElement(ZopFieldReader(answer, faults), "features", "feature",
                                       [&](const ZopFieldReader& element) {
                                           // emplace keeps the value already there: the first one wins.
                                           features.emplace(element.Text("attr_key"), element.Text("attr_value"));
                                       });
                });
}
