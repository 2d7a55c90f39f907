#pragma once
// A goods as a run read it before it sent it to the marketplace: its row, its SKU rows and the picture rows
// that decide what goes with it. A write that stores what came of the send over the goods (its state in
// step, the copy the marketplace holds, a description whose pictures moved) is conditional on the store still
// holding this snapshot: an edit the seller saved meanwhile, or any other writer's change, stays theirs to
// upload. One comparison for every such writer, field by field (database/SameFields.h), so that no writer
// of a goods or of its rows has to take part for a change to be seen.
// Any thread, with the store's connection for that thread; StoreHoldsGoods in the caller's transaction, the
// one that then writes (IMMEDIATE, so that no other write comes between the comparison and the write).

#include "database/GoodsRecords.h"
#include "database/UserDBRecords.h"

#include <cstdint>
#include <vector>

class CUserDB;

struct SGoodsSnapshot {
    int64_t RowId = 0;
    SGoodsRecord Goods;
    std::vector<SSkuUnit> Skus;      // as the store gives them
    std::vector<SPicUnit> Pictures;  // but those marked to be taken off the item
};

// The SKU and picture rows of `snapshot.Goods` (by its ClientId) as the store holds them now.
void ReadGoodsSubRows(CUserDB& store, SGoodsSnapshot& snapshot);
// Row `rowId` with its SKU and picture rows; false, the snapshot untouched, when there is no such row.
bool ReadGoodsSnapshot(CUserDB& store, int64_t rowId, SGoodsSnapshot& snapshot);
// Whether row `rowId` still holds `asRead`, every field: for a writer of the goods' own fields that does not
// go by its SKU or picture rows (the description with moved pictures).
bool StoreHoldsGoodsRow(CUserDB& store, int64_t rowId, const SGoodsRecord& asRead);
// What became of a picture row since it was read to be sent: still that picture (its choice fields the same,
// not marked to be taken off), another picture or marked off (the seller's change), or gone.
enum class EPictureRow { AsSent, Changed, Gone };
EPictureRow PictureRowSince(CUserDB& store, const SPicUnit& sent);
// Whether the store still holds the snapshot: the row every field, its SKU rows every field and in their
// order, its pictures every field but those the marketplace's answer to their upload writes (PicServerId,
// Url, ImgStatus: the publish's own steps write them). A row gone, or of another goods, is not held.
bool StoreHoldsGoods(CUserDB& store, const SGoodsSnapshot& snapshot);
