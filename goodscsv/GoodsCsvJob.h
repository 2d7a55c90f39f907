#pragma once
// One goods CSV transfer as the transfer dialog sets it up and its worker runs it: the direction, the
// source or target group, the file, and the counts the worker writes while the UI thread reads them.
//
// The dialog fills the fixed part on the UI thread before the worker starts and reads the results after it
// ended. While it runs, only the atomic members are shared: the worker writes the progress and the counts
// and reads the cancel flag between goods or lines; the UI thread reads the progress and sets the flag.

#include "common/ServiceHooks.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <vector>

class CUserDB;
class IGoodsGroup;
class ILoginedUser;
class IShopCategories;

// A value of a row that the import took otherwise than the file has it, by one of the filters it applies
// to every file: control characters up to code 20 (but tab and line breaks) left out of a text, shop
// categories the member does not have left out of the list, blanks around an input property's text.
struct SCsvFilteredValue {
    enum class EFilter : int32_t {
        ControlCharacters,
        ShopCategories,
        Blanks,
    };
    int32_t Column = 0;  // the file's column (goodscsv::EColumn)
    EFilter Filter = EFilter::ControlCharacters;
    QString Dropped;  // what was left out: the characters, or the ids joined by ','
};

// A goods the import stored with values its filters changed, as the seller is told of it.
struct SCsvFilteredGoods {
    QString Title;
    int64_t NumberId = 0;  // the file's numeric id of the goods, 0 when it names none
    std::vector<SCsvFilteredValue> Values;
};

struct SGoodsCsvJob {
    enum EMode : int32_t { kNoMode = 0, kExport = 1, kImport = 2 };
    // The progress state: the worker sets kRangeSet once the total is known, the dialog moves it on.
    enum EProgress : int32_t { kIdle = 0, kRangeSet = 1, kRunning = 2 };

    int32_t Mode = kNoMode;
    IGoodsGroup* Group = nullptr;    // the export's source or the import's target; not owned
    std::vector<int32_t> Positions;  // the goods-list positions to export
    QString FilePath;
    // The member whose store, pictures and shop categories are used (SetJobMember fills them).
    CUserDB* Store = nullptr;                   // not owned
    QString Nick;                               // names the member's picture folder
    SUserInfo UserInfo;                         // the shop's services decide some codes of the import
    IShopCategories* ShopCategories = nullptr;  // null: shop-category texts are taken as they are

    std::atomic<int64_t> Total{0};  // goods (export) or bytes of the file (import)
    std::atomic<int64_t> Done{0};
    std::atomic<int32_t> Progress{kIdle};
    std::atomic<bool> Cancel{false};
    std::atomic<int32_t> Exported{0};
    std::atomic<int32_t> Imported{0};
    std::atomic<int32_t> FailedRows{0};  // rows the import could not store; each was undone whole

    // Written by the worker, read after it ended.
    QString FailureText;      // why the transfer failed; empty when it did not
    bool RolledBack = false;  // the import undid every row of the file
    // The marketplace goods the import updated that still wait for their numeric ids (the data upgrade):
    // goods a file names by their numeric ids never do.
    int32_t AwaitingUpgrade = 0;
    // Why the goods waiting for the upgrade could not be counted (AwaitingUpgrade then says nothing); empty
    // when they were.
    QString AwaitingUpgradeFailure;
    QStringList RefusedPictures;  // picture names and local paths of the file that were not taken
    // Export: the goods left out of the file because its SKU list cannot hold one of their values as it is
    // (an outer id with ':' or a separator); their rows would be read back otherwise. A line each: the title,
    // the field, the value and the character in it.
    QStringList NotWritten;
    // Import: the rows (by title) not stored because a field could not be read as the file writes it.
    QStringList Misread;
    // Import: the rows (by title) the store could not take, each undone whole, with the store's words.
    QStringList NotStored;
    // Import: the goods stored with values the import's filters changed, each with what they left out.
    std::vector<SCsvFilteredGoods> Filtered;
};

// Fills the job's member part from a logged-in member; null clears it.
void SetJobMember(SGoodsCsvJob& job, ILoginedUser* member);
