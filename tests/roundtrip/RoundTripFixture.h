#pragma once
// A goods that goes out unchanged comes back unchanged: the whole demo shop downloaded from the stand-in
// by the program's own download, then taken through the steps that write goods to the marketplace, and
// after each step every item read back from the stand-in and compared, field by field, with what it was
// before the first step.
//
// A step is one entry of a table (SRoundTripStep): a name, what it does to the downloaded goods, and the
// letter that takes its rules from the one list of what steps exist to change (SetAside.h). RunSteps runs the entries
// in order, and CompareShop is the comparison of every goods after one of them.

#include "ItemCompare.h"
#include "SetAside.h"

#include "tests/roundtrip/ShopFixture.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace roundtrip {

class RoundTripTest;

// One downloaded goods: its row in the member's store and its item's numeric id.
struct SShopGoods {
    int64_t numIid = 0;
    int64_t rowId = 0;
};

struct SRoundTripStep {
    std::string name;
    char letter = 'a';  // its rules: RulesOfStep(letter)
    // Does the step over every goods of the shop; a fatal failure inside it ends the test.
    std::function<void(RoundTripTest&, const std::vector<SShopGoods>&)> run;
    // The item as the step is to leave it, made from the item before it (unset: unchanged but for the
    // rules' exceptions).
    std::function<nlohmann::json(const nlohmann::json&)> expected;
    // Whether the step must write the item, told by the item before the first step (unset: every item).
    // An item the step must write and did not (its modification time stayed) counts as a difference.
    std::function<bool(const nlohmann::json&)> writes;
};

// One difference of one goods after one step.
struct SGoodsDifference {
    std::string step;
    int64_t numIid = 0;
    std::string title;
    SFieldDifference field;
};

class RoundTripTest : public ShopTest {
public:
    // ---- what the steps do, each over the goods given ----
    // Marks the goods for upload and runs the program's upload over them, as its dialog does.
    void UploadGoods(const std::vector<SShopGoods>& goods);
    // Moves the description pictures of the goods into the picture space, as the picture move dialog does.
    void MovePictures(const std::vector<SShopGoods>& goods);
    // Exports the goods of each online group to a CSV file and imports the file back into the group, as
    // the transfer dialog's worker does (a row updates the goods of its marketplace id).
    void CsvExportAndImport(const std::vector<SShopGoods>& goods);
    // Puts the prefix before the title of the goods with the batch editor's window and its Save, group by
    // group.
    void BatchTitlePrefix(const std::vector<SShopGoods>& goods, const QString& prefix);

protected:
    void SetUp() override;

    // The online groups the download filled, each with the list positions of those of the goods it holds.
    std::vector<std::pair<IGoodsGroup*, std::vector<int32_t>>> GroupPositions(const std::vector<SShopGoods>& goods);

    // Downloads the whole shop with the program's download run; the goods with their rows.
    std::vector<SShopGoods> DownloadShop();
    // Every goods after one step against the items before the first: the differences are kept in
    // `differences`; gives how many fields differ.
    size_t CompareShop(const SRoundTripStep& step, const std::map<int64_t, nlohmann::json>& before,
                       const std::map<int64_t, nlohmann::json>& after);
    // The items the step must write that it left as they were in `previous` (the items after the step
    // before it): each is kept in `differences` as its "modified" field; gives how many.
    size_t CheckWritten(const SRoundTripStep& step, const std::map<int64_t, nlohmann::json>& before,
                        const std::map<int64_t, nlohmann::json>& previous,
                        const std::map<int64_t, nlohmann::json>& after);
    // Runs the steps in order over the goods, each compared with `before` when it ended; a field a step set
    // aside is compared after it with what that step left.
    void RunSteps(const std::vector<SRoundTripStep>& steps, const std::vector<SShopGoods>& goods,
                  const std::map<int64_t, nlohmann::json>& before);
    // The one line "roundtrip: N goods, L leaves compared, M fields differ" and, below it, every field each
    // step set aside with its reason and how many items, and every difference by step, goods and field.
    std::string Report(size_t goods) const;

    std::vector<SGoodsDifference> differences;
    qsizetype csvNotWritten = 0;  // the goods the CSV export named as ones it cannot write as they are
    size_t leavesCompared = 0;    // the leaves of both records of every item after every step
    size_t leavesCounted = 0;     // the same leaves counted apart: any gap is a leaf the comparison lost
    // Per step, per field set aside and reason: how many items.
    std::vector<std::pair<std::string, std::map<std::pair<std::string, std::string>, size_t>>> setAsideByStep;
    // The fields of each item (by its numeric id) that the running step's writer told the seller it changed,
    // each with what it told: set aside for that item in that step only.
    std::map<int64_t, std::vector<SSetAside>> listedByStep;
    // The fields (by their first key) of each item the running step's comparison set aside.
    std::map<int64_t, std::set<std::string>> setAsideFields;
};

}  // namespace roundtrip
