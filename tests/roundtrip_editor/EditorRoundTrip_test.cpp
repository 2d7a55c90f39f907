// The goods editor's part of the round trip over the whole demo shop: every goods, downloaded by the
// program with the member set up as the program sets it up (its user info, the reference data of the
// categories its goods use), is opened in the editor window offscreen and saved without a change, its
// questions answered as a seller keeping everything answers them; its stored record must be as it was.
// Then every goods is uploaded, and every item read back from the stand-in must be as it was right after
// the download, every field the stand-in keeps but what the one list of set-aside fields names
// (tests/roundtrip/SetAside.h). Prints "roundtrip: N goods, L leaves compared, M fields differ", every field
// set aside with its reason, and every difference.

#include "tests/roundtrip/SetAside.h"
#include "tests/roundtrip/ShopFixture.h"

#include "app/core/WebKissSession.h"
#include "common/widgets/UiServices.h"
#include "support/widgets/RecordingUiServices.h"
#include "tests/goodseditor_widgets/EditorSaveUnchanged.h"

#include <QElapsedTimer>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using nlohmann::json;

class EditorRoundTripTest : public roundtrip::ShopTest {
protected:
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
    const std::map<int64_t, json> before = MarketItems();
    ASSERT_GE(before.size(), kShopGoods) << "the demo shop and the goods of hard values whole";
    // Among them goods whose input properties stand in an order of neither their ids nor their category's,
    // which the editor's property tree shows in its own.
    size_t reordered = 0;
    for (const auto& [numIid, item] : before)
        reordered += item.value("input_pids", std::string()).find(',') != std::string::npos ? 1 : 0;
    ASSERT_GE(reordered, 2u) << "goods with several input properties";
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
    const roundtrip::SCompareRules rules = roundtrip::RulesOfStep('b');
    size_t compared = 0;
    size_t counted = 0;
    std::map<std::string, size_t> setAside;
    for (const auto& [numIid, was] : before) {
        const auto now = after.find(numIid);
        if (now == after.end()) {
            differences.push_back(std::to_string(numIid) + " (b) item gone");
            continue;
        }
        const roundtrip::SItemComparison comparison = roundtrip::CompareItem(was, now->second, rules);
        compared += comparison.compared;
        counted += comparison.leaves;
        for (const roundtrip::SSetAsideLeaf& leaf : comparison.setAside)
            ++setAside[leaf.field + ": " + leaf.reason];
        for (const roundtrip::SFieldDifference& d : comparison.differences)
            differences.push_back(std::to_string(numIid) + " (b) " + d.field + ": \"" + d.before.substr(0, 200) +
                                  "\" -> \"" + d.after.substr(0, 200) + "\"");
    }
    std::printf("roundtrip: %zu goods, %zu leaves compared, %zu fields differ\n", before.size(), compared,
                differences.size());
    if (compared != counted)
        std::printf("  the comparison went through %zu leaves of %zu counted\n", compared, counted);
    for (const auto& [field, items] : setAside)
        std::printf("  set aside in (b) of %zu items: %s\n", items, field.c_str());
    for (const std::string& line : differences)
        std::printf("  %s\n", line.c_str());
    std::printf("(b) the editor saved %zu goods in %lld ms, the step with its upload took %lld ms; its questions:\n",
                goods, (long long)editorMs, (long long)stepMs);
    for (const auto& [question, count] : questions)
        std::printf("  %d x %s\n", count, question.c_str());
    std::fflush(stdout);
    EXPECT_EQ(goods, before.size());
    EXPECT_TRUE(differences.empty());
    EXPECT_EQ(compared, counted);
}

}  // namespace
