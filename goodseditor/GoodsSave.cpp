#include "goodseditor/GoodsSave.h"

#include "app/core/MemberGoodsStore.h"
#include "common/FileUtils.h"
#include "common/MainLanguage.h"
#include "common/PictureFiles.h"
#include "common/StoreFault.h"
#include "common/TextFormat.h"
#include "common/XException.h"
#include "database/SameFields.h"
#include "database/StateCodes.h"
#include "database/StoreTransaction.h"
#include "database/UserDB.h"
#include "database/UserDBGoodsMapping.h"
#include "database/UserDBRowMapping.h"
#include "goodseditor/GoodsChecks.h"
#include "goodseditor/GoodsRecordBuild.h"

#include <algorithm>
#include <optional>
#include <set>
#include <tuple>
#include <type_traits>
#include <variant>
#include <vector>

namespace {

// The states the editor's pictures and video come with (EImgStatus, EVideoStatus share them).
constexpr int32_t kStored = ImgToUpload;
constexpr int32_t kNewLocalFile = ImgChosenFile;
constexpr int32_t kCleared = ImgToDelete;
constexpr int32_t kPictureSpace = ImgFromSpace;
static_assert(kStored == VideoToUpload && kNewLocalFile == VideoChosenFile && kCleared == VideoToDelete);

QString MessageText(QString SMessageTexts::*key, XArgs args) {
    const ref_ptr<CMainLanguage> catalogue = GetMainLanguage();
    const QString& builtIn = CMainLanguage::BuiltIn().Messages.*key;
    return FormatText(catalogue ? catalogue->Messages.*key : builtIn, builtIn, args);
}

QString StoreFailure(const CXException& error) {
    return MessageText(&SMessageTexts::EditSaveStoreFailed, {StoreFailureReason(error)});
}

// The goods row disappeared between the read and the write.
struct SGoodsGone {};

// The rows a Save writes beside the goods row, in an order of their own.
struct SGoodsRows {
    std::vector<SSkuUnit> Skus;
    std::vector<SPicUnit> Pictures;
    std::vector<SVideoUnit> Videos;

    static SGoodsRows Read(CUserDB& store, const QString& clientId) {
        SGoodsRows rows;
        store.GetSkuUnitsByGoodsId(clientId, rows.Skus);
        store.GetPicUnitProperty(clientId, rows.Pictures);
        store.GetVideoUnits(clientId, rows.Videos);
        std::sort(rows.Skus.begin(), rows.Skus.end(),
                  [](const SSkuUnit& a, const SSkuUnit& b) { return a.Properties < b.Properties; });
        std::sort(rows.Pictures.begin(), rows.Pictures.end(), [](const SPicUnit& a, const SPicUnit& b) {
            return std::tie(a.Type, a.PicIndex, a.Properties, a.PicClientId) <
                   std::tie(b.Type, b.PicIndex, b.Properties, b.PicClientId);
        });
        std::sort(rows.Videos.begin(), rows.Videos.end(),
                  [](const SVideoUnit& a, const SVideoUnit& b) { return a.VideoClientId < b.VideoClientId; });
        return rows;
    }
    bool operator==(const SGoodsRows& other) const {
        return rowmap::SameRows(SkuUnitFields(), Skus, other.Skus) &&
               rowmap::SameRows(PicUnitFields(), Pictures, other.Pictures) &&
               rowmap::SameRows(VideoUnitFields(), Videos, other.Videos);
    }
};

std::map<int32_t, SPicUnit> StoredMainPictures(CUserDB& store, const QString& clientId) {
    std::vector<SPicUnit> pictures;
    store.GetPicUnitProperty(clientId, pictures);
    std::map<int32_t, SPicUnit> main;
    for (const SPicUnit& picture : pictures) {
        if (picture.Type == 0)
            main.emplace(picture.PicIndex, picture);
    }
    return main;
}

// Lays the page's values over the stored row: the record Save stores.
void LayValuesOver(const SBasicPageValues& values, SGoodsRecord& record) {
    const QString storedDescription = record.Description;
    ApplyBasicPageValues(values, record);
    // The description the marketplace gave keeps its tabs and blanks; an edited one is cleaned.
    if (record.Description != storedDescription)
        record.Description = NormalizeDescription(record.Description);
    // The editor's blank page is an empty description too: the applied relation's description fills it.
    if (NormalizeDescription(record.Description).isEmpty() && values.PropertyEditor)
        record.Description = NormalizeDescription(values.PropertyEditor->RelationDescription);
}

// The stored row of the page's goods; false when it is gone.
bool ReadStoredRow(CUserDB& store, const SBasicPageValues& values, SGoodsRecord& stored) {
    int64_t rowId = 0;
    return !values.ClientId.isEmpty() && store.GetGoodsByClientId(values.ClientId, stored, rowId);
}

}  // namespace

bool PrepareGoodsSave(const SBasicPageValues& values, SPreparedGoodsSave& prepared, QString& failure) {
    const QString name = values.Title ? values.Title->trimmed() : values.ClientId;
    try {
        CUserDB& store = GetMemberGoodsStore();
        prepared.Record = SGoodsRecord();
        if (!ReadStoredRow(store, values, prepared.Record)) {
            failure = MessageText(&SMessageTexts::EditSaveGoodsDeleted, {name});
            return false;
        }
        LayValuesOver(values, prepared.Record);
        prepared.MainPictures = values.Pictures ? *values.Pictures : StoredMainPictures(store, values.ClientId);
        prepared.Refusals.clear();
        ValidateMarketLimits(prepared.Record, values, prepared.Refusals);
        prepared.Errors.clear();
        prepared.Lines = ValidateBasicRecord(prepared.Record, values, prepared.MainPictures, prepared.Errors);
        if (values.SaleProperties)
            prepared.Lines = AppendSkuPriceRangeLine(prepared.Record.Price, values.SaleProperties->SkuPrices,
                                                     prepared.Lines, prepared.Errors);
        prepared.Lines = AppendDescriptionLine(prepared.Record.Description, prepared.Lines, prepared.Errors);
        return true;
    } catch (const CXException& error) {
        failure = StoreFailure(error);
        return false;
    }
}

bool CommitGoodsSave(SBasicPageValues& values, QString& failure) {
    const QString name = values.Title ? values.Title->trimmed() : values.ClientId;
    std::map<int32_t, SPicUnit> pictures = values.Pictures ? *values.Pictures : std::map<int32_t, SPicUnit>();
    std::map<int32_t, SVideoUnit> videos = values.Videos ? *values.Videos : std::map<int32_t, SVideoUnit>();
    std::vector<SStagedPictureFile> staged;
    SSalePageValues* sale = values.SaleProperties ? &*values.SaleProperties : nullptr;
    // Once the sale page staged its files it hears how the Save ended, whatever way it ends.
    bool saleStaged = false;
    const auto saleFailed = [&] {
        if (saleStaged && sale->Finish)
            sale->Finish(false);
    };
    try {
        const QString nick = GetMemberNick();
        for (auto& entry : pictures) {
            SPicUnit& picture = entry.second;
            if (picture.ImgStatus != kNewLocalFile)
                continue;
            SStagedPictureFile file;
            if (!StagePictureFile(nick, picture.Name, file)) {
                RemoveStagedPictureFiles(staged);
                failure = MessageText(&SMessageTexts::EditSaveFileMissing, {picture.Name});
                return false;
            }
            staged.push_back(file);
            picture.Name = file.Md5;
        }
        if (sale && sale->Stage && !sale->Stage(failure)) {
            RemoveStagedPictureFiles(staged);
            return false;
        }
        saleStaged = sale != nullptr;

        CUserDB& store = GetMemberGoodsStore();
        std::set<int32_t> changedPictures;
        std::set<QString> freedNames;  // files whose rows this Save deleted
        std::map<int32_t, QString> keptPictureNames;
        bool videoChanged = false;
        std::map<int32_t, QString> keptVideoNames;
        {
            sqlite3xx::SQLite3Database connection = store.GetThreadConnection();
            CStoreTransaction transaction(connection, CStoreTransaction::ELock::Immediate);
            SGoodsRecord stored;
            if (!ReadStoredRow(store, values, stored))
                throw SGoodsGone();
            SGoodsRecord record = stored;
            LayValuesOver(values, record);
            // Only a Save that changes no field of the goods may leave its upload mark; only then do its
            // other rows (SKUs, pictures, videos) have to be compared before and after it writes them.
            const bool fieldsKept = record.UploadStatus != stored.UploadStatus &&
                                    rowmap::SameFields(GoodsFields(), record, stored, QStringLiteral("UploadStatus"));
            std::optional<SGoodsRows> storedRows;
            if (fieldsKept)
                storedRows = SGoodsRows::Read(store, record.ClientId);
            for (auto& [index, picture] : pictures) {
                picture.GoodsId = record.ClientId;
                picture.PicIndex = index;
                if (picture.ImgStatus == kNewLocalFile || picture.ImgStatus == kPictureSpace) {
                    if (picture.PicClientId.isEmpty())
                        picture.PicClientId = NewUuidText();
                    picture.ImgStatus = kStored;
                    store.UpdateOrInsertPicUnit(picture);
                    keptPictureNames[index] = picture.Name;
                    changedPictures.insert(index);
                } else if (picture.ImgStatus == kCleared) {
                    // An uploaded picture stays marked, so that the next upload removes it online.
                    if (picture.PicServerId.isEmpty()) {
                        store.DeletePicUnit(picture);
                        freedNames.insert(picture.Name);
                    } else
                        store.UpdateOrInsertPicUnit(picture);
                    changedPictures.insert(index);
                } else {
                    keptPictureNames[index] = picture.Name;
                }
            }
            if (!videos.empty()) {
                SVideoUnit& video = videos.begin()->second;
                const int32_t index = videos.begin()->first;
                video.GoodsId = record.ClientId;
                // A category the seller chose without videos takes the video off; the goods' own
                // category keeps what the marketplace holds, whatever the page shows.
                if (!values.VideoTabShown && record.CategoryId != stored.CategoryId)
                    video.VideoStatus = kCleared;
                if (video.VideoStatus == kNewLocalFile) {
                    if (video.VideoClientId.isEmpty())
                        video.VideoClientId = NewUuidText();
                    video.VideoStatus = kStored;
                    store.UpdateOrInsertVideoUnit(video);
                    keptVideoNames[index] = video.VideoPreviewName;
                    videoChanged = true;
                } else if (video.VideoStatus == kCleared) {
                    if (video.VideoServerId == 0)
                        store.DeleteVideoUnit(video);
                    else
                        store.UpdateOrInsertVideoUnit(video);
                    videoChanged = true;
                } else {
                    keptVideoNames[index] = video.VideoPreviewName;
                }
            }
            if (store.UpdateAGoods(record) == 0)
                throw SGoodsGone();
            if (sale && sale->Write)
                sale->Write(record.Price);
            // A Save that changed nothing of the goods leaves its upload mark too: the goods is not
            // changed locally, and nothing of it waits to be uploaded that did not before.
            if (fieldsKept && SGoodsRows::Read(store, record.ClientId) == *storedRows) {
                record.UploadStatus = stored.UploadStatus;
                if (store.UpdateAGoods(record) == 0)
                    throw SGoodsGone();
            }
            transaction.Commit();
        }
        saleStaged = false;
        if (sale && sale->Finish)
            sale->Finish(true);

        // Only now may a file that no row names any more go: before the commit a failure would have
        // left rows naming a deleted file.
        for (const int32_t index : changedPictures) {
            const auto loaded = values.LoadedPictureNames.find(index);
            if (loaded != values.LoadedPictureNames.end())
                freedNames.insert(loaded->second);
        }
        for (const QString& name : freedNames) {
            if (name.isEmpty())
                continue;
            try {
                DeletePictureFileIfUnused(name);
            } catch (const CXException&) {
                // The goods is saved; an old file left behind is taken by the next compression.
            }
        }
        if (videoChanged) {
            const auto loaded = values.LoadedVideoNames.find(videos.begin()->first);
            if (loaded != values.LoadedVideoNames.end() && !loaded->second.isEmpty()) {
                try {
                    DeleteBackupPictureFileIfUnused(loaded->second);
                } catch (const CXException&) {
                }
            }
        }

        // The page goes on from what is stored now: cleared entries that were deleted are gone.
        if (values.Pictures) {
            for (auto it = pictures.begin(); it != pictures.end();) {
                if (it->second.ImgStatus == kCleared && it->second.PicServerId.isEmpty())
                    it = pictures.erase(it);
                else
                    ++it;
            }
            values.Pictures = pictures;
            values.LoadedPictureNames = keptPictureNames;
        }
        if (values.Videos) {
            values.Videos = videos;
            values.LoadedVideoNames = keptVideoNames;
        }
        return true;
    } catch (const SGoodsGone&) {
        saleFailed();
        RemoveStagedPictureFiles(staged);
        failure = MessageText(&SMessageTexts::EditSaveGoodsDeleted, {name});
        return false;
    } catch (const CXException& error) {
        saleFailed();
        RemoveStagedPictureFiles(staged);
        failure = StoreFailure(error);
        return false;
    }
}
