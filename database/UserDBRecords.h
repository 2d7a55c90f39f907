#pragma once
// The records the goods store (CUserDB) hands to its callers beside the goods records: results of goods
// lookups, the unit of work of a main-picture change, the reference rows that only the store and the
// editors share, and the progress record of an import or migration.

#include <QString>

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <utility>

// A goods row found by its marketplace ids.
struct SGoodsDownloadInfo {
    int64_t RowId = 0;
    QString LastModifyTime;
    QString GoodsGroupId;
    QString ClientId;
    int32_t UploadStatus = 0;
    QString Title;
};

struct SGoodsUploadStruct {
    int64_t RowId = 0;
    QString Title;
    QString GoodsGroupId;
};

// One hit of the goods search.
struct SGoodsQueryHit {
    int64_t RowId = 0;
    QString GoodsGroupId;
};

// Key (ServerId, or NumberId in decimal) to the goods' row id and ClientId, of one online group.
using OnlineGoodsIdMap = std::map<QString, std::pair<int64_t, QString>>;

// One change to the main picture at one index of many goods.
struct SMainPicChange {
    static constexpr int32_t kFromLocalFile = 1;  // Source: a local file path
    static constexpr int32_t kRemove = 2;
    static constexpr int32_t kStoredFile = 3;  // Source: the name of a file in the member's Images folder

    int32_t Kind = 0;
    QString Source;
    QString Url;
    int32_t PicIndex = 0;
};

// One goods group mapped to a shop category (one ShopCategoryMapGroup row).
struct SShopCategoryMapRow {
    int32_t groupType = 0;
    int64_t ShopCategoryId = 0;
    QString groupId;
};

// One standard-product (SPU) relation as the goods editor stores it (one PropertyValueRelation row).
struct SPropertyValueRelation {
    int64_t CategoryId = 0;
    int64_t SPUId = 0;
    QString Properties;          // the key-property selection, "pid:vid" items joined by ";"
    QString AffectedProperties;  // the forced values in the same form
    QString Description;
    QString SPUTitle;
};

// One entry of the property tree of a category.
struct SCategoryPropertyNode {
    int64_t CategoryId = 0;
    int32_t PropertyId = 0;
    QString AliasName;
    int32_t ParentId = 0;       // the parent property
    QString ParentName;         // the parent property's alias
    int32_t ParentValueId = 0;  // the parent's value that makes this property appear
    int32_t SellProperty = 0;
    QString ParentValueName;
    QString ChildTemplate;
    int32_t IsEnumProp = 0;
    int32_t IsInputProp = 0;
};

// The progress of an old-database import or of the layout migration: written by the worker that does
// the work, read by the dialog that shows it; the dialog sets Cancel. Numbers and flags are atomic, the
// texts are read and written under their own lock, so the two threads never race.
struct SUserDataImportInfo {
    std::atomic<int32_t> TotalSteps{0};
    std::atomic<int32_t> DoneSteps{0};
    std::atomic<int32_t> GoodsStored{0};
    std::atomic<bool> Cancel{false};
    std::atomic<bool> Finished{false};  // not used by the goods store

    SUserDataImportInfo() = default;
    SUserDataImportInfo(const SUserDataImportInfo& other) { *this = other; }
    SUserDataImportInfo& operator=(const SUserDataImportInfo& other);

    QString StatusText() const;
    void SetStatusText(const QString& text);
    QString ResultText() const;
    void SetResultText(const QString& text);

private:
    mutable std::mutex m_textLock;
    QString m_statusText;
    QString m_resultText;
};
