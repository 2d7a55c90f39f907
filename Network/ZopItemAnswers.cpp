// The item answers: one item with its pictures, videos and SKUs, and the pages of item identifiers on sale
// and in the warehouse.

#include "Network/ZopFieldReader.h"
#include "Network/ZopJsonConverter.h"

namespace {

// Appends the pictures of one wrapped list to the shared vector. The type comes from the caller,
// according to the list being read, and not from the element; iid and num_iid keep their defaults.
void ReadImages(const ZopFieldReader& item, std::string_view objectKey, std::string_view arrayKey, int32_t type,
                std::vector<ZopItemImage>& images) {
    ForEachListElement(item, objectKey, arrayKey, [&](const ZopFieldReader& element) {
        ZopItemImage image;
        image.position = element.Int("position");
        // An absent id becomes "0", not an empty text.
        image.id = element.IdText("id");
        image.url = element.Text("url");
        image.type = type;
        // For item pictures the key is not even looked up, so the field stays empty and no fault
        // can be noted for it.
        if (type == 1)
            image.properties = element.Text("properties");
        images.push_back(std::move(image));
    });
}

}  // namespace

// Fills the record from one item object. Plain fields are overwritten, but pictures, videos and
// SKUs are appended, so a record that is used again keeps its old list entries in front unless the
// caller clears them. sales_channel and pic_path are not touched.
void ZopJsonConverter::ReadItemFields(const ZopJsonValue& itemObject, ZopItem& item, ZopValueFaults* faults) {
    // The reader needs a fault collector to refer to; without one from the caller, faults go into
    // this local one and vanish on return.
    ZopValueFaults unnoted;
    const ZopFieldReader fields(itemObject, faults ? *faults : unnoted);

    // Every plain field is overwritten: an absent key gives the empty text, 0 or false.
    item.iid = fields.Text("iid");
    item.num_iid = fields.Int64("num_iid");
    item.detail_url = fields.Text("detail_url");
    item.title = fields.Text("title");
    item.outer_id = fields.Text("outer_id");
    item.nick = fields.Text("nick");
    item.type = fields.Text("type");
    item.cid = fields.Int64("cid");
    item.seller_cids = fields.Text("seller_cids");
    item.props = fields.Text("props");
    item.desc = fields.Text("desc");
    item.pic_url = fields.Text("pic_url");
    // Read as 64 bits and cut to the low 32: 4294967297 would be stored as 1, with a fault noted.
    item.num = fields.Int64Low32("num");
    item.valid_thru = fields.Int64Low32("valid_thru");
    item.list_time = fields.Text("list_time");
    item.is_timing = fields.Bool("is_timing");
    item.stuff_status = fields.Text("stuff_status");
    // Prices and fees go through AmountText so that a JSON number still arrives as text: 12.5
    // without quotes becomes "12.5".
    item.price = fields.AmountText("price");
    item.post_fee = fields.AmountText("post_fee");
    item.express_fee = fields.AmountText("express_fee");
    item.ems_fee = fields.AmountText("ems_fee");
    item.postage_id = fields.Int("postage_id");
    item.has_discount = fields.Bool("has_discount");
    item.freight_payer = fields.Text("freight_payer");
    item.has_invoice = fields.Bool("has_invoice");
    item.has_warranty = fields.Bool("has_warranty");
    item.is_lightning_consignment = fields.Bool("is_lightning_consignment");
    item.has_showcase = fields.Bool("has_showcase");
    item.auto_repost = fields.Bool("auto_repost");
    item.modified = fields.Text("modified");
    item.increment = fields.AmountText("increment");
    item.approve_status = fields.Text("approve_status");
    item.auction_point = fields.Int("auction_point");
    item.property_alias = fields.Text("property_alias");
    item.input_pids = fields.Text("input_pids");
    item.input_str = fields.Text("input_str");
    item.auto_fill = fields.Text("auto_fill");
    item.violation = fields.Bool("violation");

    // Without a location object the fields are read from an empty one, so state and city are reset
    // to empty texts and do not keep earlier values.
    const ZopJsonValue* locationObject = fields.Object("location");
    const ZopFieldReader location(locationObject ? *locationObject : ZopFieldReader::EmptyObject(), fields.Faults());
    item.location.state = location.Text("state");
    item.location.city = location.Text("city");

    // Item pictures, videos, property pictures, SKUs: property pictures follow the item pictures in the
    // one picture list.
    ReadImages(fields, "item_imgs", "item_img", 0, item.images);
    ForEachListElement(fields, "videos", "video", [&](const ZopFieldReader& element) {
        ZopItemVideo video;
        video.video_id = element.Int64("video_id");
        video.id = element.Int64("id");
        video.url = element.Text("url");
        video.previewurl = element.Text("previewurl");
        item.videos.push_back(std::move(video));
    });
    // Must stay after the item pictures are read: both calls append to item.images, and this order
    // puts the property pictures last.
    ReadImages(fields, "prop_imgs", "prop_img", 1, item.images);
    ForEachListElement(fields, "skus", "sku", [&](const ZopFieldReader& element) {
        ZopItemSku sku;
        sku.properties = element.Text("properties");
        sku.outer_id = element.Text("outer_id");
        // A SKU price is kept as text in the same way as the item's own prices.
        sku.price = element.AmountText("price");
        sku.quantity = element.Int("quantity");
        sku.properties_name = element.Text("properties_name");
        item.skus.push_back(std::move(sku));
    });
}

// Names the root member to ParseAnswer and reads the item inside the callback, with the fault
// collector that ParseAnswer supplies. The code and message go to ParseAnswer, and nothing here
// changes them.
void ZopJsonConverter::ParseItem(const QString& text, ZopItem& item, QString& code, QString& message) {
    ParseAnswer(text, {"item_get_response"}, code, message,
                [&](const ZopJsonValue& answer, size_t, ZopValueFaults& faults) {
                    // An answer without an "item" object leaves the caller's record as it was,
                    // since ReadItemFields is then not called.
                    if (const ZopJsonValue* itemObject = ZopFieldReader(answer, faults).Object("item"))
                        ReadItemFields(*itemObject, item, &faults);
                });
}

// Shared by the on-sale and warehouse parsers, which differ only in the root key. Identifiers are
// appended to items, so several pages can be gathered in one vector, while total is overwritten by
// each page that is read.
void ZopJsonConverter::ParseItemPage(const QString& text, std::string_view rootKey,
                                     std::vector<ZopOnsaleItemRecord>& items, int32_t& total, QString& code,
                                     QString& message) {
    ParseAnswer(text, {rootKey}, code, message, [&](const ZopJsonValue& answer, size_t, ZopValueFaults& faults) {
        const ZopFieldReader page(answer, faults);
        // An absent count gives 0; one beyond 32 bits is cut and noted.
        total = page.Int64Low32("total_results");
        // Elements that are not objects are skipped, so a page can add fewer records than its
        // array has entries.
        ForEachListElement(page, "items", "item", [&](const ZopFieldReader& element) {
            ZopOnsaleItemRecord record;
            record.iid = element.Text("iid");
            record.num_iid = element.Int64("num_iid");
            items.push_back(std::move(record));
        });
    });
}

// Only the root key is chosen here; appending to items and overwriting total work as in
// ParseItemPage.
void ZopJsonConverter::ParseItemsOnsale(const QString& text, std::vector<ZopOnsaleItemRecord>& items, int32_t& total,
                                        QString& code, QString& message) {
    ParseItemPage(text, "items_onsale_get_response", items, total, code, message);
}

// The warehouse answer has the same layout below its root member, so it gives the same records as
// the on-sale one.
void ZopJsonConverter::ParseItemsInventory(const QString& text, std::vector<ZopOnsaleItemRecord>& items, int32_t& total,
                                           QString& code, QString& message) {
    ParseItemPage(text, "items_inventory_get_response", items, total, code, message);
}
