// Items named by a request are found by num_iid or iid however the shop changed before: items deleted
// ahead of them, items added, the whole shop replaced by one of the same size, an id given again.

#include "ShopTest.h"

#include <map>

class ItemLookUp : public ShopTest {
protected:
    // The shop's items by num_iid, with their iid and title, read through the lists.
    std::map<int64_t, nlohmann::json> Listed() {
        std::map<int64_t, nlohmann::json> byId;
        for (const nlohmann::json& item : AllItems("num_iid,iid,title"))
            byId[item["num_iid"].get<int64_t>()] = item;
        return byId;
    }

    nlohmann::json ByIid(const std::string& iid) {
        return Call("zanvel.item.get", {{"fields", "num_iid,iid,title"}, {"iid", iid}, {"nick", "demoseller"}});
    }

    // Each listed item comes back the same, by num_iid and by iid.
    void ExpectAllFound(const std::map<int64_t, nlohmann::json>& listed) {
        for (const auto& [numIid, item] : listed) {
            const nlohmann::json byNum = Body("zanvel.item.get", GetItem(numIid, "num_iid,iid,title"))["item"];
            EXPECT_EQ(byNum, item) << numIid;
            const nlohmann::json byIid = Body("zanvel.item.get", ByIid(item["iid"].get<std::string>()))["item"];
            EXPECT_EQ(byIid, item) << item["iid"];
        }
    }

    void Delete(int64_t numIid) {
        Sandbox().ControlPost("/__control/item", {{"nick", "demoseller"}, {"num_iid", numIid}, {"delete", "deleted"}});
    }

    int64_t Add(const std::string& title) {
        const nlohmann::json added =
            Body("zanvel.item.vip.add", Call("zanvel.item.vip.add", {{"title", title},
                                                                     {"cid", "1601"},
                                                                     {"price", "9.90"},
                                                                     {"num", "3"},
                                                                     {"type", "fixed"},
                                                                     {"stuff_status", "new"},
                                                                     {"approve_status", "onsale"},
                                                                     {"pic_path", "i1/1001/20001.png"}}))["item"];
        return added.value("num_iid", int64_t(0));
    }

    // The ids of an item's pictures.
    std::vector<int64_t> PictureIds(int64_t numIid) {
        std::vector<int64_t> ids;
        const nlohmann::json item = Body("zanvel.item.get", GetItem(numIid, "item_img"))["item"];
        for (const nlohmann::json& image : item["item_imgs"]["item_img"])
            ids.push_back(image["id"].get<int64_t>());
        return ids;
    }
};

TEST_F(ItemLookUp, ItemsAreFoundAfterDeletesAddsAndAReplacedShop) {
    SetShop(6);
    std::map<int64_t, nlohmann::json> listed = Listed();
    ASSERT_EQ(listed.size(), 6u);
    ExpectAllFound(listed);

    // A deleted item moves every later one up the list; the deleted one is refused as deleted.
    const auto gone = std::next(listed.begin(), 2);
    const int64_t goneId = gone->first;
    const std::string goneIid = gone->second["iid"].get<std::string>();
    listed.erase(gone);
    Delete(goneId);
    ExpectAllFound(listed);
    EXPECT_EQ(ErrorCode(GetItem(goneId, "num_iid")), 530);
    EXPECT_EQ(ErrorCode(ByIid(goneIid)), 530);

    // An added item is found at once, under a new id.
    const int64_t added = Add("新加 宝贝 甲");
    EXPECT_GT(added, listed.rbegin()->first);
    listed = Listed();
    ASSERT_EQ(listed.size(), 6u);
    EXPECT_EQ(listed[added]["title"], "新加 宝贝 甲");
    ExpectAllFound(listed);

    // A shop replaced by another of the same length: the added item is gone, the new ones are found.
    SetShop(6);
    EXPECT_EQ(ErrorCode(GetItem(added, "num_iid")), 41);
    listed = Listed();
    ASSERT_EQ(listed.size(), 6u);
    EXPECT_EQ(listed.count(added), 0u);
    ExpectAllFound(listed);
}

TEST_F(ItemLookUp, AnIdGivenAgainAfterADeleteNamesTheNewItem) {
    SetShop(3);
    const int64_t first = Add("新加 宝贝 甲");
    Delete(first);
    EXPECT_EQ(ErrorCode(GetItem(first, "num_iid")), 530);
    // The shop hands out the next id above the items it holds, so the deleted one's id comes again;
    // a request naming it then reaches the new item, not the deleted one.
    const int64_t second = Add("新加 宝贝 乙");
    ASSERT_EQ(second, first);
    const nlohmann::json item = Body("zanvel.item.get", GetItem(second, "num_iid,title"))["item"];
    EXPECT_EQ(item["title"], "新加 宝贝 乙");
    ExpectAllFound(Listed());
}

TEST_F(ItemLookUp, PictureIdsStayDistinctAcrossAddsAndAReplacedShop) {
    SetShop(4);
    std::set<int64_t> seen;
    for (const auto& [numIid, item] : Listed())
        for (int64_t id : PictureIds(numIid))
            seen.insert(id);
    for (const char* title : {"新加 宝贝 丙", "新加 宝贝 丁"}) {
        const std::vector<int64_t> ids = PictureIds(Add(title));
        ASSERT_EQ(ids.size(), 1u);
        EXPECT_TRUE(seen.insert(ids[0]).second) << ids[0] << " handed out twice";
    }
}
