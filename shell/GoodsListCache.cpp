#include "shell/GoodsListCache.h"

#include "app/core/UserCenter.h"
#include "app/core/groups/GoodsGroupInterface.h"
#include "platform/AnsiCodec.h"

#include <algorithm>

CGoodsListCache::CGoodsListCache(IGoodsGroup* group, int32_t capacity)
    : m_group(group), m_capacity(std::max<int32_t>(capacity, 1)) {}

CGoodsListCache::~CGoodsListCache() { Clear(); }

void CGoodsListCache::Hint(int32_t first, int32_t last) {
    if (first < 0 || last < first)
        return;
    if (int64_t(last) - first + 1 > m_capacity)
        last = first + m_capacity - 1;
    if (!m_window.empty() && first >= m_windowFirst &&
        int64_t(last) < int64_t(m_windowFirst) + int64_t(m_window.size()))
        return;

    m_window.clear();
    std::vector<int32_t> missing;
    for (int32_t position = first; position <= last; ++position) {
        const auto found = m_entries.find(position);
        if (found != m_entries.end())
            MarkUsed(*found->second);
        else
            missing.push_back(position);
    }
    const std::size_t wanted = m_entries.size() + missing.size();
    if (wanted > std::size_t(m_capacity))
        Evict(wanted - std::size_t(m_capacity));
    if (!missing.empty())
        Load(missing);

    // The window is the run of loaded positions from `first`: a range that reaches past the group's end
    // stops where its rows stop.
    for (int32_t position = first; position <= last; ++position) {
        const auto found = m_entries.find(position);
        if (found == m_entries.end())
            break;
        m_window.push_back(found->second.get());
    }
    m_windowFirst = first;
}

void CGoodsListCache::Load(const std::vector<int32_t>& positions) {
    if (!m_group)
        return;
    std::vector<SGoodsRecord> records;
    ++m_reads;
    m_group->GetGoodsRecords(positions, records);
    // The group passes over positions past its end, which are the last ones of an ascending list.
    const std::size_t count = std::min(records.size(), positions.size());
    const SGoodsListTextContext context =
        SGoodsListTextContext::ForMember(GetUserCenter() ? GetUserCenter()->GetLoginedUser() : nullptr);
    for (std::size_t i = 0; i < count; ++i) {
        auto entry = std::make_unique<SGoodsListCacheEntry>();
        entry->Position = positions[i];
        entry->SyncStatus = records[i].SyncStatus;
        entry->UploadStatus = records[i].UploadStatus;
        MakeGoodsListTexts(records[i], context, entry->Texts);
        entry->Use = m_use.insert(m_use.end(), entry.get());
        m_entries[positions[i]] = std::move(entry);
    }
}

void CGoodsListCache::MarkUsed(SGoodsListCacheEntry& entry) { m_use.splice(m_use.end(), m_use, entry.Use); }

void CGoodsListCache::Evict(std::size_t count) {
    while (count-- > 0 && !m_use.empty()) {
        SGoodsListCacheEntry* oldest = m_use.front();
        m_use.pop_front();
        m_entries.erase(oldest->Position);
    }
}

SGoodsListCacheEntry* CGoodsListCache::Touch(int32_t position) {
    Hint(position, position);
    const auto found = m_entries.find(position);
    if (found == m_entries.end())
        return nullptr;
    MarkUsed(*found->second);
    return found->second.get();
}

QString CGoodsListCache::GetText(int32_t position, int32_t slot) {
    SGoodsListCacheEntry* entry = Touch(position);
    if (!entry || slot < 0 || slot >= kGoodsListTextSlots)
        return QString();
    return entry->Texts[std::size_t(slot)];
}

QByteArray CGoodsListCache::GetTextA(int32_t position, int32_t slot) {
    return platform::ToAnsi(GetText(position, slot));
}

int32_t CGoodsListCache::GetSyncStatus(int32_t position) {
    const SGoodsListCacheEntry* entry = Touch(position);
    return entry ? entry->SyncStatus : 0;
}

int32_t CGoodsListCache::GetUploadStatus(int32_t position) {
    const SGoodsListCacheEntry* entry = Touch(position);
    return entry ? entry->UploadStatus : 0;
}

void CGoodsListCache::Refresh(const std::vector<int32_t>& positions) {
    std::vector<int32_t> cached;
    for (const int32_t position : positions) {
        if (m_entries.count(position))
            cached.push_back(position);
    }
    if (cached.empty() || !m_group)
        return;
    std::vector<SGoodsRecord> records;
    ++m_reads;
    m_group->GetGoodsRecords(cached, records);
    const SGoodsListTextContext context =
        SGoodsListTextContext::ForMember(GetUserCenter() ? GetUserCenter()->GetLoginedUser() : nullptr);
    // The group answers in the order asked, passing over positions past its end.
    const std::size_t count = std::min(records.size(), cached.size());
    for (std::size_t i = 0; i < count; ++i) {
        SGoodsListCacheEntry& entry = *m_entries[cached[i]];
        entry.SyncStatus = records[i].SyncStatus;
        entry.UploadStatus = records[i].UploadStatus;
        MakeGoodsListTexts(records[i], context, entry.Texts);
    }
}

void CGoodsListCache::SetSyncStatus(const std::vector<int32_t>& positions, int32_t value) {
    for (const int32_t position : positions) {
        const auto found = m_entries.find(position);
        if (found != m_entries.end())
            found->second->SyncStatus = value;
    }
}

void CGoodsListCache::ClearSyncStatus() {
    for (auto& [position, entry] : m_entries)
        entry->SyncStatus = 0;
}

void CGoodsListCache::Clear() {
    m_window.clear();
    m_windowFirst = 0;
    m_use.clear();
    m_entries.clear();
}

std::vector<int32_t> CGoodsListCache::GetUseOrder() const {
    std::vector<int32_t> order;
    order.reserve(m_use.size());
    for (const SGoodsListCacheEntry* entry : m_use)
        order.push_back(entry->Position);
    return order;
}
