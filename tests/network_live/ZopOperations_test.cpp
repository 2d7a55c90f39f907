// Every marketplace operation of the controller against the stand-in: the parameters its gateway
// recorded, compared with the table of what each operation sends (and what it must leave out). The
// request log records every gateway request, so the comparison holds even while the stand-in answers a
// method it does not know yet with an error. The paging tests need the stand-in's real answers and skip
// while it does not know the method.

#include "Network/NetworkController.h"

#include "common/FakeServices.h"
#include "common/PasswordHash.h"
#include "common/XException.h"
#include "support/TestRoot.h"

#include "LiveMarketplace.h"

#include <QDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using live::LiveTest;
using live::RequestsTo;
using live::Sandbox;
using nlohmann::json;

// A value that only has to be there.
const char kAny[] = "<any>";

// Compared as one string in the "item" row, so order and commas count. The pieces are joined by
// the compiler without a separator; each piece that another follows has to end with its own comma.
const char kItemFields[] =
    "iid,num_iid,title,outer_id,nick,type,cid,seller_cids,props,desc,pic_url,num,valid_thru,list_time,stuff_status,"
    "location,price,post_fee,express_fee,ems_fee,has_discount,freight_payer,has_invoice,has_warranty,"
    "is_lightning_consignment,has_showcase,modified,increment,auto_repost,approve_status,postage_id,auction_point,"
    "property_alias,item_img,prop_img,sku,input_pids,input_str,is_timing,detail_url,video.id,video.video_id,"
    "video.url,video.previewurl,auto_fill,violation";

// The tabs, the uneven spaces and the missing space in "orders.num_iid,orders.outer_sku_id" belong
// to the expected value. The "trade" row compares the whole string, so tidying the layout makes it
// fail.
const char kTradeFields[] =
    "tid, title, created, pay_time, consign_time, end_time, modified, \t\t\t\t\t\t   type, num, point_fee, cod_fee, "
    "payment, status, seller_rate, post_fee, buyer_nick, buyer_message, seller_memo, \t\t\t\t\t\t   fundra_no, "
    "total_fee, buyer_fundra_no, buyer_email, receiver_name, receiver_state, receiver_city, \t\t\t\t\t\t   "
    "receiver_district, receiver_address, receiver_zip, receiver_mobile, receiver_phone, shipping_type, "
    "invoice_name,\t\t\t\t\t\t   orders.title, orders.price, orders.num, orders.iid, orders.status, "
    "orders.refund_status, orders.oid, orders.total_fee, \t\t\t\t\t\t   orders.payment, orders.discount_fee, "
    "orders.adjust_fee, orders.sku_properties_name, orders.outer_iid, orders.num_iid,orders.outer_sku_id,"
    "\t\t\t\t\t\t   promotion_details";

// One row of the operation table: the call to make, the gateway method it must produce, and what
// the first request of that method has to contain and to leave out.
struct OperationCase {
    const char* name;
    // Runs the operation and hands its result code back through the second argument; the other
    // outputs stay inside the row's lambda or in variables of the test.
    std::function<void(CNetworkController&, QString& code)> call;
    const char* method;
    // Parameter names with their exact values. An empty value still demands the parameter:
    // {"seller_phone", ""} fails when seller_phone is missing. The value kAny checks presence
    // only.
    std::vector<std::pair<const char*, std::string>> sent;
    // Names that must not occur at all; a parameter sent with an empty value counts as present and
    // fails the row. A row may end before this list, which then is empty.
    std::vector<const char*> absent;
    // True for the rows that upload a file. It selects which common parameters are expected and
    // whether the file part is checked.
    bool multipart = false;
    // The form field that carries the file, read only when multipart is true.
    const char* filePart = "";
};

// Gives each test a controller that is already logged in as demoseller, a member directory with
// that member in it, and a small picture file on disk.
class LiveZopOperations : public LiveTest {
protected:
    void SetUp() override {
        LiveTest::SetUp();
        member.nick = QStringLiteral("demoseller");
        member.info.UserName = QStringLiteral("demoseller");
        // The directory keeps a pointer to the fixture's member, so a test may still change the
        // member later, as the expired-session test does with passwordHash.
        users.member = &member;
        // The optional delays the installation until the base set-up is done and the directory has
        // its member; the installation lasts as long as the fixture.
        installedUsers.emplace(&users);
        ASSERT_EQ(controller.ValidateUser(QStringLiteral("demoseller"), QStringLiteral("demo1234"), QString(), false,
                                          nullptr),
                  0);
        picture = QDir(test::ProcessDataRoot()).filePath(QStringLiteral("live-ops-picture.jpg"));
        // The content begins with the JPEG marker bytes. The space after \xE0 also ends the
        // escape: a hex digit directly behind it would be read as part of the same number.
        test::WriteBytes(picture, QByteArray("\xFF\xD8\xFF\xE0 live picture bytes", 24));
    }

    // The gateway requests of one method since the log was last cleared.
    static std::vector<json> CallsOf(const std::string& method) {
        // Picks the requests by the recorded method name and keeps the order of the log, so
        // front() is the first one sent. The entries are copies and stay usable after the log is
        // cleared.
        std::vector<json> calls;
        for (const json& request : RequestsTo("/openapi/rest"))
            if (request.value("zop_method", std::string()) == method)
                calls.push_back(request);
        return calls;
    }

    // Whether the stand-in does not know the method yet.
    static bool Unknown(const QString& code) { return code.contains(QStringLiteral("subcode:invalid-method")); }

    // Declared before users and therefore destroyed after it, which keeps the pointer in
    // users.member valid.
    test::FakeMember member;
    test::FakeUserCenter users;
    std::optional<test::ScopedMemberDirectory> installedUsers;
    // Declared after the directory, so it is destroyed first, while the directory is still
    // installed.
    CNetworkController controller;
    QString picture;
};

// Builds the shared inputs, then the table, then runs all rows with the one logged-in controller.
// A row that changes controller state has to restore it, because the rows after it run with the
// same object.
TEST_F(LiveZopOperations, EveryOperationSendsTheParametersOfItsTable) {
    // The phone is empty and the mobile is set; the fetcher below has it the other way round.
    // Mixing up the two fields, or sender and fetcher, therefore shows in the delivery rows.
    const DeliverySenderRecord sender{QStringLiteral("王小二"),
                                      QStringLiteral("310101"),
                                      QStringLiteral("南京路1号"),
                                      QStringLiteral("200001"),
                                      QString(),
                                      QStringLiteral("13800000000"),
                                      QStringLiteral("轻放")};
    const DeliveryFetcherRecord fetcher{QStringLiteral("李四"),      QStringLiteral("110105"),
                                        QStringLiteral("朝阳路9号"), QStringLiteral("100020"),
                                        QStringLiteral("010-5555"),  QString()};
    ZopItem item;
    item.title = QStringLiteral("春季外套");
    item.cid = 50010850;
    item.num = 3;
    item.price = QStringLiteral("99.00");
    item.type = QStringLiteral("fixed");
    item.approve_status = QStringLiteral("instock");
    item.has_invoice = true;
    // The scheme is in capitals on purpose for the "add item" row: the address must still be
    // recognised and cut to "i3/T1main.jpg", the last folder and the file name.
    item.pic_path = QStringLiteral("HTTPS://img.zanvel.example/bao/i3/T1main.jpg");
    // A single SKU is enough to show the list format: each value is followed by a comma, so
    // quantity 2 is sent as "2,".
    item.skus = {
        ZopItemSku{QStringLiteral("1627207:28320"), 2, QStringLiteral("99.00"), QStringLiteral("A1"), QString()}};
    const ZopItemImageRequest mainImage{QStringLiteral("zv1"),
                                        0,
                                        QStringLiteral("0"),
                                        0,
                                        0,
                                        QStringLiteral("http://img.zanvel.example/i1/p.jpg"),
                                        QString()};
    // Has a number id instead of a text id, and properties, which the main picture lacks; the
    // controller must choose the propimg methods for it. The numbers 1 and 2 differ so that
    // position=2 in the rows shows which of them is sent.
    const ZopItemImageRequest propImage{QString(),
                                        4455,
                                        QStringLiteral("88"),
                                        1,
                                        2,
                                        QStringLiteral("http://img.zanvel.example/i1/q.jpg"),
                                        QStringLiteral("1627207:28320")};
    // The upload variants replace the web address by a local file, whose content travels as the
    // file part and not as pic_path.
    ZopItemImageRequest mainUpload = mainImage;
    mainUpload.path = picture;
    ZopItemImageRequest propUpload = propImage;
    propUpload.path = picture;
    // The link row sends id 88 for the same picture; with "0" the upload row shows that a zero id
    // is sent as well and not dropped.
    propUpload.id = QStringLiteral("0");

    // Output variables shared by the rows. The table checks requests, not results, so no row looks
    // at what an earlier one left in them.
    QString text, message;
    int32_t n32 = 0;
    int64_t n64 = 0;
    bool flag = false;

    // The lambdas refer to the locals above, so the table may only be used inside this test.
    const std::vector<OperationCase> cases = {
        {"goods list",
         [&](CNetworkController& c, QString& code) {
             std::vector<ZopItemIdRecord> goods;
             // Kind 1 becomes approve_status=onsale. The empty search text is left out altogether,
             // while page number and size come from the controller.
             c.DownloadGoodsList(QStringLiteral("50012"), QStringLiteral("3,7"), 1,
                                 QStringLiteral("2011-01-01 00:00:00"), QStringLiteral("2011-03-01 00:00:00"),
                                 QString(), goods, n32, code, message);
         },
         "zanvel.items.download",
         {{"approve_status", "onsale"},
          {"cid", "50012"},
          {"seller_cids", "3,7"},
          {"start_date", "2011-01-01 00:00:00"},
          {"end_date", "2011-03-01 00:00:00"},
          {"page_no", "1"},
          {"page_size", "999"}},
         {"q", "fields"}},
        {"goods list, kind 4",
         [&](CNetworkController& c, QString& code) {
             std::vector<ZopItemIdRecord> goods;
             // Kind 4 sends an empty approve_status, and the empty dates are sent too, whereas the
             // empty category arguments are dropped. The search text contains & and =, so it
             // arrives whole only if it was encoded.
             c.DownloadGoodsList(QString(), QString(), 4, QString(), QString(), QStringLiteral("外套 & 裤=1"), goods,
                                 n32, code, message);
         },
         "zanvel.items.download",
         {{"approve_status", ""}, {"start_date", ""}, {"end_date", ""}, {"q", "外套 & 裤=1"}},
         {"cid", "seller_cids"}},
        {"categories",
         [&](CNetworkController& c, QString& code) {
             std::vector<ZopCategoryRecord> categories;
             c.GetCategories(QStringLiteral("2011-01-01 00:00:00"), categories, text, code, message);
         },
         "zanvel.itemcats.get",
         {{"datetime", "2011-01-01 00:00:00"}, {"fields", "cid,parent_cid,name,status,sort_order"}},
         {}},
        {"authorized categories",
         [&](CNetworkController& c, QString& code) {
             std::vector<ZopCategoryRecord> categories;
             std::vector<ZopBrandRecord> brands;
             c.GetAuthorizedCategories(categories, brands, code, message);
         },
         "zanvel.itemcats.authorize.get",
         {{"fields",
           "brand.vid,brand.name, brand.pid,item_cat.cid,item_cat.name,item_cat.status,"
           "item_cat.sort_order,item_cat.parent_cid,item_cat.is_parent"}},
         {}},
        {"properties",
         [&](CNetworkController& c, QString& code) {
             std::vector<ZopCategoryPropertyRecord> properties;
             // An empty time is still sent, as datetime with no value; the next row passes a real
             // time through the same parameter.
             c.GetItemProps(50012, QString(), properties, text, code, message);
         },
         "zanvel.itemprops.get",
         {{"datetime", ""},
          {"cid", "50012"},
          {"fields",
           "pid,name,is_key_prop,is_sale_prop,is_color_prop,is_enum_prop,is_input_prop,child_template,"
           "must,multi,parent_pid,parent_vid,status,sort_order,is_allow_alias"}},
         {}},
        {"property values",
         [&](CNetworkController& c, QString& code) {
             std::vector<ZopCategoryPropertyValueRecord> values;
             c.GetItemPropValues(50012, QStringLiteral("2011-02-02 02:02:02"), values, text, code, message);
         },
         "zanvel.itempropvalues.get",
         {{"datetime", "2011-02-02 02:02:02"},
          {"cid", "50012"},
          {"fields", "pid,vid,name,status,sort_order,name_alias"}},
         {}},
        {"product by properties",
         [&](CNetworkController& c, QString& code) {
             std::vector<ZopProductRecord> products;
             // Shares zanvel.product.get with the next row. The two are told apart by their
             // parameters alone: category and properties here, the product id there, never both.
             c.GetProductByProps(50012, QStringLiteral("20000:3275069;1627207:28320"), products, code, message);
         },
         "zanvel.product.get",
         {{"cid", "50012"},
          {"props", "20000:3275069;1627207:28320"},
          {"fields", "product_id,name,binds,binds_str,price,status,sale_props,vertical_market"}},
         {"product_id"}},
        {"product",
         [&](CNetworkController& c, QString& code) {
             ZopProductRecord product;
             c.GetProduct(777, product, code, message);
         },
         "zanvel.product.get",
         {{"product_id", "777"}, {"fields", "cid,props,props_str"}},
         {"cid", "props"}},
        {"product search",
         [&](CNetworkController& c, QString& code) {
             std::vector<ZopProductSearchRecord> products;
             // Page 2 goes out as page_no, with a fixed page size of 20. The 0 behind it must not
             // produce a vertical_market parameter.
             c.SearchProducts(50012, QStringLiteral("手机"), QStringLiteral("3"), 2, 0, products, n64, code, message);
         },
         "zanvel.products.search",
         {{"cid", "50012"},
          {"q", "手机"},
          {"status", "3"},
          {"page_size", "20"},
          {"page_no", "2"},
          {"fields", "product_id,name,props,props_str,price"}},
         {"vertical_market"}},
        {"seller categories",
         [&](CNetworkController& c, QString& code) {
             std::vector<ZopShopCategoryRecord> categories;
             // The capitals are there to show that the nick is sent in lower case.
             c.SetLoginNick(QStringLiteral("DemoSeller"));
             c.GetSellerCategories(categories, code, message);
             // Puts the nick back for the rows that follow, which expect demoseller in nick and
             // session_uid.
             c.SetLoginNick(QStringLiteral("demoseller"));
         },
         "zanvel.sellercats.list.get",
         {{"nick", "demoseller"}},
         {"fields"}},
        {"delivery templates",
         [&](CNetworkController& c, QString& code) {
             std::vector<ZopPostPageRecord> templates;
             c.GetDeliveryTemplates(templates, code, message);
         },
         "zanvel.delivery.templates.get",
         {{"fields", "template_id,template_name"}},
         {}},
        {"user",
         [&](CNetworkController& c, QString& code) {
             ZopUserRecord user;
             // The nick sent is the one asked for, not that of the logged-in member.
             c.GetUser(QStringLiteral("卖家小张"), user, code, message);
         },
         "zanvel.user.get",
         {{"nick", "卖家小张"},
          {"fields",
           "user_id,type,item_img_num,item_img_size,prop_img_num,prop_img_size,promoted_type,"
           "vertical_market,consumer_protection,manage_book,fine_goods,sign_consumer_protection,"
           "is_lightning_consignment"}}},
        {"item",
         [&](CNetworkController& c, QString& code) {
             ZopItem found;
             // With an empty text id the number id identifies the item, and iid must then be
             // missing. The false asks for the full field list.
             c.GetItem(QString(), 123, false, found, code, message);
         },
         "zanvel.item.get",
         {{"num_iid", "123"}, {"nick", "demoseller"}, {"fields", kItemFields}},
         {"iid"}},
        {"item address",
         [&](CNetworkController& c, QString& code) {
             ZopItem found;
             // The true reduces the fields to the item's address. The trailing space in
             // "detail_url " is part of the value and is compared.
             c.GetItem(QStringLiteral("zv9"), 0, true, found, code, message);
         },
         "zanvel.item.get",
         {{"iid", "zv9"}, {"nick", "demoseller"}, {"fields", "detail_url "}},
         {"num_iid"}},
        {"number ids",
         [&](CNetworkController& c, QString& code) {
             ZopOnsaleItemRecord ids;
             // Uses the same method as the two rows before, but without the login nick.
             c.GetNumberIds(QStringLiteral("zv123"), ids, code, message);
         },
         "zanvel.item.get",
         {{"iid", "zv123"}, {"fields", "iid,num_iid"}},
         {"num_iid", "nick"}},
        {"on sale",
         [&](CNetworkController& c, QString& code) {
             std::vector<ZopOnsaleItemRecord> items;
             c.GetItemsOnsale(2, items, n32, code, message);
         },
         "zanvel.items.onsale.get",
         {{"fields", "iid,num_iid"}, {"page_no", "2"}, {"page_size", "200"}},
         {}},
        {"inventory",
         [&](CNetworkController& c, QString& code) {
             std::vector<ZopOnsaleItemRecord> items;
             c.GetItemsInventory(1, items, n32, code, message);
         },
         "zanvel.items.inventory.get",
         {{"fields", "iid,num_iid"}, {"page_no", "1"}, {"page_size", "200"}},
         {}},
        {"trade",
         [&](CNetworkController& c, QString& code) {
             ZopTrade trade;
             c.GetTradeFullInfo(QStringLiteral("880001"), trade, code, message);
         },
         "zanvel.trade.fullinfo.get",
         {{"tid", "880001"}, {"fields", kTradeFields}},
         {}},
        {"cash on delivery",
         [&](CNetworkController& c, QString& code) {
             // The order type COD selects the cash-on-delivery method. The waybill number SF1 and
             // the sender's memo are passed in all the same, to show that neither is sent by this
             // method.
             c.SendDelivery(QStringLiteral("880001"), QStringLiteral("SF1"), QStringLiteral("COD"),
                            QStringLiteral("SF"), sender, fetcher, flag, code, message);
         },
         "zanvel.delivery.cod.send",
         {{"tid", "880001"},
          {"order_type", "COD"},
          {"company_code", "SF"},
          {"seller_name", "王小二"},
          {"seller_area_id", "310101"},
          {"seller_address", "南京路1号"},
          {"seller_zip", "200001"},
          {"seller_phone", ""},
          {"seller_mobile", "13800000000"},
          {"fetcher_name", "李四"},
          {"fetcher_area_id", "110105"},
          {"fetcher_address", "朝阳路9号"},
          {"fetcher_zip", "100020"},
          {"fetcher_phone", "010-5555"},
          {"fetcher_mobile", ""}},
         {"out_sid", "memo"}},
        {"consignment",
         [&](CNetworkController& c, QString& code) {
             // The same arguments except for the order type. Now the waybill number and the memo
             // are sent, and the fetcher, though passed in, is left out.
             c.SendDelivery(QStringLiteral("880001"), QStringLiteral("SF1"), QStringLiteral("fixed"),
                            QStringLiteral("SF"), sender, fetcher, flag, code, message);
         },
         "zanvel.delivery.send",
         {{"tid", "880001"},
          {"order_type", "fixed"},
          {"company_code", "SF"},
          {"out_sid", "SF1"},
          {"memo", "轻放"},
          {"seller_name", "王小二"},
          {"seller_phone", ""}},
         {"fetcher_name", "fetcher_mobile"}},
        {"rating",
         [&](CNetworkController& c, QString& code) {
             // Only the trade and the text come from the caller; result, anony and role are fixed
             // by the controller. The & in the text must not split the parameter.
             c.AddTradeRate(QStringLiteral("880001"), QStringLiteral("谢谢&再见"), text, code, message);
         },
         "zanvel.traderate.list.add",
         {{"tid", "880001"}, {"content", "谢谢&再见"}, {"result", "good"}, {"anony", "false"}, {"role", "seller"}},
         {}},
        {"suites",
         [&](CNetworkController& c, QString& code) { c.GetSuites(QStringLiteral("svc-album"), n32, code, message); },
         "zanvel.suites.get",
         {{"service_code", "svc-album"}},
         {}},
        {"logistics companies",
         [&](CNetworkController& c, QString& code) {
             std::vector<ZopLogisticsCompanyRecord> companies;
             c.GetLogisticsCompanies(companies, code, message);
         },
         "zanvel.logistics.companies.get",
         {{"fields", "id, code, name"}, {"is_recommended", "true"}},
         {}},
        {"features",
         [&](CNetworkController& c, QString& code) {
             TextMap features;
             c.GetItemCatFeatures(50012, QStringLiteral("food_security,spu"), features, code, message);
         },
         "zanvel.itemcat.features.get",
         {{"cid", "50012"}, {"attr_keys", "food_security,spu"}},
         {}},
        {"trades",
         [&](CNetworkController& c, QString& code) {
             std::vector<ZopTrade> trades;
             // The operation reads page by page and may send several requests; the row describes
             // the first, with page_no 1.
             c.GetTradesSoldIncrement(QStringLiteral("2011-03-01 00:00:00"), QStringLiteral("2011-03-02 00:00:00"),
                                      trades, code, message);
         },
         "zanvel.trades.sold.increment.get",
         {{"fields",
           "tid, type, consign_time, end_time, modified, status, seller_rate, num, orders.oid, "
           "orders.refund_status, orders.outer_iid, orders.num_iid, orders.num"},
          {"start_modified", "2011-03-01 00:00:00"},
          {"end_modified", "2011-03-02 00:00:00"},
          {"page_no", "1"},
          {"page_size", "50"}},
         {}},
        {"add item",
         [&](CNetworkController& c, QString& code) {
             ZopItemResult result;
             // Values that were never set are sent as well: has_warranty as "false" and desc as an
             // empty text. The ids and is_replace_sku belong to an update and must be missing.
             c.AddItem(item, result, code, message);
         },
         "zanvel.item.vip.add",
         {{"title", "春季外套"},
          {"cid", "50010850"},
          {"num", "3"},
          {"price", "99.00"},
          {"has_invoice", "true"},
          {"has_warranty", "false"},
          {"approve_status", "instock"},
          {"pic_path", "i3/T1main.jpg"},
          {"sku_properties", "1627207:28320,"},
          {"sku_quantities", "2,"},
          {"sku_prices", "99.00,"},
          {"sku_outer_ids", "A1,"},
          {"desc", ""}},
         {"iid", "num_iid", "is_replace_sku", "second_kill"}},
        {"update item",
         [&](CNetworkController& c, QString& code) {
             ZopItem update = item;
             update.num_iid = 4455;
             // A local path is not a picture address. Although it has an i3 folder like the
             // address in the row before, no pic_path may be made of it.
             update.pic_path = QStringLiteral("C:/Pictures/i3/local.jpg");
             ZopItemResult result;
             c.UpdateItem(update, result, code, message);
         },
         "zanvel.item.vip.update",
         {{"num_iid", "4455"}, {"is_replace_sku", "true"}, {"title", "春季外套"}},
         {"iid", "pic_path"}},
        {"link main picture",
         [&](CNetworkController& c, QString& code) {
             ZopItemImageResult result;
             // Here the picture address is sent whole, not shortened as for a new item. The id "0"
             // is left out, which the delete and upload rows for this picture do differently.
             c.JointItemImage(mainImage, result, code, message);
         },
         "zanvel.item.joint.img",
         {{"iid", "zv1"}, {"is_major", "true"}, {"position", "0"}, {"pic_path", "http://img.zanvel.example/i1/p.jpg"}},
         {"id", "num_iid", "properties"}},
        {"link property picture",
         [&](CNetworkController& c, QString& code) {
             ZopItemImageResult result;
             c.JointItemImage(propImage, result, code, message);
         },
         "zanvel.item.joint.propimg",
         {{"id", "88"},
          {"num_iid", "4455"},
          {"properties", "1627207:28320"},
          {"position", "2"},
          {"pic_path", "http://img.zanvel.example/i1/q.jpg"}},
         {"iid", "is_major"}},
        {"delete main picture",
         [&](CNetworkController& c, QString& code) {
             ZopItemImageResult result;
             // The id "0" is sent this time. The position and the address are known to the request
             // object but have no place in a deletion.
             c.DeleteItemImage(mainImage, result, code, message);
         },
         "zanvel.item.img.delete",
         {{"id", "0"}, {"iid", "zv1"}},
         {"num_iid", "position", "pic_path"}},
        {"delete property picture",
         [&](CNetworkController& c, QString& code) {
             ZopItemImageResult result;
             // The properties only select the property picture method; the deletion itself names
             // the picture by id and item number.
             c.DeleteItemImage(propImage, result, code, message);
         },
         "zanvel.item.propimg.delete",
         {{"id", "88"}, {"num_iid", "4455"}},
         {"iid", "properties"}},
        {"upload main picture",
         [&](CNetworkController& c, QString& code) {
             ZopItemImageResult result;
             c.UploadItemImage(mainUpload, result, code, message);
         },
         "zanvel.item.img.upload",
         {{"id", "0"}, {"iid", "zv1"}, {"is_major", "true"}, {"position", "0"}},
         {"num_iid", "properties", "pic_path"},
         true,
         "image"},
        {"upload property picture",
         [&](CNetworkController& c, QString& code) {
             ZopItemImageResult result;
             c.UploadItemImage(propUpload, result, code, message);
         },
         "zanvel.item.propimg.upload",
         {{"id", "0"}, {"num_iid", "4455"}, {"properties", "1627207:28320"}, {"position", "2"}},
         {"iid", "is_major"},
         true,
         "image"},
        {"add video",
         [&](CNetworkController& c, QString& code) {
             ZopVideoResult result;
             // The zero in video_id is sent, while the zero item number and id are left out.
             c.AddItemVideo(ZopItemVideoRequest{QStringLiteral("zv1"), 0, 0, 0}, result, code, message);
         },
         "zanvel.item.video.upload",
         {{"iid", "zv1"}, {"video_id", "0"}},
         {"num_iid", "id"}},
        {"delete video",
         [&](CNetworkController& c, QString& code) {
             ZopVideoResult result;
             // The reverse of the row before: id is sent even as 0, and the 66 given as the video
             // must not appear as video_id.
             c.DeleteItemVideo(ZopItemVideoRequest{QString(), 4455, 66, 0}, result, code, message);
         },
         "zanvel.item.video.delete",
         {{"num_iid", "4455"}, {"id", "0"}},
         {"iid", "video_id"}},
        {"picture",
         [&](CNetworkController& c, QString& code) { c.GetPicture(QStringLiteral("31"), text, code, message); },
         "zanvel.picture.get",
         {{"fields", "deleted"}, {"picture_id", "31"}},
         {}},
        {"space upload",
         [&](CNetworkController& c, QString& code) {
             ZopPictureResult result;
             // The two texts differ only by spaces, which shows that the first goes to
             // image_input_title and the second to title. The file field is "img" here, not
             // "image" as for item pictures.
             c.UploadPictureToSpace(
                 ZopSpaceUploadRequest{7, QStringLiteral("春装主图"), QStringLiteral("春装 主图 一"), picture}, result,
                 code, message);
         },
         "zanvel.picture.upload",
         {{"picture_category_id", "7"}, {"image_input_title", "春装主图"}, {"title", "春装 主图 一"}},
         {},
         true,
         "img"},
        {"space delete",
         [&](CNetworkController& c, QString& code) {
             c.DeleteSpacePictures(QStringLiteral("31,32"), flag, code, message);
         },
         "zanvel.picture.delete",
         {{"picture_ids", "31,32"}},
         {}},
        {"space quota",
         [&](CNetworkController& c, QString& code) {
             ZopServiceTimes times;
             c.GetUserSpaceInfo(
                 ZopSpaceInfoRequest{QStringLiteral("total_num,left_num"), QStringLiteral("APP_SERVICE_ALBUM")}, times,
                 code, message);
         },
         "zanvel.vas.service.getServTimes",
         {{"fields", "total_num,left_num"}, {"serv_code", "APP_SERVICE_ALBUM"}},
         {}},
        {"space categories",
         [&](CNetworkController& c, QString& code) {
             std::vector<ZopPictureCategoryRecord> categories;
             // Has no parameters of its own, so the row checks the absence of fields and what all
             // requests share.
             c.GetPictureCategories(categories, code, message);
         },
         "zanvel.picture.category.get",
         {},
         {"fields"}},
    };

    for (const OperationCase& operation : cases) {
        SCOPED_TRACE(operation.name);
        // Cleared for each row, because many rows share a method and the first entry has to be the
        // request of this row.
        Sandbox().ClearRequests();
        QString code;
        try {
            operation.call(controller, code);
        } catch (const CXException& e) {
            // An exception fails its own row and the loop goes on, unlike the ASSERT checks below,
            // which end the whole test.
            ADD_FAILURE() << "raised " << e.Code.toStdString() << ": " << e.Desc.toStdString();
            continue;
        }
        EXPECT_FALSE(code.isEmpty());
        const std::vector<json> calls = CallsOf(operation.method);
        // Has to be fatal, since front() on an empty list is undefined.
        ASSERT_FALSE(calls.empty()) << "no request of " << operation.method;
        const json& params = calls.front()["params"];
        for (const auto& [name, value] : operation.sent) {
            // Also fatal: params is const, and reading a missing key of a const json object with
            // [] is undefined.
            ASSERT_TRUE(params.contains(name)) << name;
            if (value != kAny) {
                EXPECT_EQ(params[name].get<std::string>(), value) << name;
            }
        }
        for (const char* name : operation.absent)
            EXPECT_FALSE(params.contains(name)) << name;

        // What every request carries, and what the multipart uploads leave out.
        EXPECT_EQ(params.value("v", std::string()), "2.0");
        EXPECT_EQ(params.value("api_key", std::string()), live::kAppKey.toStdString());
        EXPECT_EQ(params.value("format", std::string()), "json");
        // Compared with the session the controller holds after the call, so a row during which the
        // session is renewed would not match its first request.
        EXPECT_EQ(params.value("session", std::string()), controller.GetSessionId().toStdString());
        // An MD5 in hex has 32 characters.
        EXPECT_EQ(params.value("sign", std::string()).size(), 32u);
        // The length of a time such as "2011-03-01 00:00:00".
        EXPECT_EQ(params.value("timestamp", std::string()).size(), 19u);
        if (operation.multipart) {
            EXPECT_FALSE(params.contains("session_uid"));
            EXPECT_FALSE(params.contains("lang"));
            const json files = calls.front().value("files", json::array());
            // Exactly one file part per upload; its field name differs between the item and the
            // picture space methods.
            ASSERT_EQ(files.size(), 1u);
            EXPECT_EQ(files[0]["field"], operation.filePart);
        } else {
            EXPECT_EQ(params.value("session_uid", std::string()), "demoseller");
            EXPECT_EQ(params.value("lang", std::string()), "zh_CN");
        }
        // The signature is accepted: a refused one would be error 25.
        EXPECT_FALSE(calls.front().value("error_code", 0) == 25) << code.toStdString();
    }
}

// A trade page whose answer is not a success goes out three times in all, the same body each time.
TEST_F(LiveZopOperations, AFailingTradePageIsSentThreeTimes) {
    // The count of -1 keeps the fault in force for all sends. With a count of 1 the second attempt
    // would get the normal answer and no third would follow.
    Sandbox().AddFault({{"kind", "error_answer"},
                        {"code", 15},
                        {"msg", "Remote service error"},
                        {"sub_code", "isp.trade-busy"},
                        {"method", "zanvel.trades.sold.increment.get"},
                        {"count", -1}});
    Sandbox().ClearRequests();
    std::vector<ZopTrade> trades;
    QString code, message;
    controller.GetTradesSoldIncrement(QStringLiteral("2011-03-01 00:00:00"), QStringLiteral("2011-03-02 00:00:00"),
                                      trades, code, message);
    EXPECT_TRUE(code.startsWith(QStringLiteral("code:"))) << code.toStdString();
    const std::vector<json> sends = CallsOf("zanvel.trades.sold.increment.get");
    ASSERT_EQ(sends.size(), 3u);
    // The comparison includes timestamp and sign, so the request is signed once and then repeated,
    // not built anew for each attempt.
    EXPECT_EQ(sends[1]["params"], sends[0]["params"]);
    EXPECT_EQ(sends[2]["params"], sends[0]["params"]);
    EXPECT_TRUE(trades.empty());
}

// The demo shop's goods list read whole: as many entries as the total, one page per 999.
TEST_F(LiveZopOperations, TheGoodsListOfTheDemoShopIsComplete) {
    std::vector<ZopItemIdRecord> goods;
    // Starts at -1, so a call that never sets the total cannot pass the check for a positive one.
    int32_t total = -1;
    QString code, message;
    controller.DownloadGoodsList(QString(), QString(), 5, QString(), QString(), QString(), goods, total, code, message);
    if (Unknown(code))
        GTEST_SKIP() << "the stand-in does not list goods yet";
    ASSERT_EQ(code, QStringLiteral("1000")) << message.toStdString();
    EXPECT_GT(total, 0);
    EXPECT_EQ(goods.size(), size_t(total));
    // Division rounded up: a total of 999 gives 1997 / 999 = 1 page, a total of 1000 gives 1998 /
    // 999 = 2. The maximum covers an empty list, which still takes one request to find out.
    const size_t pages = std::max<size_t>(1, (size_t(total) + 998) / 999);
    EXPECT_EQ(CallsOf("zanvel.items.download").size(), pages);
}

// A failing first page ends the listing with its code; the total stays 0 as nothing was read.
TEST_F(LiveZopOperations, AFailingGoodsPageEndsTheListing) {
    std::vector<ZopItemIdRecord> goods;
    int32_t total = -1;
    QString code, message;
    controller.DownloadGoodsList(QString(), QString(), 1, QString(), QString(), QString(), goods, total, code, message);
    if (Unknown(code))
        GTEST_SKIP() << "the stand-in does not list goods yet";
    Sandbox().AddFault({{"kind", "error_answer"},
                        {"code", 7},
                        {"msg", "Remote service error"},
                        {"sub_code", "isp.items-busy"},
                        {"sub_msg", "列表服务繁忙"},
                        {"method", "zanvel.items.download"},
                        {"count", 1}});
    Sandbox().ClearRequests();
    // The first run may have filled the list; emptied here, it shows that the failing run adds
    // nothing.
    goods.clear();
    controller.DownloadGoodsList(QString(), QString(), 1, QString(), QString(), QString(), goods, total, code, message);
    // The result code is put together from code 7 and the sub code of the answer, and the message
    // checked next is the sub_msg, not the general msg.
    EXPECT_EQ(code, QStringLiteral("code:7,subcode:isp.items-busy"));
    EXPECT_EQ(message, QStringLiteral("列表服务繁忙"));
    // The run before may have left a real total in the variable, so the 0 shows that the call
    // resets it.
    EXPECT_EQ(total, 0);
    EXPECT_TRUE(goods.empty());
    // A goods page is not repeated after an error, unlike a trade page, which is sent three times.
    EXPECT_EQ(CallsOf("zanvel.items.download").size(), 1u);
}

// The demo shop's trades in the window read page by page until the total is reached.
TEST_F(LiveZopOperations, TheTradesOfAWindowAreReadWhole) {
    std::vector<ZopTrade> trades;
    QString code, message;
    // A window wide enough to take in the demo shop's trades, so that paging has something to
    // read.
    controller.GetTradesSoldIncrement(QStringLiteral("2000-01-01 00:00:00"), QStringLiteral("2037-12-31 23:59:59"),
                                      trades, code, message);
    if (Unknown(code))
        GTEST_SKIP() << "the stand-in does not list trades yet";
    ASSERT_EQ(code, QStringLiteral("1000")) << message.toStdString();
    // Rounded up for pages of 50: 50 trades give 99 / 50 = 1 page, 51 give 100 / 50 = 2, and none
    // still needs one request. The call returns no total, so the number of trades read stands in
    // for it.
    const size_t pages = std::max<size_t>(1, (trades.size() + 49) / 50);
    EXPECT_EQ(CallsOf("zanvel.trades.sold.increment.get").size(), pages);
}

// Uploading a picture with an expired session: one login with the stored hash, one resend.
TEST_F(LiveZopOperations, AnItemPictureUploadRenewsAnExpiredSessionOnce) {
    // The renewal has no plain password to use and takes this hash from the member directory, so
    // it must be set before the upload.
    member.passwordHash = MakeLoginPasswordHash(QStringLiteral("demo1234"));
    // Kept now, because the renewal replaces the controller's session during the upload.
    const QString expired = controller.GetSessionId();
    // The 1 confirms that a live session was really ended; otherwise the upload would succeed at
    // once and nothing would be renewed.
    ASSERT_EQ(Sandbox().ExpireSessions("demoseller"), 1);
    Sandbox().ClearRequests();
    const ZopItemImageRequest request{QStringLiteral("zv1"), 0, QString(), 0, 0, picture, QString()};
    ZopItemImageResult result;
    QString code, message;
    controller.UploadItemImage(request, result, code, message);
    EXPECT_EQ(RequestsTo("/member/login.htm").size(), 1u);
    const std::vector<json> uploads = CallsOf("zanvel.item.img.upload");
    // The refused upload and its repetition. The first must carry the old session and the second
    // the new one, so the repeated request is built again with the renewed session.
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_EQ(uploads[0]["params"]["session"], expired.toStdString());
    EXPECT_EQ(uploads[1]["params"]["session"], controller.GetSessionId().toStdString());
    EXPECT_NE(controller.GetSessionId(), expired);
    EXPECT_FALSE(uploads[1].value("error_code", 0) == 27) << code.toStdString();
}

}  // namespace
