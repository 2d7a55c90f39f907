#pragma once
// The rows a goods download lists: conflicts (goods changed locally and not yet uploaded, which the seller
// may tick and force) and failures (goods that could not be fetched or stored, with the reason), and the
// ticking of the conflict rows.
//
// Rows are kept by an int key with two cursors: a conflict takes the key below the lowest, a failure the
// end key. Shown in key order, the conflicts come first with the newest on top, then the failures in the
// order they happened; a row's index is its key minus the lowest key.
//
// Thread-safe: the download worker adds rows and changes their texts and states while the UI thread
// paints them and takes the seller's ticks. Entries are handed out as copies.

#include "app/core/GoodsPosition.h"

#include <QString>

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

// A row's state: plain (a failure, or a conflict resolved: no check box), or a conflict ticked / not.
enum EDownloadRowState : int32_t {
    DownloadRowPlain = 0,
    DownloadRowTicked = 1,
    DownloadRowUnticked = 2,
};

// The header's check box over the rows' boxes: none, shown unchecked, shown checked.
enum EDownloadHeaderCheck : int32_t {
    DownloadHeaderNone = -1,
    DownloadHeaderUnchecked = 1,
    DownloadHeaderChecked = 2,
};

struct SDownloadResultEntry {
    QString Message;
    int32_t State = DownloadRowPlain;
    QString ServerId;
    int64_t NumberId = 0;
    QString Title;
    int64_t RowId = 0;
    EGoodsPosition PositionCode = GoodsPositionAll;  // the list a conflict came from (never All once listed)
};

class CDownloadResults {
public:
    // Empties the rows and sets both cursors to 0; the ticked count becomes 0 and the header none.
    void Clear();
    // Adds a conflict at the key below the lowest / a failure at the end key; returns the key.
    int32_t AddConflict(const SDownloadResultEntry& entry);
    int32_t AddFailure(const SDownloadResultEntry& entry);

    int32_t RowCount() const;
    int32_t LowestKey() const;
    // The keys in row order.
    std::vector<int32_t> Keys() const;
    // The entry of a key / of a row index; false when there is none.
    bool EntryAt(int32_t key, SDownloadResultEntry& entry) const;
    bool EntryAtRow(int32_t row, SDownloadResultEntry& entry) const;
    int32_t RowOfKey(int32_t key) const { return key - LowestKey(); }

    // Changes a row's message, and its title when one is given.
    void SetMessage(int32_t key, const QString& message, const QString& title = QString());
    // Sets a row's state; the ticked count follows rows entering and leaving state 1.
    void SetState(int32_t key, int32_t state);

    // ---- the seller's ticks ----
    // A click on a row's box: a conflict row toggles between ticked and not; a plain row changes nothing.
    // True when the row changed.
    bool ToggleRow(int32_t row);
    // A click on the header's box: unchecked ticks every unticked conflict, checked unticks every ticked
    // one; without a box nothing happens. True when the header had a box.
    bool ToggleHeader();
    void SetHeaderCheck(int32_t check);
    int32_t HeaderCheck() const;
    // The rows in state 1.
    int32_t TickedCount() const;
    // Every ticked row goes back to unticked.
    void UntickAll();

private:
    mutable std::mutex m_lock;
    std::map<int32_t, SDownloadResultEntry> m_entries;
    int32_t m_lowestKey = 0;
    int32_t m_endKey = 0;
    int32_t m_ticked = 0;
    int32_t m_headerCheck = DownloadHeaderNone;
};
