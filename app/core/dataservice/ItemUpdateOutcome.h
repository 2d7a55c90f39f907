#pragma once
// How the outcome of an item update whose answer never came is told from the item itself: what the update
// sent is kept in its journal row as text, and the item as the marketplace later holds it is compared with
// it field by field. No time is compared but the item's own modification time with itself.
//
// The comparison goes through the conversions a download and an upload make (GoodsItemConversion.h): the
// item held is read into a copy of the goods as a download reads it and built again into the update's
// parameters as an upload builds them. So a form the marketplace writes of its own (an amount's decimals,
// another spelling of one mark) reads as what was sent, and every parameter of the update takes part, the
// SKU lists and the main picture included. Pure functions: no store, no network; any thread.

#include "Network/ZopItem.h"
#include "database/GoodsRecords.h"

#include <QString>
#include <QStringList>

#include <vector>

// What the update of `item` sends, as its journal row keeps it: every parameter of the request but the
// item's identity, by name, as JSON text.
QString SentUpdateText(const ZopItem& item);

// The parameters of a sent update (`sentText`, as SentUpdateText wrote it) that the item `held` does not
// hold, by name; empty when it holds all of them. `goods` is the goods the update was made from (the
// fields no item carries keep their values through the reading). An unknown `sentText` (empty, or not such
// a text) holds nothing: the answer is then the single entry "*".
QStringList FieldsNotHeld(const ZopItem& held, const SGoodsRecord& goods, const QString& sentText);

// The outcome of the open updates of a goods, told from its item as the marketplace holds it now.
enum class EUpdateLookup {
    // Nothing but ours: the item is as it was when an update was sent over it (its modification time is that
    // update's base), or as an earlier of the updates left it. The goods may be sent.
    OursOnly,
    HoldsSent,         // the item holds what the last update sent: that one was carried out
    ChangedSinceSent,  // changed otherwise, on the marketplace: nothing of the goods may go over it
};

// One open update's row: the item's modification time the goods held when it was sent, and what it sent.
// A row an older program wrote holds neither (both empty).
struct SOpenUpdate {
    QString base;
    QString sent;
};

// `openRows` oldest first, `held` the item as looked up, `goods` the goods as stored now. The base of a row
// an older program wrote is the goods' stored modification time: no write but the download of the item
// itself (which then holds what the item holds) or an outcome that closes the rows changes it after a send.
EUpdateLookup TellUpdateOutcome(const ZopItem& held, const SGoodsRecord& goods,
                                const std::vector<SOpenUpdate>& openRows);
