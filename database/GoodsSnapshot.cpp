/*
 * Reads a goods with its SKU and picture rows, and later compares such a reading with fresh rows
 * from the store. The comparisons keep no state between calls: each one reads the rows again and
 * goes through the field tables of the row mapping. Pictures are held to a narrower table than
 * goods and SKUs, so an upload's own writes do not count as a change.
 */
#include "database/GoodsSnapshot.h"

#include "database/SameFields.h"
#include "database/StateCodes.h"
#include "database/UserDB.h"
#include "database/UserDBGoodsMapping.h"
#include "database/UserDBRowMapping.h"

#include <algorithm>
#include <map>

namespace {

// The fields of a picture row that say which picture goes where on the item.
const rowmap::CFieldTable<SPicUnit>& SentPictureFields() {
    // Built on the first call and shared afterwards; ImgStatus is not among the fields, so callers
    // must look at it separately.
    static const rowmap::CFieldTable<SPicUnit> fields =
        PicUnitFields().Pick({QStringLiteral("GoodsId"), QStringLiteral("PicClientId"), QStringLiteral("Type"),
                              QStringLiteral("PicIndex"), QStringLiteral("Properties"), QStringLiteral("Name")});
    return fields;
}

std::vector<SPicUnit> PicturesToSend(CUserDB& store, const QString& clientId) {
    std::vector<SPicUnit> pictures;
    store.GetPicUnitProperty(clientId, pictures);
    pictures.erase(std::remove_if(pictures.begin(), pictures.end(),
                                  [](const SPicUnit& picture) { return picture.ImgStatus == ImgToDelete; }),
                   pictures.end());
    return pictures;
}

}  // namespace

void ReadGoodsSubRows(CUserDB& store, SGoodsSnapshot& snapshot) {
    snapshot.Skus.clear();
    store.GetSkuUnitsByGoodsId(snapshot.Goods.ClientId, snapshot.Skus);
    snapshot.Pictures = PicturesToSend(store, snapshot.Goods.ClientId);
}

bool ReadGoodsSnapshot(CUserDB& store, int64_t rowId, SGoodsSnapshot& snapshot) {
    std::map<int64_t, SGoodsRecord> rows;
    store.GetGoodsDetailsInfoEx({rowId}, rows);
    const auto row = rows.find(rowId);
    if (row == rows.end())
        return false;
    // Written only once the row is found, which keeps the snapshot untouched on false.
    snapshot.RowId = rowId;
    snapshot.Goods = row->second;
    // Must follow the assignment of Goods, whose ClientId selects the sub-rows.
    ReadGoodsSubRows(store, snapshot);
    return true;
}

bool StoreHoldsGoodsRow(CUserDB& store, int64_t rowId, const SGoodsRecord& asRead) {
    std::map<int64_t, SGoodsRecord> rows;
    store.GetGoodsDetailsInfoEx({rowId}, rows);
    const auto row = rows.find(rowId);
    return row != rows.end() && rowmap::SameFields(GoodsFields(), row->second, asRead);
}

EPictureRow PictureRowSince(CUserDB& store, const SPicUnit& sent) {
    std::vector<SPicUnit> pictures;
    store.GetPicUnitProperty(sent.GoodsId, pictures);
    const auto row = std::find_if(pictures.begin(), pictures.end(),
                                  [&](const SPicUnit& picture) { return picture.PicClientId == sent.PicClientId; });
    if (row == pictures.end())
        return EPictureRow::Gone;
    // The mark is tested apart from the fields: a picture marked ImgToDelete since the send is
    // Changed even when all its compared fields match.
    return row->ImgStatus != ImgToDelete && rowmap::SameFields(SentPictureFields(), *row, sent) ? EPictureRow::AsSent
                                                                                                : EPictureRow::Changed;
}

bool StoreHoldsGoods(CUserDB& store, const SGoodsSnapshot& snapshot) {
    SGoodsSnapshot now;
    if (!ReadGoodsSnapshot(store, snapshot.RowId, now))
        return false;
    // A picture marked for deletion since the snapshot is filtered out of `now`, so two pictures
    // sent are compared with one and the snapshot no longer holds.
    return rowmap::SameFields(GoodsFields(), now.Goods, snapshot.Goods) &&
           rowmap::SameRows(SkuUnitFields(), now.Skus, snapshot.Skus) &&
           rowmap::SameRows(SentPictureFields(), now.Pictures, snapshot.Pictures);
}
