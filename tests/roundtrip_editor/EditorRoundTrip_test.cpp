// The goods editor's part of the round trip over the whole demo shop: every goods, downloaded by the
// program with the member set up as the program sets it up (its user info, the reference data of the
// categories its goods use), is opened in the editor window offscreen and saved without a change, its
// questions answered as a seller keeping everything answers them; its stored record must be as it was.
// Then every goods is uploaded, and every item read back from the stand-in must be as the upload of the
// goods not changed left it (taken first, so that what the upload alone does is not counted here).
// Prints "roundtrip: N goods, M fields differ" and every difference.

#include "tests/roundtrip/ShopFixture.h"

#include "app/core/WebKissSession.h"
#include "common/widgets/UiServices.h"
#include "goodssync/UpdateDataRun.h"
#include "support/widgets/RecordingUiServices.h"
#include "tests/goodseditor_widgets/EditorSaveUnchanged.h"

#include <QElapsedTimer>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using nlohmann::json;

// Every leaf of an item, by its path ("skus.sku[2].quantity"), as text.
void Flatten(const json& value, const std::string& path, std::map<std::string, std::string>& leaves) {
    if (value.is_object()) {
        for (const auto& [key, child] : value.items())
            Flatten(child, path.empty() ? key : path + "." + key, leaves);
    } else if (value.is_array()) {
        leaves[path + ".size"] = std::to_string(value.size());
        for (size_t i = 0; i < value.size(); ++i)
            Flatten(value[i], path + "[" + std::to_string(i) + "]", leaves);
    } else {
        leaves[path] = value.is_string() ? value.get<std::string>() : value.dump();
    }
}

class EditorRoundTripTest : public roundtrip::ShopTest {
protected:
    std::map<int64_t, json> MarketItems() {
        std::map<int64_t, json> items;
        const json listing = live::Sandbox().ControlGet("/__control/items?nick=demoseller");
        for (const json& item : listing.value("items", json::array()))
            items[item.value("num_iid", int64_t(0))] = item;
        return items;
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

    void UploadAll() {
        std::vector<int64_t> rows;
        for (const auto& [numIid, item] : MarketItems()) {
            std::vector<int64_t> found;
            Store().GetRowIdByNumberID(numIid, found);
            rows.insert(rows.end(), found.begin(), found.end());
        }
        UploadMarkedGoods(rows);
    }
};

TEST_F(EditorRoundTripTest, EveryGoodsSavedInTheEditorWithoutAChangeComesBackAsItWentOut) {
    QElapsedTimer timer;
    timer.start();
    std::unique_ptr<CDownloadRun> run = MakeRun();
    ASSERT_TRUE(RunDownload(*run));
    SetUpMemberAsTheProgram();
    ASSERT_GE(MarketItems().size(), 1202u) << "the demo shop whole";
    UploadAll();
    const std::map<int64_t, json> before = MarketItems();
    timer.restart();

    std::vector<std::string> differences;
    std::map<std::string, int> questions;
    size_t goods = 0;
    {
        test::CRecordingUiServices ui;
        const CScopedUiServices scopedUi(&ui);
        for (IGoodsGroup* group :
             {user->GetOnlineSellingGroup(), user->GetOnlineStorageGroup(), user->GetContrabandGroup()}) {
            test::CEditorSaveUnchanged saver(*group, Store(), ui);
            saver.SaveAll([&](const SGoodsRecord& record, const test::SUnchangedSave& outcome) {
                ++goods;
                if (!outcome.Saved)
                    differences.push_back(std::to_string(record.NumberId) + " (b) the editor did not save");
                for (const QString& question : outcome.Questions)
                    ++questions[question.section(u'\n', 1).simplified().toStdString()];
                for (const QString& field : outcome.Differences)
                    differences.push_back(std::to_string(record.NumberId) + " (b) stored " + field.toStdString());
            });
        }
    }
    const qint64 editorMs = timer.elapsed();
    UploadAll();
    const qint64 stepMs = timer.elapsed();
    const std::map<int64_t, json> after = MarketItems();
    for (const auto& [numIid, was] : before) {
        const auto now = after.find(numIid);
        if (now == after.end()) {
            differences.push_back(std::to_string(numIid) + " (b) item gone");
            continue;
        }
        std::map<std::string, std::string> a, b;
        Flatten(was, "", a);
        Flatten(now->second, "", b);
        for (auto& [path, value] : a) {
            if (path == "modified" || path == "list_time")
                continue;  // every upload is a change of the item, and lists one on sale anew
            const auto other = b.find(path);
            const std::string is = other == b.end() ? "(none)" : other->second;
            if (is != value)
                differences.push_back(std::to_string(numIid) + " (b) " + path + ": \"" + value.substr(0, 200) +
                                      "\" -> \"" + is.substr(0, 200) + "\"");
        }
        for (auto& [path, value] : b) {
            if (a.count(path) == 0)
                differences.push_back(std::to_string(numIid) + " (b) " + path + ": (none) -> \"" + value + "\"");
        }
    }
    std::printf("roundtrip: %zu goods, %zu fields differ\n", before.size(), differences.size());
    for (const std::string& line : differences)
        std::printf("  %s\n", line.c_str());
    std::printf("(b) the editor saved %zu goods in %lld ms, the step with its upload took %lld ms; its questions:\n",
                goods, (long long)editorMs, (long long)stepMs);
    for (const auto& [question, count] : questions)
        std::printf("  %d x %s\n", count, question.c_str());
    std::fflush(stdout);
    EXPECT_EQ(goods, before.size());
    EXPECT_TRUE(differences.empty());
}

}  // namespace
