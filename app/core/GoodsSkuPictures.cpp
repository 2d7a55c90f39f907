// The pictures of chosen values: set by the seller, shown by path, and saved into the goods store and
// the member's picture folder.

#include "app/core/GoodsSkuRecord.h"

#include "app/core/MemberGoodsStore.h"
#include "common/FileUtils.h"
#include "common/PictureFiles.h"
#include "common/XException.h"
#include "database/UserDB.h"

#include <QFile>
#include <QFileInfo>

#include <set>

namespace {

// ImgStatus of a value picture.
constexpr int32_t kChosenFile = 0;  // Name is the full path of a local file the seller chose
constexpr int32_t kUploaded = 1;    // Name is a file of the member's picture folder
constexpr int32_t kToUpload = 2;    // the same, not uploaded yet
constexpr int32_t kDeleted = 3;
constexpr int32_t kNamedByUrl = 4;  // Name and Url given by the seller's picture space

// Copies the chosen file into the member's picture folder under its MD5 (an existing file of that name
// already holds these bytes) and names the picture by it. False, changing nothing, when the file cannot
// be read or copied.
bool TakeInChosenFile(const QString& nick, SPicUnit& picture) {
    try {
        const QString digest = GetFileMD5(picture.Name);
        const QString target = GetGoodsPictureFile(nick, digest);
        if (!QFileInfo(target).isFile() && !QFile::copy(picture.Name, target))
            return false;
        picture.Name = digest;
        return true;
    } catch (const CXException&) {
        return false;
    }
}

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

void SGoodsSkuRecord::SaveValuePictures() {
    CUserDB& store = GetMemberGoodsStore();
    const QString nick = GetMemberNick();
    // Pairs whose chosen file could not be taken in: nothing is stored for them and the store keeps
    // their earlier picture (held here), so the next save tries again.
    std::set<PropertyValuePair> retried;
    ValuePictureMap keptStored;

    for (auto& [pair, picture] : ValuePictures) {
        bool changed = false;
        switch (picture.ImgStatus) {
        case kChosenFile:
            if (!TakeInChosenFile(nick, picture)) {
                retried.insert(pair);
                const auto stored = StoredValuePictures.find(pair);
                if (stored != StoredValuePictures.end()) {
                    keptStored.insert(*stored);
                    StoredValuePictures.erase(stored);
                }
                continue;
            }
            changed = true;
            [[fallthrough]];
        case kNamedByUrl:
            if (picture.PicClientId.isEmpty())
                picture.PicClientId = NewUuidText();
            picture.ImgStatus = kToUpload;
            store.UpdateOrInsertPicUnit(picture);
            break;
        case kDeleted:
            // An uploaded picture stays as a row for the marketplace to learn of its deletion.
            if (!picture.PicServerId.isEmpty())
                store.UpdateOrInsertPicUnit(picture);
            else
                store.DeletePicUnit(picture);
            changed = true;
            break;
        default:
            break;
        }
        const auto stored = StoredValuePictures.find(pair);
        if (stored != StoredValuePictures.end()) {
            if (changed)
                DeletePictureFileIfUnused(stored->second.Name);
            StoredValuePictures.erase(stored);
        }
    }

    // What is left was stored but is no longer among the value pictures: the seller removed it.
    for (auto& [pair, removed] : StoredValuePictures) {
        const QString name = removed.Name;
        if (!removed.PicServerId.isEmpty()) {
            removed.ImgStatus = kDeleted;
            removed.Name.clear();
            store.UpdateOrInsertPicUnit(removed);
            ValuePictures.insert_or_assign(pair, removed);
        } else {
            store.DeletePicUnit(removed);
        }
        // Only once the row no longer names the file can the file be found unused.
        DeletePictureFileIfUnused(name);
    }

    StoredValuePictures = ValuePictures;
    for (const PropertyValuePair& pair : retried)
        StoredValuePictures.erase(pair);
    StoredValuePictures.merge(keptStored);
}
