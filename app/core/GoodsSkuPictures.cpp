// The pictures of chosen values: set by the seller, shown by path, and saved into the goods store and
// the member's picture folder.

#include "app/core/GoodsSkuRecord.h"

#include "app/core/MemberGoodsStore.h"
#include "common/FileUtils.h"
#include "common/PictureFiles.h"
#include "common/XException.h"
#include "database/StateCodes.h"
#include "database/StoreTransaction.h"
#include "database/UserDB.h"

#include <set>

namespace {

// ImgStatus of a value picture.
constexpr int32_t kChosenFile = ImgChosenFile;  // Name is the full path of a local file the seller chose
constexpr int32_t kUploaded = ImgUploaded;      // Name is a file of the member's picture folder
constexpr int32_t kToUpload = ImgToUpload;      // the same, not uploaded yet
constexpr int32_t kDeleted = ImgToDelete;
constexpr int32_t kNamedByUrl = ImgFromSpace;  // Name and Url given by the seller's picture space

}  // namespace

SPicUnit& SGoodsSkuRecord::ValuePictureFor(int32_t propertyId, int32_t valueId) {
    SPicUnit& picture = ValuePictures[PropertyValuePair(propertyId, valueId)];
    picture.Type = 1;
    picture.PicIndex = 0;
    picture.Properties = PairText(propertyId, valueId);
    picture.GoodsId = ClientId;
    return picture;
}

void SGoodsSkuRecord::MarkValuePictureDeleted(int32_t propertyId, int32_t valueId) {
    const auto found = ValuePictures.find(PropertyValuePair(propertyId, valueId));
    if (found != ValuePictures.end())
        found->second.ImgStatus = kDeleted;
}

void SGoodsSkuRecord::SetValuePicture(int32_t propertyId, int32_t valueId, const QString& path) {
    if (path.isEmpty()) {
        MarkValuePictureDeleted(propertyId, valueId);
        return;
    }
    SPicUnit& picture = ValuePictureFor(propertyId, valueId);
    picture.ImgStatus = kChosenFile;
    picture.Name = path;
    picture.Url.clear();
}

void SGoodsSkuRecord::SetValuePictureUrl(int32_t propertyId, int32_t valueId, const QString& name, const QString& url) {
    if (name.isEmpty()) {
        MarkValuePictureDeleted(propertyId, valueId);
        return;
    }
    SPicUnit& picture = ValuePictureFor(propertyId, valueId);
    picture.ImgStatus = kNamedByUrl;
    picture.Name = name;
    picture.Url = url;
}

void SGoodsSkuRecord::GetValuePicturePath(int32_t propertyId, int32_t valueId, QString& path) const {
    const auto found = ValuePictures.find(PropertyValuePair(propertyId, valueId));
    if (found == ValuePictures.end())
        return;
    const SPicUnit& picture = found->second;
    switch (picture.ImgStatus) {
    case kChosenFile:
    case kNamedByUrl:
        path = picture.Url.isEmpty() ? picture.Name : GetGoodsPictureFile(GetMemberNick(), picture.Name);
        break;
    case kUploaded:
    case kToUpload:
        path = GetGoodsPictureFile(GetMemberNick(), picture.Name);
        break;
    default:
        path.clear();
        break;
    }
}

SValuePictureSave SGoodsSkuRecord::PrepareValuePictureSave() const {
    const QString nick = GetMemberNick();
    SValuePictureSave save;
    save.Pictures = ValuePictures;
    ValuePictureMap stored = StoredValuePictures;
    // Pairs whose chosen file could not be taken in: nothing is stored for them and the store keeps
    // their earlier picture (held here), so the next save tries again.
    std::set<PropertyValuePair> retried;
    ValuePictureMap keptStored;
    const auto write = [&save](const SPicUnit& picture, bool remove) { save.Rows.push_back({picture, remove}); };

    for (auto& [pair, picture] : save.Pictures) {
        bool changed = false;
        SStagedPictureFile staged;
        switch (picture.ImgStatus) {
        case kChosenFile:
            if (!StagePictureFile(nick, picture.Name, staged)) {
                save.Unreadable << picture.Name;
                retried.insert(pair);
                const auto kept = stored.find(pair);
                if (kept != stored.end()) {
                    keptStored.insert(*kept);
                    stored.erase(kept);
                }
                continue;
            }
            if (staged.Created)
                save.Staged.push_back(staged);
            picture.Name = staged.Md5;
            changed = true;
            [[fallthrough]];
        case kNamedByUrl:
            if (picture.PicClientId.isEmpty())
                picture.PicClientId = NewUuidText();
            picture.ImgStatus = kToUpload;
            write(picture, false);
            break;
        case kDeleted:
            // An uploaded picture stays as a row for the marketplace to learn of its deletion.
            write(picture, picture.PicServerId.isEmpty());
            changed = true;
            break;
        default:
            break;
        }
        const auto earlier = stored.find(pair);
        if (earlier != stored.end()) {
            if (changed)
                save.FreedNames << earlier->second.Name;
            stored.erase(earlier);
        }
    }

    // What is left was stored but is no longer among the value pictures: the seller removed it.
    for (auto& [pair, removed] : stored) {
        save.FreedNames << removed.Name;
        if (!removed.PicServerId.isEmpty()) {
            removed.ImgStatus = kDeleted;
            removed.Name.clear();
            write(removed, false);
            save.Pictures.insert_or_assign(pair, removed);
        } else {
            write(removed, true);
        }
    }

    save.Stored = save.Pictures;
    for (const PropertyValuePair& pair : retried)
        save.Stored.erase(pair);
    save.Stored.merge(keptStored);
    return save;
}

void SGoodsSkuRecord::WriteValuePictures(const SValuePictureSave& save) const {
    CUserDB& store = GetMemberGoodsStore();
    for (const SValuePictureSave::SRowChange& row : save.Rows) {
        if (row.Delete)
            store.DeletePicUnit(row.Picture);
        else
            store.UpdateOrInsertPicUnit(row.Picture);
    }
}

void SGoodsSkuRecord::ValuePicturesSaved(const SValuePictureSave& save) {
    ValuePictures = save.Pictures;
    StoredValuePictures = save.Stored;
    // Only now, with the rows that named them gone for good, can the files be found unused.
    for (const QString& name : save.FreedNames) {
        try {
            DeletePictureFileIfUnused(name);
        } catch (const CXException&) {
            // The pictures are saved; a file left behind is taken by the next compression.
        }
    }
}

void SGoodsSkuRecord::ValuePictureSaveFailed(const SValuePictureSave& save) { RemoveStagedPictureFiles(save.Staged); }

void SGoodsSkuRecord::SaveValuePictures() {
    const SValuePictureSave save = PrepareValuePictureSave();
    try {
        CUserDB& store = GetMemberGoodsStore();
        sqlite3xx::SQLite3Database connection = store.GetThreadConnection();
        CStoreTransaction transaction(connection);
        WriteValuePictures(save);
        transaction.Commit();
    } catch (...) {
        ValuePictureSaveFailed(save);
        throw;
    }
    ValuePicturesSaved(save);
}
