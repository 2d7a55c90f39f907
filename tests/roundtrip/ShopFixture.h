#pragma once
// What both round trips start from and share: the stand-in's demo shop whole (its 1,202 items) and the
// goods of hard values its generator adds (sandbox/FidelityGoods.h: 80 items), with a picture space the
// whole shop's move fits in, the member's user info as its login reads it, and the
// upload of chosen goods as the upload dialog runs it.

#include "tests/goodssync_live/SyncFixture.h"

#include "app/core/UserCenter.h"
#include "goodssync/UpdateDataRun.h"
#include "goodssync/UploadRun.h"

#include <cstdint>
#include <vector>

namespace roundtrip {

class ShopTest : public live::SyncTest {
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
