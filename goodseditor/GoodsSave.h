#pragma once
// Save of the goods editor, without widgets: the goods' row is read again by its ClientId, the page's
// values are laid over it and checked (PrepareGoodsSave); once the seller accepted the report, its
// pictures, video and row are written (CommitGoodsSave). Only the first loaded goods is written.
//
// The commit is all or nothing: new picture files (main pictures and the sale values' pictures) are
// first copied into the member's picture folder (under a temporary name, then renamed to their MD5, so a
// half-copied file never carries a picture's name); then one store transaction writes the picture rows,
// the video row, the goods row and the sale-properties page's value pictures and SKU rows; files no row
// names any more are deleted only after it committed. A chosen file that is missing, a failing store (an
// SKU or value-picture write included) or a goods deleted meanwhile ends the commit with a message that
// names it; nothing is written, and the files it copied in are removed again.
// UI thread of the logged-in member.

#include "goodseditor/BasicPageValues.h"

#include <QString>

#include <cstdint>
#include <map>

struct SPreparedGoodsSave {
    SGoodsRecord Record;                       // what will be stored, as the row is now
    std::map<int32_t, SPicUnit> MainPictures;  // the main pictures the checks saw
    QString Errors;                            // the numbered report lines
    int32_t Lines = 0;
    // The numbered lines of what the marketplace refuses (ValidateMarketLimits): with any, Save writes
    // nothing and asks nothing.
    QString Refusals;
};

// Reads the stored row of `values.ClientId`, lays the values over it, brings the description to its
// stored form (an empty one, "<P>&nbsp;</P>" included, takes the description of the standard-product
// relation the property editor applied) and runs the checks, the marketplace's limits apart. False with
// `failure` set when the goods is gone or the store fails.
bool PrepareGoodsSave(const SBasicPageValues& values, SPreparedGoodsSave& prepared, QString& failure);

// Writes the goods with the page's pictures and video (see the head of this file). The row is read once
// more inside the write transaction and the values laid over it again, so that what another writer
// stored while the seller read the report (an upload's marketplace ids) is kept, not overwritten with the
// row as it was. On success the page's maps hold what was stored (new pictures under their MD5 names,
// state 2; deleted entries gone) and the loaded names follow them. False with `failure` set, the store
// and `values` unchanged.
bool CommitGoodsSave(SBasicPageValues& values, QString& failure);
