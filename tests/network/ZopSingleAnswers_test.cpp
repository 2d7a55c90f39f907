// The single-operation answers, read from the fixtures of each method: what lands in the outputs for a
// full answer, an answer without keys, an answer of the wrong types, and an error answer; and the three
// readers outside the result-code frame.

#include "Network/ZopAnswerText.h"
#include "Network/ZopJsonConverter.h"

#include "ZopTestSupport.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <vector>

using namespace zoptest;

namespace {

// Runs the converter's parsers for single operations over stored answers and compares the outputs
// field by field. The outputs mostly start with marker values such as "kept" or 5, which separates
// three results: a value from the answer, a default written because the key was absent or of the
// wrong type, and an output left alone because the answer failed or lacked its inner object. Most
// parsers also return a result code and message; the last tests cover the readers that have none.
const QString kNick = QStringLiteral("seller_one");

// ---- user

struct UserCase {
    const char* fixture;
    // Compared as text although the answer sends a number; an absent id reads "0", not an empty
    // text.
    const char* userId;
    // The defaults differ: user type and promoted type fall back to 2, the image limits and the
    // vertical market to 0.
    int32_t userType, imgNum, imgSize, propNum, propSize, promoted, vertical;
    bool manageBook, consumerProtection, fineGoods, signConsumerProtection, lightning;
};

// The plain TEST further down uses the same suite name. The cases of this class run under the
// prefix "Fixtures/", so the two do not collide.
class ZopParseUser : public testing::TestWithParam<UserCase> {};

TEST_P(ZopParseUser, FillsTheUserRecord) {
    const UserCase& c = GetParam();
    ZopUserRecord user;
    user.reserved = 99;  // no answer sets it
    QString code, message;
    ZopJsonConverter converter;
    // The nick is passed in by the caller and copied to the record, which is why the check below
    // expects it even for an empty answer.
    converter.ParseUser(Answer(QStringLiteral("zanvel.user.get"), QString::fromUtf8(c.fixture)), kNick, user, code,
                        message);
    // Missing keys and wrong types do not make the call fail; they are covered by defaults, and
    // the code is still success.
    EXPECT_EQ(code, kSuccess);
    EXPECT_EQ(user.user_id, QString::fromUtf8(c.userId));
    EXPECT_EQ(user.nick, kNick);
    EXPECT_EQ(user.user_type, c.userType);
    EXPECT_EQ(user.reserved, 99);
    EXPECT_EQ(user.item_img_num, c.imgNum);
    EXPECT_EQ(user.item_img_size, c.imgSize);
    EXPECT_EQ(user.prop_img_num, c.propNum);
    EXPECT_EQ(user.prop_img_size, c.propSize);
    EXPECT_EQ(user.promoted_type, c.promoted);
    EXPECT_EQ(user.vertical_market, c.vertical);
    EXPECT_EQ(user.manage_book, c.manageBook);
    EXPECT_EQ(user.consumer_protection, c.consumerProtection);
    EXPECT_EQ(user.fine_goods, c.fineGoods);
    EXPECT_EQ(user.sign_consumer_protection, c.signConsumerProtection);
    EXPECT_EQ(user.is_lightning_consignment, c.lightning);
}

// One row per fixture, in the field order of UserCase. In the wrong-types row the 5 and one true
// flag come through while their neighbours fall back, so each field is judged alone.
const UserCase kUserCases[] = {
    {"success.json", "9007199254740993", 1, 5, 500, 24, 500, 1, 3, true, true, false, true, true},
    {"missing_keys.json", "0", 2, 0, 0, 0, 0, 2, 0, false, false, false, false, false},
    {"empty_answer.json", "0", 2, 0, 0, 0, 0, 2, 0, false, false, false, false, false},
    // "C"; "not authentication"; " shoes" is compared without trimming.
    {"type_c.json", "42", 0, 0, 0, 0, 0, 0, 0, false, false, false, false, false},
    {"type_lower_b.json", "0", 2, 0, 0, 0, 0, 2, 1, false, false, false, false, false},
    // A text id reads as absent; 2^32+5 keeps 5; texts, reals, arrays and 1 for true read as absent.
    {"wrong_types.json", "0", 2, 5, 0, 0, 0, 2, 0, false, false, true, false, false},
};

// The file names contain a dot, which gtest does not take in a test name, so they go through
// ParamName first.
INSTANTIATE_TEST_SUITE_P(Fixtures, ZopParseUser, testing::ValuesIn(kUserCases),
                         [](const testing::TestParamInfo<UserCase>& info) { return ParamName(info.param.fixture); });

TEST(ZopParseUser, AFailedAnswerLeavesTheRecordAlone) {
    for (const char* fixture : {"error.json", "html_page.html"}) {
        ZopUserRecord user;
        // Only the id gets a marker; the nick starts empty.
        user.user_id = QStringLiteral("kept");
        QString code, message;
        ZopJsonConverter converter;
        converter.ParseUser(Answer(QStringLiteral("zanvel.user.get"), QString::fromUtf8(fixture)), kNick, user, code,
                            message);
        EXPECT_NE(code, kSuccess);
        EXPECT_EQ(user.user_id, QStringLiteral("kept"));
        // Not even the caller's nick is written when the answer fails, so a record must not be
        // taken as filled before the code is checked.
        EXPECT_EQ(user.nick, QString());
    }
}

// ---- standard products

TEST(ZopParseProductByProps, AppendsOneProductBehindTheCallersList) {
    // The list already holds one named record, which must be unchanged and still first after the
    // call.
    std::vector<ZopProductRecord> products(1);
    products[0].name = QStringLiteral("earlier");
    QString code, message;
    ZopJsonConverter converter;
    converter.ParseProductByProps(1512, Answer(QStringLiteral("zanvel.product.get"), QStringLiteral("success.json")),
                                  products, code, message);
    EXPECT_EQ(code, kSuccess);
    // ASSERT, because the reference to the second record is taken right below.
    ASSERT_EQ(products.size(), 2u);
    EXPECT_EQ(products[0].name, QStringLiteral("earlier"));
    const ZopProductRecord& p = products[1];
    // The category is the one given to the call.
    EXPECT_EQ(p.cid, 1512);
    EXPECT_EQ(p.product_id, 9007199254740995LL);
    EXPECT_EQ(p.name, QStringLiteral("Zanvel X1 手机"));
    // `props` stays empty in this reader. The answer's "binds" goes to `props_str` and the
    // readable form to `binds_str`, so the names do not match the answer's keys one to one.
    EXPECT_EQ(p.props, QString());
    EXPECT_EQ(p.props_str, QStringLiteral("20000:30111;1627207:28320"));  // "binds"
    EXPECT_EQ(p.binds_str, QStringLiteral("品牌:Zanvel;颜色:黑色"));
    EXPECT_EQ(p.desc, QStringLiteral("<p>旗舰</p>"));
    EXPECT_EQ(p.pic_url, QStringLiteral("http://img.zanvel.example/p/x1.jpg"));
    // The price arrives as text, as the wrong-types case below confirms.
    EXPECT_DOUBLE_EQ(p.price, 1999.9);
    EXPECT_EQ(p.vertical_market, 2);
    EXPECT_EQ(p.status, 3);
    EXPECT_EQ(p.sale_props, QStringLiteral("1627207:28320"));
}

TEST(ZopParseProductByProps, MissingKeysWrongTypesAndAnAbsentProduct) {
    struct Case {
        const char* fixture;
        // Either 1 or 0, since this answer holds at most one product.
        size_t appended;
    };
    // A product object without usable fields still appends a record; only an answer without the
    // object appends none.
    for (const Case c : {Case{"missing_keys.json", 1}, Case{"wrong_types.json", 1}, Case{"empty_answer.json", 0}}) {
        SCOPED_TRACE(c.fixture);
        std::vector<ZopProductRecord> products;
        QString code, message;
        ZopJsonConverter converter;
        converter.ParseProductByProps(7, Answer(QStringLiteral("zanvel.product.get"), QString::fromUtf8(c.fixture)),
                                      products, code, message);
        EXPECT_EQ(code, kSuccess);
        ASSERT_EQ(products.size(), c.appended);
        // Without a record there is no index 0 to look at.
        if (c.appended) {
            EXPECT_EQ(products[0].cid, 7);
            EXPECT_EQ(products[0].product_id, 0);  // 2^64 is no 64-bit id
            EXPECT_EQ(products[0].name, QString());
            EXPECT_DOUBLE_EQ(products[0].price, 0.0);   // a number where the price text belongs
            EXPECT_EQ(products[0].status, 0);           // "3"
            EXPECT_EQ(products[0].vertical_market, 0);  // 2^63
        }
    }
}

TEST(ZopParseProductById, FillsTheCategoryAndKeyProperties) {
    // The values expected after the call. The record starts with category 1, product id 5 and
    // "kept" in both property texts.
    struct Case {
        const char* fixture;
        int64_t cid;
        const char* props;
        const char* propsStr;
        int64_t productId;
    };
    // As long as the answer has a product, absent or wrong fields overwrite the markers with 0 and
    // empty texts. The product id ends as the id given to the call even when the keys are missing.
    const Case cases[] = {
        {"success_by_id.json", 50012345678LL, "20000:30111;1627207:28320", "品牌:Zanvel;颜色:黑色", 9007199254740995LL},
        {"missing_keys.json", 0, "", "", 9007199254740995LL},
        {"wrong_types.json", 0, "", "", 9007199254740995LL},
        {"empty_answer.json", 1, "kept", "kept", 5},  // no "product": all unchanged
        {"error.json", 1, "kept", "kept", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        ZopProductRecord product;
        product.cid = 1;
        product.product_id = 5;
        product.props = product.props_str = QStringLiteral("kept");
        // A field this reader does not fill; it must survive the full answer too, because the
        // caller's record is completed, not replaced.
        product.name = QStringLiteral("untouched");
        QString code, message;
        ZopJsonConverter converter;
        converter.ParseProductById(9007199254740995LL,
                                   Answer(QStringLiteral("zanvel.product.get"), QString::fromUtf8(c.fixture)), product,
                                   code, message);
        EXPECT_EQ(product.cid, c.cid);
        EXPECT_EQ(product.product_id, c.productId);
        EXPECT_EQ(product.props, QString::fromUtf8(c.props));
        EXPECT_EQ(product.props_str, QString::fromUtf8(c.propsStr));
        EXPECT_EQ(product.name, QStringLiteral("untouched"));
    }
}

// ---- flags: delivery, picture deletion

struct FlagCase {
    // The folder is the method's name and also decides which parser the test calls.
    const char* folder;
    const char* fixture;
    // The flag before and after the call. An absent flag has to be tried with both starting
    // values, since one alone cannot tell "left alone" from "set to that value".
    bool before;
    bool after;
};

class ZopFlagAnswers : public testing::TestWithParam<FlagCase> {};

// Picks the parser by folder name. Any folder other than the two delivery ones ends at
// ParsePictureDelete, so a new method needs its own branch here.
TEST_P(ZopFlagAnswers, SetTheFlagOnlyWhenAnswered) {
    const FlagCase& c = GetParam();
    bool flag = c.before;
    QString code, message;
    ZopJsonConverter converter;
    const QString folder = QString::fromUtf8(c.folder);
    const QString text = Answer(folder, QString::fromUtf8(c.fixture));
    if (folder == u"zanvel.delivery.send")
        converter.ParseDeliverySend(text, flag, code, message);
    else if (folder == u"zanvel.delivery.cod.send")
        converter.ParseDeliveryCodSend(text, flag, code, message);
    else
        converter.ParsePictureDelete(text, flag, code, message);
    EXPECT_EQ(flag, c.after);
}

// Success turns false into true. Missing keys leave false as false and true as true, and a failed
// answer leaves true standing, so the caller must set the flag to false before the call if it
// wants a definite result.
const FlagCase kFlagCases[] = {
    {"zanvel.delivery.send", "success.json", false, true},
    {"zanvel.delivery.send", "missing_keys.json", false, false},
    {"zanvel.delivery.send", "missing_keys.json", true, true},
    {"zanvel.delivery.send", "wrong_types.json", false, false},
    {"zanvel.delivery.send", "error.json", true, true},
    {"zanvel.delivery.cod.send", "success.json", false, true},
    {"zanvel.delivery.cod.send", "missing_keys.json", true, true},
    {"zanvel.delivery.cod.send", "wrong_types.json", false, false},
    {"zanvel.picture.delete", "success.json", false, true},
    {"zanvel.picture.delete", "missing_keys.json", true, true},
    {"zanvel.picture.delete", "wrong_types.json", false, false},
    {"zanvel.picture.delete", "html_page.html", true, true},
};

INSTANTIATE_TEST_SUITE_P(Fixtures, ZopFlagAnswers, testing::ValuesIn(kFlagCases),
                         [](const testing::TestParamInfo<FlagCase>& info) {
                             // The starting value is part of the name because the missing-keys
                             // fixture of one method appears twice; gtest stops on two equal
                             // names.
                             return ParamName(std::string(info.param.folder) + "_" + info.param.fixture + "_" +
                                              (info.param.before ? "set" : "clear"));
                         });

// ---- one text: rating time, server time

TEST(ZopTextAnswers, RatingAndServerTime) {
    struct Case {
        const char* folder;
        const char* fixture;
        const char* after;  // the caller's text was "kept"
    };
    // Both methods clear the text when the answer is there but its time is not. If the rating
    // answer lacks the "trade_rate" object around the time, the text is left alone.
    const Case cases[] = {
        {"zanvel.traderate.list.add", "success.json", "2026-12-14 15:00:00"},
        {"zanvel.traderate.list.add", "missing_keys.json", ""},
        {"zanvel.traderate.list.add", "empty_answer.json", "kept"},  // no "trade_rate"
        {"zanvel.traderate.list.add", "wrong_types.json", ""},
        {"zanvel.traderate.list.add", "error.json", "kept"},
        {"zanvel.time.get", "success.json", "2026-12-14 14:07:29"},
        {"zanvel.time.get", "missing_keys.json", ""},
        {"zanvel.time.get", "wrong_types.json", ""},
        {"zanvel.time.get", "html_page.html", "kept"},
    };
    for (const Case& c : cases) {
        // Folder and fixture both go into the trace, as the same file names return under the two
        // methods.
        SCOPED_TRACE(std::string(c.folder) + "/" + c.fixture);
        QString text = QStringLiteral("kept");
        QString code, message;
        ZopJsonConverter converter;
        const QString answer = Answer(QString::fromUtf8(c.folder), QString::fromUtf8(c.fixture));
        // The folder selects the reader; everything that is not the server time is read as a
        // rating answer.
        if (QString::fromUtf8(c.folder) == u"zanvel.time.get")
            converter.ParseServerTime(answer, text, code, message);
        else
            converter.ParseTradeRateAdd(answer, text, code, message);
        EXPECT_EQ(text, QString::fromUtf8(c.after));
    }
}

// ---- publish results

struct ItemResultCase {
    const char* folder;
    const char* fixture;
    // For the three expected values, "kept", 5 and "kept" mean an untouched result, while "", 0
    // and "" mean one that was written with defaults.
    const char* iid;
    int64_t numIid;
    const char* modified;
};

// One suite serves both publishing methods, since they fill the same result type.
class ZopItemResultAnswers : public testing::TestWithParam<ItemResultCase> {};

TEST_P(ZopItemResultAnswers, FillTheResult) {
    const ItemResultCase& c = GetParam();
    // Filled in member order: iid, num_iid, modified. Reordering the members of the struct would
    // break this line and the expectations with it.
    ZopItemResult result{QStringLiteral("kept"), 5, QStringLiteral("kept")};
    QString code, message;
    ZopJsonConverter converter;
    const QString answer = Answer(QString::fromUtf8(c.folder), QString::fromUtf8(c.fixture));
    // The add method is named; every other folder goes to the update parser.
    if (QString::fromUtf8(c.folder) == u"zanvel.item.vip.add")
        converter.ParseItemAdd(answer, result, code, message);
    else
        converter.ParseItemUpdate(answer, result, code, message);
    EXPECT_EQ(result.iid, QString::fromUtf8(c.iid));
    EXPECT_EQ(result.num_iid, c.numIid);
    EXPECT_EQ(result.modified, QString::fromUtf8(c.modified));
}

// The two methods are expected to behave alike, so their rows repeat with the same values.
const ItemResultCase kItemResultCases[] = {
    {"zanvel.item.vip.add", "success.json", "0b1f2c3d4e5f60718293a4b5c6d7e8f9", 9007199254740997LL,
     "2026-12-14 15:01:02"},
    {"zanvel.item.vip.add", "missing_keys.json", "", 0, ""},
    {"zanvel.item.vip.add", "empty_answer.json", "kept", 5, "kept"},
    {"zanvel.item.vip.add", "wrong_types.json", "", 0, ""},  // 2^63 is not wrapped to a negative id
    {"zanvel.item.vip.add", "error.json", "kept", 5, "kept"},
    {"zanvel.item.vip.update", "success.json", "0b1f2c3d4e5f60718293a4b5c6d7e8f9", 9007199254740997LL,
     "2026-12-14 15:01:02"},
    {"zanvel.item.vip.update", "missing_keys.json", "", 0, ""},
    {"zanvel.item.vip.update", "empty_answer.json", "kept", 5, "kept"},
    {"zanvel.item.vip.update", "wrong_types.json", "", 0, ""},
};

// The name joins folder and fixture, as "success.json" alone would occur twice.
INSTANTIATE_TEST_SUITE_P(Fixtures, ZopItemResultAnswers, testing::ValuesIn(kItemResultCases),
                         [](const testing::TestParamInfo<ItemResultCase>& info) {
                             return ParamName(std::string(info.param.folder) + "_" + info.param.fixture);
                         });

TEST(ZopVideoAnswers, UploadAndDelete) {
    struct Case {
        // Upload and delete share one result type, so one table covers both.
        const char* folder;
        const char* fixture;
        const char* iid;
        int64_t numIid;
        // Set by an upload only. It starts at 6, so the delete rows with a readable answer expect
        // 6 where the other fields change.
        int32_t id;
        const char* modified;
    };
    // In the wrong-types row for deletion the number -9007199254740997 is accepted: a negative
    // integer within 64 bits has the right type, and the reader does not check its range.
    const Case cases[] = {
        {"zanvel.item.video.upload", "success.json", "0b1f2c3d4e5f60718293a4b5c6d7e8f9", 9007199254740997LL, 77,
         "2026-12-14 15:02:03"},
        {"zanvel.item.video.upload", "missing_keys.json", "", 0, 0, ""},
        {"zanvel.item.video.upload", "empty_answer.json", "kept", 5, 6, "kept"},
        {"zanvel.item.video.upload", "wrong_types.json", "", 0, 77, ""},  // 2^32+77 keeps 77
        {"zanvel.item.video.delete", "success.json", "0b1f2c3d4e5f60718293a4b5c6d7e8f9", 9007199254740997LL, 6,
         "2026-12-14 15:03:04"},  // the delete answer leaves `id` alone
        {"zanvel.item.video.delete", "missing_keys.json", "", 0, 6, ""},
        {"zanvel.item.video.delete", "wrong_types.json", "", -9007199254740997LL, 6, ""},
        {"zanvel.item.video.delete", "error.json", "kept", 5, 6, "kept"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + "/" + c.fixture);
        // Member order: iid, num_iid, id, modified.
        ZopVideoResult result{QStringLiteral("kept"), 5, 6, QStringLiteral("kept")};
        QString code, message;
        ZopJsonConverter converter;
        const QString answer = Answer(QString::fromUtf8(c.folder), QString::fromUtf8(c.fixture));
        // Only the upload folder is named; the rest of the table is read as deletions.
        if (QString::fromUtf8(c.folder) == u"zanvel.item.video.upload")
            converter.ParseItemVideoUpload(answer, result, code, message);
        else
            converter.ParseItemVideoDelete(answer, result, code, message);
        EXPECT_EQ(result.iid, QString::fromUtf8(c.iid));
        EXPECT_EQ(result.num_iid, c.numIid);
        EXPECT_EQ(result.id, c.id);
        EXPECT_EQ(result.modified, QString::fromUtf8(c.modified));
    }
}

// ---- item pictures: joint, upload, delete; goods pictures and property pictures alike

struct ImageCase {
    const char* folder;
    const char* fixture;
    // Texts for all three fields, including the id, because the result keeps it as text.
    const char* id;
    const char* url;
    const char* created;
};

// Six methods share this suite: joint, upload and delete, each for goods and property pictures.
class ZopItemImageAnswers : public testing::TestWithParam<ImageCase> {};

TEST_P(ZopItemImageAnswers, FillTheImageResult) {
    const ImageCase& c = GetParam();
    // All three members begin as "kept", so an overwritten field can be seen in any of them.
    ZopItemImageResult result{QStringLiteral("kept"), QStringLiteral("kept"), QStringLiteral("kept")};
    QString code, message;
    ZopJsonConverter converter;
    const QString folder = QString::fromUtf8(c.folder);
    const QString answer = Answer(folder, QString::fromUtf8(c.fixture));
    // Chosen by a word in the folder name. None of the names holds both "joint" and "upload", so
    // the order of the tests does not matter now, but it would for a name with both.
    if (folder.contains(u"joint"))
        converter.ParseItemImageJoint(answer, result, code, message);
    else if (folder.contains(u"upload"))
        converter.ParseItemImageUpload(answer, result, code, message);
    else
        converter.ParseItemImageDelete(answer, result, code, message);
    EXPECT_EQ(result.id, QString::fromUtf8(c.id));
    EXPECT_EQ(result.url, QString::fromUtf8(c.url));
    EXPECT_EQ(result.created, QString::fromUtf8(c.created));
}

// Builds the table in code, since the methods within a group share their expectations: four
// methods with six fixtures and two with five make 34 cases.
std::vector<ImageCase> ImageCases() {
    std::vector<ImageCase> cases;
    for (const char* folder : {"zanvel.item.joint.img", "zanvel.item.joint.propimg", "zanvel.item.img.upload",
                               "zanvel.item.propimg.upload"}) {
        cases.push_back({folder, "success.json", "9007199254740999", "http://img.zanvel.example/i/9007199254740999.jpg",
                         "2026-12-14 15:04:05"});
        // Here an absent id becomes "0" and the other texts become empty. The deletions below
        // treat the same fixture differently.
        cases.push_back({folder, "missing_keys.json", "0", "", ""});
        cases.push_back({folder, "id_only.json", "31", "", ""});
        cases.push_back({folder, "empty_answer.json", "kept", "kept", "kept"});  // no inner object
        cases.push_back({folder, "wrong_types.json", "0", "", ""});
        cases.push_back({folder, "error.json", "kept", "kept", "kept"});
    }
    // A deletion sets only what its answer holds.
    for (const char* folder : {"zanvel.item.img.delete", "zanvel.item.propimg.delete"}) {
        // The url stays "kept" even for the full deletion answer, so it must not be read as the
        // deleted picture's address.
        cases.push_back({folder, "success.json", "9007199254740999", "kept", "2026-12-14 15:04:05"});
        // Where a joint or upload answer would give "0" and empty texts, a deletion leaves what
        // the caller had.
        cases.push_back({folder, "missing_keys.json", "kept", "kept", "kept"});
        // The id is taken on its own; the missing time does not clear the caller's text.
        cases.push_back({folder, "id_only.json", "31", "kept", "kept"});
        cases.push_back({folder, "empty_answer.json", "kept", "kept", "kept"});
        cases.push_back({folder, "wrong_types.json", "kept", "kept", "kept"});
    }
    return cases;
}

// Folder and fixture form the name together, because every fixture name repeats across the
// folders.
INSTANTIATE_TEST_SUITE_P(Fixtures, ZopItemImageAnswers, testing::ValuesIn(ImageCases()),
                         [](const testing::TestParamInfo<ImageCase>& info) {
                             return ParamName(std::string(info.param.folder) + "_" + info.param.fixture);
                         });

TEST(ZopItemImageAnswers, TheGoodsPictureAnswerComesFirst) {
    // Both answer objects: the goods picture's is read.
    ZopItemImageResult result;
    QString code, message;
    ZopJsonConverter converter;
    // The property answer stands first in the text, yet the goods picture's id 1 is expected, so
    // the choice goes by key and not by position.
    converter.ParseItemImageUpload(QStringLiteral(R"({"item_propimg_upload_response": {"prop_img": {"id": 2}},
                          "item_img_upload_response": {"item_img": {"id": 1}}})"),
                                   result, code, message);
    EXPECT_EQ(result.id, QStringLiteral("1"));
    // The property answer holds "prop_img", not "item_img".
    converter.ParseItemImageUpload(QStringLiteral(R"({"item_propimg_upload_response": {"item_img": {"id": 3}}})"),
                                   result, code, message);
    // Success although nothing was read. The outer object is enough for the code, so the code
    // alone does not prove that the result was filled.
    EXPECT_EQ(code, kSuccess);
    EXPECT_EQ(result.id, QStringLiteral("1"));
}

// ---- picture space, service counters

TEST(ZopParsePictureUpload, FillsThePictureResult) {
    struct Case {
        const char* fixture;
        // All three are 64-bit: 8589934592 is 2^33, which would be 0 if cut to 32 bits.
        int64_t id, sizes, category;
        const char* path;
        const char* title;
    };
    // In the wrong-types row the category is -8589934592, a whole number that is taken with its
    // sign, while id and size fall back to 0.
    const Case cases[] = {
        {"success.json", 9007199254741001LL, 204800, 8589934592LL, "http://img.zanvel.example/s/9007199254741001.jpg",
         "主图 1"},
        {"missing_keys.json", 0, 0, 0, "", ""},
        {"wrong_types.json", 0, 0, -8589934592LL, "", ""},
        {"empty_answer.json", 1, 2, 3, "kept", "kept"},
        {"html_page.html", 1, 2, 3, "kept", "kept"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        // Member order: picture id, size, category id, path, title. Three different numbers also
        // reveal a mix-up between the fields.
        ZopPictureResult result{1, 2, 3, QStringLiteral("kept"), QStringLiteral("kept")};
        QString code, message;
        ZopJsonConverter converter;
        converter.ParsePictureUpload(Answer(QStringLiteral("zanvel.picture.upload"), QString::fromUtf8(c.fixture)),
                                     result, code, message);
        EXPECT_EQ(result.picture_id, c.id);
        EXPECT_EQ(result.sizes, c.sizes);
        EXPECT_EQ(result.picture_category_id, c.category);
        EXPECT_EQ(result.picture_path, QString::fromUtf8(c.path));
        EXPECT_EQ(result.title, QString::fromUtf8(c.title));
    }
}

TEST(ZopParseServiceTimes, CountsAboveZeroAsReadElseZero) {
    struct Case {
        const char* fixture;
        // The two counters are expected separately, since one can fall back without the other.
        int64_t total, left;
    };
    // A negative total reads as 0 while the 3 beside it is kept. The large counts, 2^33 and
    // 2^53+1, must come through whole. After an error the starting 11 and 12 remain, so a zero
    // here means an answer was read.
    const Case cases[] = {
        {"success.json", 100, 37},
        {"negative_total.json", 0, 3},
        {"large_counts.json", 8589934592LL, 9007199254740993LL},
        {"missing_keys.json", 0, 0},
        {"wrong_types.json", 0, 0},
        {"error.json", 11, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        ZopServiceTimes times{11, 12};
        QString code, message;
        ZopJsonConverter converter;
        converter.ParseServiceTimes(
            Answer(QStringLiteral("zanvel.vas.service.getServTimes"), QString::fromUtf8(c.fixture)), times, code,
            message);
        EXPECT_EQ(times.total, c.total);
        EXPECT_EQ(times.left, c.left);
    }
}

// ---- item numbers and the goods list page

TEST(ZopParseNumberIds, FillsTheItemNumbers) {
    // The markers are "kept" and 5, so "" and 0 in the table mean defaults written over them.
    struct Case {
        const char* fixture;
        const char* iid;
        int64_t numIid;
    };
    // The short answer and the full one must give the same pair: extra fields in the item do not
    // disturb the reader.
    const Case cases[] = {
        {"number_ids.json", "0b1f2c3d4e5f60718293a4b5c6d7e8f9", 9007199254740997LL},
        {"success.json", "0b1f2c3d4e5f60718293a4b5c6d7e8f9", 9007199254740997LL},
        {"missing_keys.json", "", 0},
        {"wrong_types.json", "", 0},
        {"empty_answer.json", "kept", 5},
        {"error.json", "kept", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        // Sets the first two members, text id and number; these are the two the test compares.
        ZopOnsaleItemRecord ids{QStringLiteral("kept"), 5};
        QString code, message;
        ZopJsonConverter converter;
        converter.ParseNumberIds(Answer(QStringLiteral("zanvel.item.get"), QString::fromUtf8(c.fixture)), ids, code,
                                 message);
        EXPECT_EQ(ids.iid, QString::fromUtf8(c.iid));
        EXPECT_EQ(ids.num_iid, c.numIid);
    }
}

TEST(ZopParseItemsDownload, AppendsThePageInOrderWithItsTotal) {
    struct Case {
        const char* fixture;
        // Starts at -1 in the test, so that a total of 0 written by the reader differs from no
        // total written at all.
        int32_t total;
        // Member order in the rows below: iid, modified, num_iid.
        std::vector<ZopItemIdRecord> appended;
    };
    // An empty item array still delivers its total of 120, whereas the empty answer sets the total
    // to 0. Neither appends a record, so the total is what separates them.
    const std::vector<Case> cases = {
        {"success.json",
         120,
         {{QStringLiteral("a1"), QStringLiteral("2026-12-10 09:00:00"), 9007199254741007LL},
          {QStringLiteral("a2"), QStringLiteral("2026-12-11 09:00:00"), 11},
          {QStringLiteral("a3"), QStringLiteral("2026-12-12 09:00:00"), 12}}},
        {"empty_item_array.json", 120, {}},
        {"missing_keys.json", 0, {{QString(), QString(), 0}}},
        {"empty_answer.json", 0, {}},
        // 2^32+120 keeps 120; a number element is skipped; wrong types read as absent.
        {"wrong_types.json", 120, {{QString(), QString(), 0}, {QStringLiteral("a2"), QString(), 11}}},
        {"error.json", -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        // One earlier record, to show that a page is added behind the pages already collected.
        std::vector<ZopItemIdRecord> items{{QStringLiteral("earlier"), QString(), 1}};
        int32_t total = -1;
        QString code, message;
        ZopJsonConverter converter;
        converter.ParseItemsDownload(Answer(QStringLiteral("zanvel.items.download"), QString::fromUtf8(c.fixture)),
                                     items, total, code, message);
        // Replaced by each page that is read, not summed up.
        EXPECT_EQ(total, c.total);
        ASSERT_EQ(items.size(), c.appended.size() + 1);
        EXPECT_EQ(items[0].iid, QStringLiteral("earlier"));
        for (size_t i = 0; i < c.appended.size(); ++i) {
            // Shifted by one for the earlier record; appended[0] is compared with items[1].
            EXPECT_EQ(items[i + 1].iid, c.appended[i].iid);
            EXPECT_EQ(items[i + 1].modified, c.appended[i].modified);
            EXPECT_EQ(items[i + 1].num_iid, c.appended[i].num_iid);
        }
    }
}

// ---- the readers without a result code

TEST(ZopIsSessionInvalid, OnlyErrorCodes26And27) {
    struct Case {
        QString text;
        bool invalid;
    };
    // The code must be a number in the "error_response" object. A text "27" does not count, nor
    // does a code at the top level beside a value that merely reads "error_response". Input that
    // is no object is answered with false.
    const Case cases[] = {
        {Answer(QStringLiteral("zanvel.time.get"), QStringLiteral("error.json")), true},  // 27
        {QStringLiteral(R"({"error_response": {"code": 26, "msg": "Invalid session"}})"), true},
        {QStringLiteral(R"({"error\u005fresponse": {"code": 27}})"), true},  // the key spelt with an escape
        {QStringLiteral(R"({"msg": "error_response", "code": 27})"), false},
        {Answer(QStringLiteral("zanvel.item.get"), QStringLiteral("error.json")), false},  // 7
        {QStringLiteral(R"({"error_response": {"msg": "Invalid session"}})"), false},
        {QStringLiteral(R"({"error_response": {"code": "27"}})"), false},
        {QStringLiteral(R"({"error_response": {"code": 28}})"), false},
        {Answer(QStringLiteral("zanvel.time.get"), QStringLiteral("success.json")), false},
        {Answer(QStringLiteral("zanvel.time.get"), QStringLiteral("html_page.html")), false},
        {QStringLiteral("[27]"), false},
    };
    ZopJsonConverter converter;
    for (const Case& c : cases)
        EXPECT_EQ(converter.IsSessionInvalid(c.text), c.invalid) << c.text.toStdString();
    // This reader writes no log lines, not even for the HTML page.
    EXPECT_TRUE(LogMessages().isEmpty());
}

TEST(ZopParseNotifyStatus, TakesTheStatusTextOnly) {
    struct Case {
        const char* fixture;
        const char* status;
    };
    // Anything but a readable status text leaves the caller's value; with no result code, the
    // unchanged value is the sole sign of failure.
    const Case cases[] = {
        {"success.json", "onsale"}, {"missing_keys.json", "kept"}, {"wrong_types.json", "kept"},
        {"html_page.html", "kept"}, {"error.json", "kept"},
    };
    ZopJsonConverter converter;
    for (const Case& c : cases) {
        // Set anew for each case, since a status from the first one would hide the marker.
        QString status = QStringLiteral("kept");
        converter.ParseNotifyStatus(Answer(QStringLiteral("notify"), QString::fromUtf8(c.fixture)), status);
        EXPECT_EQ(status, QString::fromUtf8(c.status)) << c.fixture;
    }
    // Unusable pushes are passed over without a log line.
    EXPECT_TRUE(LogMessages().isEmpty());
}

TEST(ZopParseLoginTimestamp, TrimmedTimeOrTheLocalClock) {
    struct Case {
        const char* fixture;
        const char* timestamp;  // null: the local clock
    };
    // Three outcomes. A time text is taken; a missing or wrongly typed one, or an error answer,
    // leaves the caller's text; a blank time or an answer that is no JSON is replaced by the local
    // clock.
    const Case cases[] = {
        {"success.json", "1765721249000"}, {"missing_keys.json", "kept"},
        {"wrong_types.json", "kept"},      {"error.json", "kept"},
        {"blank_time.json", nullptr},      {"html_page.html", nullptr},
    };
    ZopJsonConverter converter;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        QString timestamp = QStringLiteral("kept");
        // The clock is read before and after the call, because the second may change in between
        // and an exact comparison would then fail now and then.
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        converter.ParseLoginTimestamp(Answer(QStringLiteral("login.timestamp"), QString::fromUtf8(c.fixture)),
                                      timestamp);
        const qint64 after = QDateTime::currentSecsSinceEpoch();
        if (c.timestamp) {
            EXPECT_EQ(timestamp, QString::fromUtf8(c.timestamp));
        } else {
            // The local form is whole seconds followed by three zeros. ASSERT, since the next line
            // cuts off those three characters.
            ASSERT_TRUE(timestamp.endsWith(QStringLiteral("000")));
            // "1765721249000" without its last three characters is 1765721249, which can be
            // compared with the two clock readings.
            const qint64 seconds = timestamp.chopped(3).toLongLong();
            EXPECT_GE(seconds, before);
            EXPECT_LE(seconds, after);
        }
    }
}

TEST(ZopParseLoginTimestamp, TheLocalFormKeepsCountingAfter2038) {
    EXPECT_EQ(LoginTimestampText(1765721249), QStringLiteral("1765721249000"));
    // One second past the largest 32-bit time. The cast comes before the addition, as INT32_MAX +
    // 1 in plain int would overflow.
    EXPECT_EQ(LoginTimestampText(int64_t(INT32_MAX) + 1), QStringLiteral("2147483648000"));
    EXPECT_EQ(LoginTimestampText(4102444800LL), QStringLiteral("4102444800000"));  // 2100-01-01
}

}  // namespace
