/*
 * Serves the display texts and status values of one group's goods from a bounded set of rows,
 * which the position cache m_rows keeps. A read by position goes through Touch; when rows are
 * missing, m_rows calls back into Load, which fetches records from the group and formats them.
 * Status changes made here alter cached rows only, so a later load replaces them with the group's
 * values.
 */
#include "shell/GoodsListCache.h"

#include "app/core/UserCenter.h"
#include "app/core/groups/GoodsGroupInterface.h"
#include "platform/AnsiCodec.h"

#include <algorithm>

// The loader captures this, so m_rows is tied to this one object; the class cannot be copied.
CGoodsListCache::CGoodsListCache(IGoodsGroup* group, int32_t capacity)
    : m_group(group),
      m_rows([this](const std::vector<int32_t>& positions,
                    std::vector<SGoodsListCacheRow>& rows) { Load(positions, rows); },
             capacity) {}

CGoodsListCache::~CGoodsListCache() { Clear(); }

void CGoodsListCache::Hint(int32_t first, int32_t last) { m_rows.Hint(first, last); }

void CGoodsListCache::Load(const std::vector<int32_t>& positions, std::vector<SGoodsListCacheRow>& rows) {
    if (!m_group)
        return;
    std::vector<SGoodsRecord> records;
    m_group->GetGoodsRecords(positions, records);
    // The group passes over positions past its end, which are the last ones of an ascending list.
    const SGoodsListTextContext context =
        SGoodsListTextContext::ForMember(GetUserCenter() ? GetUserCenter()->GetLoginedUser() : nullptr);
    // Rows pair with records by index. For positions 8 to 11 in a group of 10 goods, two records
    // come back and rows gets two entries.
    rows.resize(std::min(records.size(), positions.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i].SyncStatus = records[i].SyncStatus;
        rows[i].UploadStatus = records[i].UploadStatus;
        MakeGoodsListTexts(records[i], context, rows[i].Texts);
    }
}

QString CGoodsListCache::GetText(int32_t position, int32_t slot) {
    const SGoodsListCacheRow* row = m_rows.Touch(position);
    // The row is touched before the slot is checked, so a bad slot still counts as a use of the
    // row.
    if (!row || slot < 0 || slot >= kGoodsListTextSlots)
        return QString();
    return row->Texts[std::size_t(slot)];
}

QByteArray CGoodsListCache::GetTextA(int32_t position, int32_t slot) {
    return platform::ToAnsi(GetText(position, slot));
}

int32_t CGoodsListCache::GetSyncStatus(int32_t position) {
    const SGoodsListCacheRow* row = m_rows.Touch(position);
    // A position without a row also gives 0, so 0 does not prove that the goods exist.
    return row ? row->SyncStatus : 0;
}

int32_t CGoodsListCache::GetUploadStatus(int32_t position) {
    const SGoodsListCacheRow* row = m_rows.Touch(position);
    return row ? row->UploadStatus : 0;
}

void CGoodsListCache::Refresh(const std::vector<int32_t>& positions) {
    if (m_group)
        m_rows.Reload(positions);
}

void CGoodsListCache::SetSyncStatus(const std::vector<int32_t>& positions, int32_t value) {
    // Find neither reads the store nor changes the order of use; positions that are not cached are
    // skipped.
    for (const int32_t position : positions) {
        if (SGoodsListCacheRow* row = m_rows.Find(position))
            row->SyncStatus = value;
    }
}

void CGoodsListCache::ClearSyncStatus() {
    m_rows.ForEachRow([](int32_t, SGoodsListCacheRow& row) { row.SyncStatus = 0; });
}

void CGoodsListCache::Clear() { m_rows.Clear(); }
