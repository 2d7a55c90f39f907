// Values of a sale property that the seller named (a pair with the property's own id and a negative value
// id, its name in properties_name) against the stand-in: a goods of the demo shop as downloaded, published
// unchanged, updated as the picture move updates it, and its pictures moved, keeps every such value
// under its name, wherever its pair stands in the SKU.

#include "SyncFixture.h"

#include "goodssync/PictureMove.h"

#include <functional>

namespace live {

namespace {

using nlohmann::json;

// Where the seller's values of an item's SKUs stand.
struct SShape {
    bool first = false;    // a pair of the seller's own before another pair
    bool middle = false;   // between two others
    bool last = false;     // after another pair
    bool several = false;  // two in one SKU
    bool single = false;   // the only pair of its SKU
    bool only = false;     // every pair of every SKU the seller's own
};

bool IsSellerPair(const std::string& pair) { return pair.find(":-") != std::string::npos; }

std::vector<std::string> Pairs(const std::string& properties) {
    std::vector<std::string> pairs;
    size_t from = 0;
    while (from <= properties.size()) {
        const size_t end = std::min(properties.find(';', from), properties.size());
        pairs.push_back(properties.substr(from, end - from));
        from = end + 1;
    }
    return pairs;
}

SShape ShapeOf(const json& item) {
    SShape shape;
    bool any = false, allOwn = true;
    for (const json& sku : item["skus"]["sku"]) {
        const std::vector<std::string> pairs = Pairs(sku.value("properties", std::string()));
        int own = 0;
        for (size_t i = 0; i < pairs.size(); ++i) {
            if (!IsSellerPair(pairs[i])) {
                allOwn = false;
                continue;
            }
            any = true;
            ++own;
            const bool before = i > 0, after = i + 1 < pairs.size();
            shape.single = shape.single || (!before && !after);
            shape.first = shape.first || (!before && after);
            shape.middle = shape.middle || (before && after);
            shape.last = shape.last || (before && !after);
        }
        shape.several = shape.several || own >= 2;
    }
    shape.only = any && allOwn;
    return shape;
}

// The SKUs of an item as one text each: pairs, names, quantity, price, outer id.
std::vector<std::string> Skus(const json& item) {
    std::vector<std::string> skus;
    for (const json& sku : item["skus"]["sku"])
        skus.push_back(sku.value("properties", std::string()) + " | " + sku.value("properties_name", std::string()) +
                       " | " + sku["quantity"].dump() + " | " + sku.value("price", std::string()) + " | " +
                       sku.value("outer_id", std::string()));
    return skus;
}

class SellerValuesTest : public SyncTest {
protected:
    void SetUp() override {
        SyncTest::SetUp();
        Sandbox().ControlPost("/__control/shop", {{"nick", "demoseller"}, {"reset", true}});
    }

    static json ShopItems() { return Sandbox().ControlGet("/__control/items?nick=demoseller")["items"]; }
    static json ShopItem(int64_t numIid) {
        for (const json& item : ShopItems())
            if (item.value("num_iid", int64_t(0)) == numIid)
                return item;
        ADD_FAILURE() << "no item " << numIid;
        return json::object();
    }
    // The first item of the shop whose seller's values have the shape.
    static json FirstItem(const std::function<bool(const SShape&)>& wanted) {
        for (const json& item : ShopItems())
            if (wanted(ShapeOf(item)))
                return item;
        ADD_FAILURE() << "the demo shop has no such item";
        return json::object();
    }
};

struct SShapeCase {
    const char* name;
    std::function<bool(const SShape&)> wanted;
};

const SShapeCase kShapes[] = {
    {"a seller's value in the first pair", [](const SShape& s) { return s.first && !s.several && !s.only; }},
    {"in a middle pair", [](const SShape& s) { return s.middle; }},
    {"in the last pair", [](const SShape& s) { return s.last && !s.first && !s.several && !s.only; }},
    {"two in one SKU", [](const SShape& s) { return s.several && !s.only; }},
    {"the only pair of its SKU, beside values of the marketplace", [](const SShape& s) { return s.single && !s.only; }},
    {"every value the seller's", [](const SShape& s) { return s.only; }},
};

enum class EWriter { Publish, Update, PictureMove };

TEST_F(SellerValuesTest, TheGoodsOfTheIssueHaveTheShapesItNames) {
    int found = 0;
    for (const json& item : ShopItems()) {
        const std::string title = item.value("title", std::string());
        if (title.find("第00002号") != std::string::npos) {
            ++found;
            EXPECT_TRUE(ShapeOf(item).first) << item["skus"].dump();
        } else if (title.find("第00813号") != std::string::npos) {
            ++found;
            const SShape shape = ShapeOf(item);
            EXPECT_TRUE(shape.single && !shape.only) << item["skus"].dump();
            EXPECT_NE(item["skus"].dump().find("1627207:-1:颜色分类:奶茶色"), std::string::npos);
        }
    }
    EXPECT_EQ(found, 2);
}

TEST_F(SellerValuesTest, EveryWriterKeepsTheSellersValuesUnderTheirNamesWhereverTheyStand) {
    for (const SShapeCase& shape : kShapes) {
        for (const EWriter writer : {EWriter::Publish, EWriter::Update, EWriter::PictureMove}) {
            SCOPED_TRACE(std::string(shape.name) + (writer == EWriter::Publish  ? ", published"
                                                    : writer == EWriter::Update ? ", updated"
                                                                                : ", pictures moved"));
            Sandbox().ControlPost("/__control/shop", {{"nick", "demoseller"}, {"reset", true}});
            const json before = FirstItem(shape.wanted);
            ASSERT_TRUE(before.contains("num_iid"));
            const int64_t numIid = before["num_iid"].get<int64_t>();
            SDownloaded d = Download(QString(), numIid);
            ASSERT_EQ(d.code, QStringLiteral("1000")) << d.message.toStdString();
            const int64_t rowId = StoreDownloaded(d, user->GetOnlineSellingGroup()->GetId());

            QString code, message;
            switch (writer) {
            case EWriter::Publish:
                WebKiss().UploadGoods(rowId, d.goods, code, message);
                break;
            case EWriter::Update:
                WebKiss().UpdateGoods(d.goods, code, message);
                break;
            case EWriter::PictureMove: {
                CPictureMove engine(*user, *webKiss);
                engine.Init({rowId}, 100 << 20, 100 << 20, 0, kSeller);
                engine.StartMove(0);
                ASSERT_EQ(engine.GetMoveResult().MovedRowIds, std::vector<int64_t>{rowId})
                    << engine.TakeProgress().Log.join(u'\n').toStdString();
                code = QStringLiteral("1000");
                break;
            }
            }
            ASSERT_EQ(code, QStringLiteral("1000")) << message.toStdString();
            const json after = ShopItem(numIid);
            EXPECT_NE(after.value("modified", std::string()), before.value("modified", std::string()))
                << "the item was written";
            EXPECT_EQ(Skus(after), Skus(before));
            EXPECT_EQ(after["num"], before["num"]);
        }
    }
}

}  // namespace

}  // namespace live
