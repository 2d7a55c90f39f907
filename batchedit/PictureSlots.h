#pragma once
// The main pictures of many goods as the batch picture page changes them, slot by slot: which slots the
// member may use, what each slot holds now (the first goods' picture wins where several goods have one),
// and what the seller did to it (a local file, a picture-space picture, deleted). The changed slots become
// the main-picture changes the save writes to every goods; the local files among them are first taken
// into the member's picture folder. Plain values except StagePictureChanges; UI thread.

#include "common/PictureFiles.h"
#include "database/GoodsRecords.h"
#include "database/UserDBRecords.h"

#include <QString>

#include <cstdint>
#include <map>
#include <vector>

namespace batchedit {

enum ESlotState : int32_t { kSlotUnchanged = 0, kSlotLocalFile = 1, kSlotDeleted = 2, kSlotPictureSpace = 3 };

struct SChangedSlot {
    int32_t State = kSlotUnchanged;
    QString Name;     // a local file's full path, a picture-space picture's MD5 name, the deleted picture's
    QString Address;  // the picture-space address; the deleted picture's address
    int32_t Slot = 0;
};

// Whether a file of `bytes` bytes keeps within a limit of `limitKb` kilobytes (1024 bytes each).
bool FitsPictureLimit(int64_t bytes, int32_t limitKb);

class CPictureSlots {
public:
    // Takes every goods' main pictures (Type 0 without Properties; the first goods' picture of a slot
    // wins), forgets every change and offers `slotCount` slots.
    void Load(const std::vector<std::vector<SPicUnit>>& picturesPerGoods, const QString& firstClientId,
              int32_t slotCount);
    // Forgets every change; the pictures stay.
    void Reset();

    int32_t SlotCount() const { return static_cast<int32_t>(m_states.size()); }
    int32_t State(int32_t slot) const;
    // The slot's picture (stored or chosen); null for an empty slot.
    const SPicUnit* Entry(int32_t slot) const;

    // A chosen local file (its full path) or picture-space picture (its MD5 name and address) for the slot;
    // false for a slot out of range.
    bool TakeLocalFile(int32_t slot, const QString& path);
    bool TakePictureSpacePicture(int32_t slot, const QString& md5Name, const QString& address);
    bool Delete(int32_t slot);

    // Every changed slot in slot order.
    std::vector<SChangedSlot> GetChangedSlots() const;

private:
    SPicUnit& SlotEntry(int32_t slot);

    std::map<int32_t, SPicUnit> m_entries;
    std::vector<int32_t> m_states;
    QString m_firstClientId;
};

// The changes the store applies to every goods.
std::vector<SMainPicChange> ToMainPicChanges(const std::vector<SChangedSlot>& pictureSlots);

// Copies every local file among the changes into the member's picture folder under its MD5 and makes the
// change name that file, so the store's transaction writes rows only. False with `missing` naming the first
// file that could not be read or copied; the files already staged are then removed again.
bool StagePictureChanges(const QString& nick, std::vector<SMainPicChange>& changes,
                         std::vector<SStagedPictureFile>& staged, QString& missing);

}  // namespace batchedit
