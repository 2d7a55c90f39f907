/*
 * Keeps two records side by side: a map of picture entries, where an empty slot has none, and a
 * vector of states sized to the slots on offer. Load fills both, the take and delete calls change
 * an entry and its state together, and GetChangedSlots joins them again. From there the changes
 * pass through ToMainPicChanges and StagePictureChanges, which turns local files into stored ones.
 * The state vector's size is the range check, so before Load the take and delete calls refuse
 * every slot.
 */
#include "batchedit/PictureSlots.h"

#include "database/StateCodes.h"

namespace batchedit {

namespace {
// The status a slot entry shows: a new local file, a deleted picture, a picture-space picture.
constexpr int32_t kEntryLocalFile = ImgChosenFile;
constexpr int32_t kEntryDeleted = ImgToDelete;
constexpr int32_t kEntryPictureSpace = ImgFromSpace;
}  // namespace

// The limit is widened to 64 bits before the multiplication, since 2097152 KB would already
// overflow 32 bits. A file of exactly the limit fits: at 500 KB, 512000 bytes pass and 512001 do
// not.
bool FitsPictureLimit(int64_t bytes, int32_t limitKb) { return bytes <= int64_t(limitKb) * 1024; }

void CPictureSlots::Load(const std::vector<std::vector<SPicUnit>>& picturesPerGoods, const QString& firstClientId,
                         int32_t slotCount) {
    m_entries.clear();
    for (const std::vector<SPicUnit>& pictures : picturesPerGoods) {
        for (const SPicUnit& picture : pictures) {
            // try_emplace leaves an existing entry alone, which is how the first goods wins a
            // slot. PicIndex is not compared with the slot count, so entries beyond it may sit in
            // the map; GetChangedSlots does not reach them.
            if (picture.Type == 0 && picture.Properties.isEmpty())
                m_entries.try_emplace(picture.PicIndex, picture);
        }
    }
    m_firstClientId = firstClientId;
    // A negative count gives zero slots instead of a huge size after the cast.
    m_states.assign(static_cast<size_t>(std::max(slotCount, 0)), kSlotUnchanged);
}

void CPictureSlots::Reset() { std::fill(m_states.begin(), m_states.end(), kSlotUnchanged); }

int32_t CPictureSlots::State(int32_t slot) const {
    return slot >= 0 && slot < SlotCount() ? m_states[static_cast<size_t>(slot)] : kSlotUnchanged;
}

const SPicUnit* CPictureSlots::Entry(int32_t slot) const {
    const auto found = m_entries.find(slot);
    return found == m_entries.end() ? nullptr : &found->second;
}

SPicUnit& CPictureSlots::SlotEntry(int32_t slot) {
    // Creates the entry of an empty slot; in a filled one the fields not set here or by the caller
    // keep their loaded values.
    SPicUnit& entry = m_entries[slot];
    entry.Type = 0;
    entry.GoodsId = m_firstClientId;
    entry.PicIndex = slot;
    return entry;
}

bool CPictureSlots::TakeLocalFile(int32_t slot, const QString& path) {
    if (slot < 0 || slot >= SlotCount())
        return false;
    SPicUnit& entry = SlotEntry(slot);
    entry.ImgStatus = kEntryLocalFile;
    entry.Name = path;
    // The address of a picture this file replaces names another picture.
    entry.Url.clear();
    m_states[static_cast<size_t>(slot)] = kSlotLocalFile;
    return true;
}

bool CPictureSlots::TakePictureSpacePicture(int32_t slot, const QString& md5Name, const QString& address) {
    if (slot < 0 || slot >= SlotCount())
        return false;
    SPicUnit& entry = SlotEntry(slot);
    entry.ImgStatus = kEntryPictureSpace;
    entry.Name = md5Name;
    entry.Url = address;
    m_states[static_cast<size_t>(slot)] = kSlotPictureSpace;
    return true;
}

bool CPictureSlots::Delete(int32_t slot) {
    if (slot < 0 || slot >= SlotCount())
        return false;
    const auto found = m_entries.find(slot);
    // An empty slot can be deleted too: only its state changes, and its change then carries no
    // name or address.
    if (found != m_entries.end())
        found->second.ImgStatus = kEntryDeleted;
    m_states[static_cast<size_t>(slot)] = kSlotDeleted;
    return true;
}

std::vector<SChangedSlot> CPictureSlots::GetChangedSlots() const {
    std::vector<SChangedSlot> changed;
    for (int32_t slot = 0; slot < SlotCount(); ++slot) {
        const int32_t state = m_states[static_cast<size_t>(slot)];
        if (state == kSlotUnchanged)
            continue;
        SChangedSlot entry;
        entry.State = state;
        entry.Slot = slot;
        if (const SPicUnit* picture = Entry(slot)) {
            entry.Name = picture->Name;
            entry.Address = picture->Url;
        }
        changed.push_back(entry);
    }
    return changed;
}

std::vector<SMainPicChange> ToMainPicChanges(const std::vector<SChangedSlot>& pictureSlots) {
    std::vector<SMainPicChange> changes;
    for (const SChangedSlot& slot : pictureSlots) {
        SMainPicChange change;
        change.PicIndex = slot.Slot;
        switch (slot.State) {
        case kSlotLocalFile:
            change.Kind = SMainPicChange::kFromLocalFile;
            change.Source = slot.Name;
            break;
        case kSlotPictureSpace:
            change.Kind = SMainPicChange::kStoredFile;
            change.Source = slot.Name;
            change.Url = slot.Address;
            break;
        case kSlotDeleted:
            change.Kind = SMainPicChange::kRemove;
            break;
        default:
            // Goes on with the for loop, so a state that asks for no change adds none.
            continue;
        }
        changes.push_back(change);
    }
    return changes;
}

bool StagePictureChanges(const QString& nick, std::vector<SMainPicChange>& changes,
                         std::vector<SStagedPictureFile>& staged, QString& missing) {
    for (SMainPicChange& change : changes) {
        if (change.Kind != SMainPicChange::kFromLocalFile)
            continue;
        SStagedPictureFile file;
        if (!StagePictureFile(nick, change.Source, file)) {
            // One failure gives up the whole batch, and the list is emptied so that it names no
            // removed file.
            RemoveStagedPictureFiles(staged);
            staged.clear();
            missing = change.Source;
            return false;
        }
        staged.push_back(file);
        // From here the change carries only the MD5 name; the full local path is gone from it.
        change.Kind = SMainPicChange::kStoredFile;
        change.Source = file.Md5;
    }
    return true;
}

}  // namespace batchedit
