/*
 * Takes downloaded goods through upload, picture move, CSV transfer and title edit, and checks the
 * marketplace's items after each step. RunSteps drives it: it runs a step, reads the items back
 * once, lets CheckWritten look for items the step left untouched and CompareShop look for changed
 * fields, then carries the changes a rule allowed into the baseline of the next step. The step
 * methods work on store row ids, which DownloadShop pairs with the item numbers; the CSV and title
 * steps turn these into list positions through GroupPositions. Differences and leaf counts pile up
 * in the fixture's members over the whole run, and Report turns them into text.
 */
#include "RoundTripFixture.h"

#include "app/core/UserCenter.h"
#include "batchedit/widgets/BatEditLikeStringPage.h"
#include "batchedit/widgets/BatEditMainDlg.h"
#include "common/widgets/ControlIds.h"
#include "common/widgets/UiServices.h"
#include "goodscsv/GoodsCsvFormat.h"
#include "goodscsv/GoodsCsvImport.h"
#include "goodscsv/GoodsCsvJob.h"
#include "goodscsv/GoodsCsvTexts.h"
#include "goodscsv/GoodsCsvWriter.h"
#include "goodssync/PictureMove.h"
#include "support/TestRoot.h"
#include "support/widgets/RecordingUiServices.h"

#include <QCheckBox>
#include <QLineEdit>

#include <set>
#include <sstream>

namespace roundtrip {

namespace {

using nlohmann::json;

// A field's text as the report shows it: long ones (a description) cut, with their length.
std::string Shown(const std::string& text) {
    // The limit is in bytes, not characters, so Chinese text is cut after far fewer than 240
    // characters.
    constexpr size_t kLongest = 240;
    if (text.size() <= kLongest)
        return "\"" + text + "\"";
    size_t cut = kLongest;
    // Bytes of the form 10xxxxxx continue a character. If a three-byte character fills bytes 239
    // to 241, byte 240 is a continuation, the cut steps back to 239, finds the lead byte there and
    // leaves the whole character out. Reading text[240] is in range because shorter texts have
    // already returned.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;  // not inside a UTF-8 character
    return "\"" + text.substr(0, cut) + "…\" (" + std::to_string(text.size()) + " bytes)";
}

// The item's field a column of the goods CSV file gives.
std::string CsvColumnPath(int column) {
    // The texts returned are paths as ItemFields forms them, since CsvExportAndImport puts them
    // into set-aside rules that are matched by path. A column without a case still gets a text
    // with its number, so what the import listed for it is kept under a readable name.
    switch (column) {
    case goodscsv::kTitle:
        return "title";
    case goodscsv::kDescription:
        return "desc";
    case goodscsv::kSellerCode:
        return "outer_id";
    case goodscsv::kShopCategoryIds:
        return "seller_cids";
    case goodscsv::kProv:
        return "location.state";
    case goodscsv::kCity:
        return "location.city";
    case goodscsv::kInputPropIds:
        return "input_pids";
    case goodscsv::kInputPropStr:
        return "input_str";
    case goodscsv::kPropertiesAlias:
        return "property_alias";
    default:
        return "CSV column " + std::to_string(column);
    }
}

}  // namespace

void RoundTripTest::SetUp() {
    ShopTest::SetUp();
    SUserInfo info;
    ASSERT_NO_FATAL_FAILURE(ReadMemberUserInfo(info));
    // Comes last, so that the requests made while reading the member's data are not among those a
    // test looks at.
    live::Sandbox().ClearRequests();
}

std::vector<SShopGoods> RoundTripTest::DownloadShop() {
    std::unique_ptr<CDownloadRun> run = MakeRun();
    // Checks here are EXPECT, because a fatal assertion cannot be used in a function that returns
    // a value; a caller has to look at HasFailure() before it relies on the goods.
    EXPECT_TRUE(RunDownload(*run));
    std::vector<SShopGoods> goods;
    // Goes by the marketplace's items and not by the store's rows, so an item the download missed
    // shows up as zero rows. Such an item is left out of the result; with more than one row the
    // failure is recorded and the first row is used.
    for (const auto& [numIid, item] : MarketItems()) {
        std::vector<int64_t> rows;
        Store().GetRowIdByNumberID(numIid, rows);
        EXPECT_EQ(rows.size(), 1u) << "the item " << numIid << " downloaded into one goods";
        if (!rows.empty())
            goods.push_back({numIid, rows.front()});
    }
    return goods;
}

void RoundTripTest::UploadGoods(const std::vector<SShopGoods>& goods) {
    std::vector<int64_t> rows;
    for (const SShopGoods& g : goods)
        rows.push_back(g.rowId);
    // A fatal failure inside the helper only leaves this method; RunSteps finds it afterwards
    // through HasFatalFailure() and stops there.
    ASSERT_NO_FATAL_FAILURE(UploadMarkedGoods(rows, static_cast<int32_t>(rows.size())));
}

void RoundTripTest::MovePictures(const std::vector<SShopGoods>& goods) {
    std::vector<int64_t> rows;
    for (const SShopGoods& g : goods)
        rows.push_back(g.rowId);
    CPictureMove engine(*user, *webKiss);
    engine.Init(rows, kSpace, kSpace, 0, live::kSeller);
    // The state decides the outcome, while the progress log is taken only to explain a failure.
    // The check is not fatal, so RunSteps still compares the shop after a move that ended badly.
    const int32_t state = engine.StartMove(0);
    const SPicMoveProgress progress = engine.TakeProgress();
    // Ended, whether its last goods moved wholly or not (a picture only the marketplace holds stays).
    EXPECT_TRUE(state == PicMoveFinished || state == PicMoveFinishedPartly) << state << "\n"
                                                                            << progress.Log.join(u'\n').toStdString();
}

std::vector<std::pair<IGoodsGroup*, std::vector<int32_t>>> RoundTripTest::GroupPositions(
    const std::vector<SShopGoods>& goods) {
    std::set<int64_t> rows;
    for (const SShopGoods& g : goods)
        rows.insert(g.rowId);
    // The groups are reloaded and their indexes loaded before anything is counted, so that the
    // positions belong to the lists as the store now has them.
    user->ReloadGoodsGroups();
    std::vector<std::pair<IGoodsGroup*, std::vector<int32_t>>> groups;
    for (IGoodsGroup* group :
         {user->GetOnlineSellingGroup(), user->GetOnlineStorageGroup(), user->GetContrabandGroup()}) {
        group->LoadGoodsIndexes();
        // Asks for the row at each position from 0 to count - 1 and keeps the positions whose row
        // is wanted: in a group with rows 12, 15 and 20, the goods 12 and 20 give positions 0 and
        // 2. This relies on the answer holding one row per position asked, in the same order.
        std::vector<int32_t> all(static_cast<size_t>(group->GetGoodsCount()));
        for (size_t i = 0; i < all.size(); ++i)
            all[i] = static_cast<int32_t>(i);
        std::vector<int64_t> atPositions;
        group->GetRowIdsAtPositions(all, atPositions);
        std::vector<int32_t> positions;
        for (size_t i = 0; i < atPositions.size(); ++i)
            if (rows.count(atPositions[i]))
                positions.push_back(all[i]);
        if (!positions.empty())
            groups.emplace_back(group, std::move(positions));
    }
    return groups;
}

void RoundTripTest::CsvExportAndImport(const std::vector<SShopGoods>& goods) {
    const QString folder = test::NewTempFolder();
    // The shop categories the download refreshed, as the program's goods views hold them.
    user->GetShopCategories()->Load();
    // Starts at zero in each call, while csvNotWritten is a member that keeps growing; the sum
    // checked at the end therefore holds for one call per test.
    int32_t imported = 0;
    for (auto& [group, positions] : GroupPositions(goods)) {
        const QString path = folder + QStringLiteral("/%1.csv").arg(group->GetId());
        SGoodsCsvJob out;
        out.Mode = SGoodsCsvJob::kExport;
        out.Group = group;
        out.Positions = positions;
        out.FilePath = path;
        SetJobMember(out, user);
        ASSERT_TRUE(goodscsv::ExportGoodsCsv(out)) << out.FailureText.toStdString();
        // Every goods is written, or named as one the file cannot hold as it is (and so left as it was).
        ASSERT_EQ(out.Exported.load() + out.NotWritten.size(), static_cast<qsizetype>(positions.size()));
        csvNotWritten += out.NotWritten.size();
        SGoodsCsvJob in;
        in.Mode = SGoodsCsvJob::kImport;
        in.Group = group;
        in.FilePath = path;
        SetJobMember(in, user);
        ASSERT_TRUE(goodscsv::ImportGoodsCsv(in)) << in.FailureText.toStdString();
        EXPECT_EQ(in.FailedRows.load(), 0) << in.Misread.join(u'\n').toStdString();
        imported += in.Imported.load();
        // What the import's filters changed and listed for the seller, field by field of the item.
        for (const SCsvFilteredGoods& listed : in.Filtered)
            for (const SCsvFilteredValue& value : listed.Values)
                listedByStep[listed.NumberId].push_back(
                    {SSetAside::EKind::Field, CsvColumnPath(value.Column),
                     "the CSV import's filters left out what the import listed to the seller: " +
                         goodscsv::FilteredGoodsText(listed).toStdString()});
    }
    // With 40 goods of which the export names 2 as not writable, the imports of all groups
    // together must come to 38.
    EXPECT_EQ(imported + csvNotWritten, static_cast<qsizetype>(goods.size()));
    std::printf(
        "roundtrip CSV: %lld goods exported and imported, %lld named by the export as goods it cannot write "
        "as they are\n",
        static_cast<long long>(imported), static_cast<long long>(csvNotWritten));
}

void RoundTripTest::BatchTitlePrefix(const std::vector<SShopGoods>& goods, const QString& prefix) {
    // Stays in place for all the groups, and the first message box it recorded explains a Save
    // that failed.
    test::CRecordingUiServices ui;
    const CScopedUiServices scopedUi(&ui);
    for (auto& [group, positions] : GroupPositions(goods)) {
        SBatchEditSource source;
        // Each callback captures its own copy of the group pointer or the positions, so it does
        // not depend on the loop's variables.
        source.group = [group = group] { return group; };
        source.positions = [positions = positions] { return positions; };
        CBatEditMainDlg dialog(batchedit::EOperation::Title, std::move(source));
        ASSERT_FALSE(dialog.Pages().empty());
        QWidget* page = dialog.Pages().front();
        QCheckBox* prefixBox = nullptr;
        QLineEdit* text = nullptr;
        // The controls are found by their ids, not by their captions; one that is missing leaves
        // its pointer null and the assertion below stops the step.
        for (QCheckBox* box : page->findChildren<QCheckBox*>())
            if (GetControlId(box) == CBatEditLikeStringPage::kPrefixCheckId)
                prefixBox = box;
        for (QLineEdit* edit : page->findChildren<QLineEdit*>())
            if (GetControlId(edit) == CBatEditLikeStringPage::kPrefixEditId)
                text = edit;
        ASSERT_TRUE(prefixBox && text);
        prefixBox->setChecked(true);
        text->setText(prefix);
        // QLineEdit::setText does not emit textEdited, so the signal that typing would raise is
        // sent by hand for whatever listens to it.
        emit text->textEdited(text->text());
        ASSERT_TRUE(dialog.Save()) << (ui.messageBoxes.isEmpty() ? std::string()
                                                                 : ui.messageBoxes[0].text.toStdString());
    }
}

size_t RoundTripTest::CompareShop(const SRoundTripStep& step, const std::map<int64_t, json>& before,
                                  const std::map<int64_t, json>& after) {
    SCompareRules rules = RulesOfStep(step.letter);
    rules.pictureSpace = live::Sandbox().BaseUrl() + "/imgextra/";
    size_t count = 0;
    std::map<std::pair<std::string, std::string>, size_t> setAside;
    for (const auto& [numIid, was] : before) {
        const std::string title = was.value("title", std::string());
        const auto now = after.find(numIid);
        if (now == after.end()) {
            // An item that is gone counts as one difference; its leaves enter neither
            // leavesCompared nor leavesCounted, so it opens no gap between the two.
            differences.push_back({step.name, numIid, title, {"item", "present", "(gone)"}});
            ++count;
            continue;
        }
        // A copy for each item, so that what the CSV import listed for one goods does not excuse
        // the same field of another.
        SCompareRules itemRules = rules;
        if (const auto listed = listedByStep.find(numIid); listed != listedByStep.end())
            itemRules.setAside.insert(itemRules.setAside.end(), listed->second.begin(), listed->second.end());
        // A step with a declared change is measured against that change: for the title step an
        // item titled "T" must come back as "新T", and an unchanged "T" is a difference.
        const json expected = step.expected ? step.expected(was) : was;
        SItemComparison comparison = CompareItem(expected, now->second, itemRules);
        leavesCompared += comparison.compared;
        leavesCounted += comparison.leaves;
        for (const SSetAsideLeaf& leaf : comparison.setAside) {
            ++setAside[{leaf.field, leaf.reason}];
            // Keeps only the first key of the path: "skus.sku[2].outer_id" gives "skus", and
            // "title", having no separator, stays whole. RunSteps copies fields of the item by
            // these keys.
            setAsideFields[numIid].insert(leaf.field.substr(0, leaf.field.find_first_of(".[")));
        }
        for (SFieldDifference& field : comparison.differences) {
            differences.push_back({step.name, numIid, title, std::move(field)});
            ++count;
        }
    }
    setAsideByStep.emplace_back(step.name, std::move(setAside));
    return count;
}

size_t RoundTripTest::CheckWritten(const SRoundTripStep& step, const std::map<int64_t, json>& before,
                                   const std::map<int64_t, json>& previous, const std::map<int64_t, json>& after) {
    size_t count = 0;
    for (const auto& [numIid, was] : before) {
        // Who must be written is told by the item before the first step, but whether it was
        // written is told against the step before; the original time would already differ after
        // one earlier write.
        if (step.writes && !step.writes(was))
            continue;
        const auto then = previous.find(numIid);
        const auto now = after.find(numIid);
        if (then == previous.end() || now == after.end())
            continue;  // a missing item is a difference of its own
        // A missing time reads as empty text, so an item without one in both states counts as not
        // written.
        const std::string modified = now->second.value("modified", std::string());
        if (modified != then->second.value("modified", std::string()))
            continue;
        differences.push_back(
            {step.name, numIid, was.value("title", std::string()), {"modified", modified, "not written"}});
        ++count;
    }
    return count;
}

void RoundTripTest::RunSteps(const std::vector<SRoundTripStep>& steps, const std::vector<SShopGoods>& goods,
                             const std::map<int64_t, json>& before) {
    std::map<int64_t, json> previous = before;
    // Two references move apart here: previous becomes the full result of each step, for the
    // modification times, while baseline keeps the downloaded values except for fields a rule set
    // aside. Comparing with previous instead would let an unwanted change be reported once and
    // then pass as normal.
    std::map<int64_t, json> baseline = before;
    for (const SRoundTripStep& step : steps) {
        SCOPED_TRACE(step.name);
        step.run(*this, goods);
        if (HasFatalFailure())
            return;
        std::map<int64_t, json> after = MarketItems();
        const size_t unwritten = CheckWritten(step, before, previous, after);
        // leavesCompared runs on over all steps; the value kept here gives this step's share, so a
        // total going from 5000 to 7000 prints 2000.
        const size_t leavesBefore = leavesCompared;
        const size_t count = CompareShop(step, baseline, after);
        // Cleared only after CompareShop has read it, and before the next step, where the same
        // allowance must not apply.
        listedByStep.clear();
        // What the step changed by a rule (the moved pictures' addresses, what the CSV import's filters left
        // out) is what later steps must keep: the field of the item as the step left it.
        for (const auto& [numIid, fields] : setAsideFields) {
            const auto now = after.find(numIid);
            if (now == after.end() || !baseline.count(numIid))
                continue;
            // The whole top-level field is taken over, not just the leaf set aside: one allowed
            // leaf in "skus" brings all of "skus" as it now stands. A field the item no longer has
            // keeps its old baseline value, so its absence goes on being compared.
            for (const std::string& field : fields)
                if (now->second.contains(field))
                    baseline[numIid][field] = now->second[field];
        }
        setAsideFields.clear();
        std::printf("roundtrip step %s: %zu goods, %zu leaves compared, %zu goods not written, %zu fields differ\n",
                    step.name.c_str(), after.size(), leavesCompared - leavesBefore, unwritten, count);
        // Comes last because the move empties the map, whose size the line above still prints.
        previous = std::move(after);
    }
}

std::string RoundTripTest::Report(size_t goods) const {
    std::ostringstream out;
    // The size of differences also includes the items that were gone or not written, so it can
    // exceed the sum of the "fields differ" counts printed step by step. The whole-shop test shows
    // this first line alone when it fails, so the totals must stay on it.
    out << "roundtrip: " << goods << " goods, " << leavesCompared << " leaves compared, " << differences.size()
        << " fields differ\n";
    if (leavesCompared != leavesCounted)
        out << "  the comparison went through " << leavesCompared << " leaves of " << leavesCounted << " counted\n";
    // The inner key is the pair of path and reason, so one path excused for two reasons gives two
    // lines, each with its own number of items.
    for (const auto& [step, fields] : setAsideByStep)
        for (const auto& [field, items] : fields)
            out << "  set aside in " << step << ": " << field.first << " of " << items << " items: " << field.second
                << "\n";
    for (const SGoodsDifference& d : differences)
        out << "  " << d.step << " | " << d.title << " (" << d.numIid << ") | " << d.field.field << ": "
            << Shown(d.field.before) << " -> " << Shown(d.field.after) << "\n";
    return out.str();
}

}  // namespace roundtrip
