#pragma once
// What both round trips start from and share: the stand-in's demo shop whole (its 1,202 items) and the
// goods of hard values its generator adds (sandbox/FidelityGoods.h: 80 items), with a picture space the
// whole shop's move fits in, the member's user info as its login reads it, the member's items as the
// stand-in holds them, and the upload of chosen goods as the upload dialog runs it.
//
// The stand-in's data names the pictures of a description by their place ("i2/..."), and it hands them out
// made absolute, since its port is known only once it listens. Before anything reads the shop, every
// description is put back in the form the stand-in hands it out: from then on what the stand-in holds is
// byte for byte what the program was given, and a writer that changes a single address of a description it
// had no reason to touch (made one absolute or relative, gave one its scheme) is a difference, compared as
// text with no address made alike.

#include "tests/goodssync_live/SyncFixture.h"
#include "tests/roundtrip/ItemCompare.h"

#include "app/core/UserCenter.h"
#include "goodssync/UpdateDataRun.h"
#include "goodssync/UploadRun.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <vector>

namespace roundtrip {

class ShopTest : public live::SyncTest {
public:
    // The member's items as the stand-in holds them now, by numeric id.
    std::map<int64_t, nlohmann::json> MarketItems() {
        std::map<int64_t, nlohmann::json> items;
        const nlohmann::json listing = live::Sandbox().ControlGet("/__control/items?nick=demoseller");
        for (nlohmann::json item : listing.value("items", nlohmann::json::array())) {
            const int64_t numIid = item.value("num_iid", int64_t(0));
            items[numIid] = std::move(item);
        }
        return items;
    }

protected:
    static constexpr uint64_t kSpace = uint64_t(1) << 30;
    static constexpr size_t kShopGoods = 1202 + 80;

    void SetUp() override {
        live::SyncTest::SetUp();
        MakeErrorGroupAndDustbin();
        live::Sandbox().ControlPost("/__control/shop",
                                    {{"nick", "demoseller"}, {"reset", true}, {"fidelity_goods", true}});
        live::Sandbox().ControlPost(
            "/__control/picture-space",
            {{"nick", "demoseller"}, {"capacity", kSpace}, {"left", kSpace}, {"state", "ordered"}});
        KeepDescriptionsAsHandedOut();
    }

    // Puts every description the stand-in holds with an address by its place into the form it hands out.
    void KeepDescriptionsAsHandedOut() {
        const std::string base = live::Sandbox().BaseUrl();
        for (auto& [numIid, item] : MarketItems()) {
            const std::string desc = item.value("desc", std::string());
            const std::string handedOut = AbsoluteDescription(desc, base);
            if (handedOut == desc)
                continue;
            item["desc"] = handedOut;
            // The listing adds each picture's digest from the picture host; the item holds none.
            for (const char* list : {"item_imgs", "prop_imgs"}) {
                const std::string entry = std::string(list).substr(0, std::string(list).size() - 1);
                if (item.contains(list) && item[list].contains(entry) && item[list][entry].is_array())
                    for (nlohmann::json& picture : item[list][entry])
                        picture.erase("md5");
            }
            live::Sandbox().ControlPost("/__control/item",
                                        {{"nick", "demoseller"}, {"num_iid", numIid}, {"put", item}});
        }
    }

    // The member as the program knows it after its login: its user info read from the marketplace, kept in
    // `info`.
    void ReadMemberUserInfo(SUserInfo& info) {
        info = user->GetUserInfo();
        QString code, message;
        webKiss->GetUserInfo(live::kSeller, info, code, message);
        ASSERT_EQ(code, QStringLiteral("1000")) << message.toStdString();
        user->SetUserInfo(info);
    }

    // The member as the program has it after its login and the reference-data update.
    void SetUpMemberAsTheProgram() {
        SUserInfo info;
        ASSERT_NO_FATAL_FAILURE(ReadMemberUserInfo(info));
        Store().UpdateOrInsertUserInfo(info);
        CUpdateDataRun update(*webKiss, true, 0);
        RunSyncWorker(QStringLiteral("UpdateDataDlg"), [&update] { update.Run(); });
        user->ReloadCategories();
        user->ReloadGoodsGroups();
    }

    // Marks the goods of the rows for upload and runs the program's upload over them, as its dialog does;
    // none may fail, and with `expectUploaded` at 0 or more the run must upload that many.
    void UploadMarkedGoods(const std::vector<int64_t>& rows, int32_t expectUploaded = -1) {
        Store().SetGoodsSyncStatus(rows, 1);
        user->ReloadGoodsGroups();
        std::vector<int64_t> marked;
        user->GetToUploadGoods(marked);
        ASSERT_EQ(marked.size(), rows.size());
        std::vector<SGoodsUploadStruct> records;
        user->GetGoodsUploadStruct(marked, records);
        CUploadRun run(*user, *webKiss, records);
        run.AskUploadDuplicates = [](const QString&) { return true; };
        const SUploadSpace space{0, 0, kSpace, kSpace};
        ASSERT_TRUE(RunSyncWorker(QStringLiteral("UploadGoodsDlg"), [&] { run.Run(space); }));
        if (expectUploaded >= 0) {
            EXPECT_EQ(run.Uploaded(), expectUploaded) << run.EndMessage().toStdString();
        }
        EXPECT_EQ(run.Failed(), 0) << run.EndMessage().toStdString();
    }
};

}  // namespace roundtrip
