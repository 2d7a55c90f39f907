#include "mendora/PageReader.h"

#include "mendora/PageBytes.h"

#include "dbcommon/DbPageScrambler.h"
#include "dbcommon/PageChecksum.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace {

constexpr uint32_t kShared = CPageReader::kSharedPage;

using pagebytes::Big16;
using pagebytes::Big32;
using pagebytes::LocalPayloadSize;
using pagebytes::ReadVarint;

constexpr int kSector = CPageReader::kSectorSize;

}  // namespace

std::vector<bool> CPageReader::ZeroSectors(const char* raw, int size, bool& all) {
    static const char kZeros[kSector] = {};
    std::vector<bool> lost;
    all = true;
    bool any = false;
    for (int at = 0; at < size; at += kSector) {
        const bool zero = std::memcmp(raw + at, kZeros, size_t(std::min(kSector, size - at))) == 0;
        all = all && zero;
        any = any || zero;
        lost.push_back(zero);
    }
    if (!any)
        lost.clear();
    return lost;
}

void CPageReader::AddZeroSectors(const char* decoded, int size, std::vector<bool>& lost) {
    bool all = false;
    const std::vector<bool> zero = ZeroSectors(decoded, size, all);
    if (zero.empty())
        return;
    if (lost.empty()) {
        lost = zero;
        return;
    }
    for (size_t i = 0; i < lost.size(); ++i)
        lost[i] = lost[i] || zero[i];
}

bool CPageReader::LostSectorsExplain(const char* decoded, const std::vector<bool>& lost) const {
    // Only a b-tree page's cells can be torn; an overflow page whose checksum fails is not read whole either
    // way. A zero sector inside the page's free space (between its cell pointers and its cells, or in a free
    // block) is what SQLite left there, not a loss: it explains nothing.
    const QByteArray page = QByteArray::fromRawData(decoded, m_pageSize);
    const uint8_t kind = uint8_t(page[0]);
    if (!pagebytes::IsBtreeKind(kind))
        return false;
    const int pointersEnd = (kind == 2 || kind == 5 ? 12 : 8) + int(Big16(page, 3)) * 2;
    const uint32_t rawStart = Big16(page, 5);
    const int contentStart = rawStart == 0 ? 65536 : int(rawStart);
    std::vector<std::pair<int, int>> free{{pointersEnd, contentStart}};
    uint32_t block = Big16(page, 1);
    for (int i = 0; block != 0 && block + 4 <= uint32_t(m_usable) && i < m_usable / 4; ++i) {
        free.emplace_back(int(block), int(block + Big16(page, int(block) + 2)));
        block = Big16(page, int(block));
    }
    for (size_t sector = 0; sector < lost.size(); ++sector) {
        if (!lost[sector])
            continue;
        const int from = int(sector) * kSector;
        const int to = std::min(m_usable, from + kSector);
        const bool inFreeSpace = from >= to || std::any_of(free.begin(), free.end(), [&](const auto& range) {
                                     return range.first <= from && to <= range.second;
                                 });
        if (!inFreeSpace)
            return true;
    }
    return false;
}

void CPageReader::CheckSeal(uint32_t page, const char* decoded, const std::vector<bool>& lost) {
    m_brokenSeals.erase(page);
    m_unsealedPages.erase(page);
    if (!m_sealed || page == 1)
        return;
    const auto* bytes = reinterpret_cast<const uint8_t*>(decoded);
    if (PageSealHolds(bytes, m_pageSize, page))
        return;
    // A page that a write lost sectors of is not whole: the cells the tear reached are lost, and nothing
    // tells that the others are the seller's either.
    const bool torn = !lost.empty() && LostSectorsExplain(decoded, lost);
    // A page whose checksum bytes are zeros, and not because its last sector was lost, was written by a
    // writer that knows no checksums (SQLite's own tools write a page's reserved bytes as they found them,
    // zeros on every page they make anew): it tells nothing changed, as no page of a plain store does.
    // A sector lost at the page's end zeros its checksum bytes too: that page is not whole either.
    static const uint8_t kZeros[kPageChecksumBytes] = {};
    if (!torn && (lost.empty() || !lost.back()) &&
        std::memcmp(bytes + m_pageSize - kPageChecksumBytes, kZeros, kPageChecksumBytes) == 0)
        m_unsealedPages.insert(page);
    else
        m_brokenSeals.insert(page);
}

bool CPageReader::WrittenWithoutSeals() {
    // Pages spread over the file: a store any of whose pages holds its seal was sealed by the program.
    constexpr uint32_t kSampled = 64;
    const uint32_t step = std::max<uint32_t>(1, m_pageCount / kSampled);
    bool anyUnsealed = false;
    for (uint32_t page = 2; page <= m_pageCount; page += step) {
        Page(page);
        if (m_unsealedPages.count(page) != 0)
            anyUnsealed = true;
        else if (m_brokenSeals.count(page) == 0)
            return false;
    }
    return anyUnsealed;
}

void CPageReader::ZeroLostSectors(char* decoded, int size, const std::vector<bool>& lost) {
    for (size_t i = 0; i < lost.size(); ++i)
        if (lost[i])
            std::memset(decoded + i * kSector, 0, size_t(std::min<int64_t>(kSector, size - int64_t(i) * kSector)));
}

namespace {

int64_t ReadBigSigned(const QByteArray& bytes, int at, int size) {
    uint64_t value = (uint8_t(bytes[at]) & 0x80) ? ~uint64_t(0) : 0;
    for (int i = 0; i < size; ++i)
        value = (value << 8) | uint8_t(bytes[at + i]);
    return int64_t(value);
}

}  // namespace

bool CPageReader::Open(const QString& path, EDbFileForm form) {
    m_form = form;
    m_file.setFileName(path);
    if (form == EDbFileForm::Unknown || !m_file.open(QIODevice::ReadOnly))
        return false;
    m_pageSize = HeaderPageSize(path, form);
    if (m_pageSize == 0)
        return false;
    m_pageCount = uint32_t(m_file.size() / m_pageSize);
    const QByteArray first = Page(1);
    if (first.size() < 100)
        return false;
    m_usable = m_pageSize - uint8_t(first[20]);
    m_sealed = m_pageSize - m_usable == kPageChecksumBytes;
    // A store whose pages a writer that knows no checksums wrote (SQLite's shell VACUUMed it, say) carries
    // the reserve but no seals: it is read as a store without them, whose zeros at a page's end tell nothing.
    if (m_sealed && WrittenWithoutSeals()) {
        m_sealed = false;
        m_writtenWithoutSeals = true;
        m_brokenSeals.clear();
        m_unsealedPages.clear();
    }
    const uint32_t encoding = Big32(first, 56);
    m_textEncoding = encoding >= 1 && encoding <= 3 ? int32_t(encoding) : 1;
    m_autoVacuum = Big32(first, 52) != 0;
    return m_usable >= 480;
}

QByteArray CPageReader::Page(uint32_t page) {
    if (page == 0 || page > m_pageCount || !m_file.seek(qint64(page - 1) * m_pageSize))
        return {};
    QByteArray bytes = m_file.read(m_pageSize);
    if (bytes.size() != m_pageSize)
        return {};
    bool all = false;
    std::vector<bool> lost = ZeroSectors(bytes.constData(), m_pageSize, all);
    if (m_form == EDbFileForm::Scrambled) {
        auto* data = reinterpret_cast<uint8_t*>(bytes.data());
        const uint32_t offset = uint32_t(qint64(page - 1) * m_pageSize);
        ScrambleDbPage(0, 0, data, data, m_pageSize, offset);
        // A page of a scrambled store that holds its seal only as it lies was written back plain by a
        // SQLite that played an earlier version's journal, whose images were plain: it is taken so.
        if (m_sealed && page != 1 && !PageSealHolds(data, m_pageSize, page)) {
            ScrambleDbPage(0, 0, data, data, m_pageSize, offset);
            if (!PageSealHolds(data, m_pageSize, page))
                ScrambleDbPage(0, 0, data, data, m_pageSize, offset);
        }
        AddZeroSectors(bytes.constData(), m_pageSize, lost);
    }
    CheckSeal(page, bytes.constData(), lost);
    if (lost.empty()) {
        m_lostSectors.erase(page);
    } else {
        ZeroLostSectors(bytes.data(), m_pageSize, lost);
        m_lostSectors[page] = std::move(lost);
    }
    return bytes;
}

bool CPageReader::LostBetween(uint32_t page, int from, int to) const {
    const auto it = m_lostSectors.find(page);
    if (it == m_lostSectors.end() || to <= from)
        return false;
    for (int sector = std::max(0, from / kSector); sector * kSector < to && size_t(sector) < it->second.size();
         ++sector)
        if (it->second[size_t(sector)])
            return true;
    return false;
}

bool CPageReader::InMissingRange(uint32_t root, int64_t first, int64_t last) const {
    return std::any_of(m_missingRanges.begin(), m_missingRanges.end(), [&](const SKeyRange& range) {
        return range.Root == root && range.First <= first && last <= range.Last;
    });
}

bool CPageReader::ReachedWithin(uint32_t page, uint32_t root, int64_t first, int64_t last) const {
    const auto it = m_reachedIn.find(page);
    return it != m_reachedIn.end() && std::any_of(it->second.begin(), it->second.end(), [&](const SKeyRange& range) {
               return range.Root == root && range.First <= first && last <= range.Last;
           });
}

bool CPageReader::IsTableInterior(uint32_t page) {
    if (!m_kinds.empty())
        return page < m_kinds.size() && m_kinds[page] == 5;
    const QByteArray bytes = Page(page);
    return !bytes.isEmpty() && uint8_t(bytes[page == 1 ? 100 : 0]) == 5;
}

void CPageReader::Claim(uint32_t page, uint32_t root) {
    const auto [it, added] = m_owner.emplace(page, root);
    if (!added && it->second != root && it->second != kFreePage && it->second != kShared) {
        it->second = kShared;
        ++m_garbledPages;  // a damaged pointer led one of the two trees there
    }
}

void CPageReader::WalkTree(uint32_t root) {
    // Pages with their depth below the root: all leaves of a sound tree are at one depth, so a page that
    // could not be read above that depth was an interior page, whose rows are still on leaves below it.
    // Each page of a table tree comes with the rowids its parent's keys bound it to: a page that cannot be
    // read leaves that range of the table missing.
    struct SPending {
        uint32_t Page;
        int Depth;
        int64_t First;
        int64_t Last;
    };
    constexpr int64_t kLowest = std::numeric_limits<int64_t>::min();
    constexpr int64_t kHighest = std::numeric_limits<int64_t>::max();
    std::vector<SPending> pending{{root, 0, kLowest, kHighest}};
    std::unordered_map<uint32_t, bool> seen;
    uint8_t treeKind = 0;  // 5/13 for a table tree, 2/10 for an index tree, from the root
    int leafDepth = -1;
    int deepestMissing = -1;
    std::vector<SKeyRange> missingRanges;
    const auto missing = [&](const SPending& at) {
        // A page that is there but neither zeros nor of the tree: bytes the damage changed. (Page 1 of a file
        // whose first page was lost holds the header made anew, and nothing else.)
        const auto lost = m_lostSectors.find(at.Page);
        if (at.Page > 1 && at.Page <= m_pageCount &&
            (lost == m_lostSectors.end() ||
             std::find(lost->second.begin(), lost->second.end(), false) != lost->second.end()))
            ++m_garbledPages;
        deepestMissing = std::max(deepestMissing, at.Depth);
        m_missing.insert(at.Page);
        if (at.First <= at.Last)
            missingRanges.push_back({root, at.First, at.Last});
    };
    while (!pending.empty()) {
        const SPending next = pending.back();
        pending.pop_back();
        const auto [page, depth, first, last] = next;
        if (seen[page])
            continue;
        seen[page] = true;
        const QByteArray bytes = Page(page);
        if (bytes.isEmpty()) {
            missing(next);
            continue;
        }
        if (HasBrokenSeal(page))
            m_brokenSealTrees.insert(root);
        const int header = page == 1 ? 100 : 0;
        const uint8_t kind = uint8_t(bytes[header]);
        const bool table = kind == 5 || kind == 13;
        const bool index = kind == 2 || kind == 10;
        if (!table && !index) {
            missing(next);
            continue;
        }
        if (treeKind == 0)
            treeKind = table ? 5 : 2;
        if ((treeKind == 5) != table) {
            missing(next);
            continue;
        }
        Claim(page, root);
        if (table)
            m_reachedIn[page].push_back({root, first, last});
        ++m_treePages[root];
        if (kind == 13 || kind == 10)
            leafDepth = leafDepth < 0 ? depth : std::min(leafDepth, depth);
        if (kind == 13) {
            const uint32_t cells = Big16(bytes, header + 3);
            if (header + 8 + int(cells) * 2 <= m_usable) {
                m_leafCells[root] += cells;
                // A leaf whose rowids lie outside the keys above it is another leaf's bytes written over
                // it, or another version of it: its own rows are gone, and the cells outside are not the
                // tree's.
                bool outside = false;
                for (uint32_t i = 0; i < cells; ++i) {
                    int at = int(Big16(bytes, header + 8 + int(i) * 2));
                    int64_t size = 0;
                    int64_t rowid = 0;
                    if (at >= m_usable || !ReadVarint(bytes, at, m_usable, size) ||
                        !ReadVarint(bytes, at, m_usable, rowid) || (rowid >= first && rowid <= last))
                        continue;
                    outside = true;
                    // Keys that bound nothing (a damaged parent's) tell no row out of place.
                    if (first <= last)
                        m_outOfPlace[root].insert(rowid);
                }
                if (outside) {
                    deepestMissing = std::max(deepestMissing, depth);
                    ++m_garbledPages;
                }
            }
            if (HasBrokenSeal(page)) {
                for (uint32_t i = 0; i < cells && header + 8 + int(cells) * 2 <= m_usable; ++i) {
                    int at = int(Big16(bytes, header + 8 + int(i) * 2));
                    int64_t size = 0;
                    int64_t rowid = 0;
                    if (at < m_usable && ReadVarint(bytes, at, m_usable, size) &&
                        ReadVarint(bytes, at, m_usable, rowid))
                        m_changed[root].insert(rowid);
                }
            }
            for (const int cell : TornCells(bytes, header, page)) {
                int at = cell;
                int64_t size = 0;
                int64_t rowid = 0;
                if (ReadVarint(bytes, at, m_usable, size) && ReadVarint(bytes, at, m_usable, rowid))
                    m_torn[root].insert(rowid);
            }
        }
        if (index) {
            // Every cell of an index tree is one entry, on its interior pages too.
            const uint32_t cells = Big16(bytes, header + 3);
            if (header + (kind == 2 ? 12 : 8) + int(cells) * 2 <= m_usable)
                m_indexEntries[root] += cells;
            else
                m_indexEntries[root] = std::numeric_limits<int64_t>::min();  // no count: a page of it is damaged
        }
        if (kind == 13 || kind == 10)
            continue;
        const uint32_t cells = Big16(bytes, header + 3);
        if (header + 12 + int(cells) * 2 > m_usable)
            continue;
        // A table interior cell's key is the highest rowid of its child; keys that do not rise, as a damaged
        // page's may, bound nothing.
        int64_t below = first;
        bool rising = kind == 5;
        for (uint32_t i = 0; i < cells; ++i) {
            const uint32_t at = Big16(bytes, header + 12 + int(i) * 2);
            if (at + 4 > uint32_t(m_usable))
                continue;
            int64_t key = last;
            int keyAt = int(at) + 4;
            if (kind == 5 && (!ReadVarint(bytes, keyAt, m_usable, key) || key < below || key > last))
                rising = false;
            pending.push_back({Big32(bytes, int(at)), depth + 1, rising ? below : 1, rising ? key : 0});
            if (rising)
                below = key == kHighest ? key : key + 1;
        }
        pending.push_back({Big32(bytes, header + 8), depth + 1, rising ? below : 1, rising ? last : 0});
    }
    if (treeKind == 5 || treeKind == 0)
        m_missingRanges.insert(m_missingRanges.end(), missingRanges.begin(), missingRanges.end());
    if (treeKind == 5)
        m_tableTrees.insert(root);
    if (deepestMissing < 0)
        m_damage[root] = ETreeDamage::None;
    else if (leafDepth > deepestMissing)
        m_damage[root] = ETreeDamage::InteriorOnly;
    else
        m_damage[root] = ETreeDamage::Leaves;
}

int64_t CPageReader::TreePages(uint32_t root) const {
    const auto it = m_treePages.find(root);
    return it == m_treePages.end() ? 0 : it->second;
}

int64_t CPageReader::LeafCells(uint32_t root) const {
    const auto it = m_leafCells.find(root);
    return it == m_leafCells.end() ? 0 : it->second;
}

int64_t CPageReader::IndexEntries(uint32_t root) const {
    const auto it = m_indexEntries.find(root);
    return it == m_indexEntries.end() ? 0 : std::max<int64_t>(-1, it->second);
}

uint32_t CPageReader::HeaderField(int offset) {
    const QByteArray first = Page(1);
    return first.size() >= offset + 4 ? Big32(first, offset) : 0;
}

ETreeDamage CPageReader::DamageOf(uint32_t root) const {
    const auto it = m_damage.find(root);
    return it == m_damage.end() ? ETreeDamage::Leaves : it->second;
}

void CPageReader::MarkFreelist() {
    const QByteArray first = Page(1);
    if (first.size() < 100)
        return;
    uint32_t trunk = Big32(first, 32);
    std::unordered_map<uint32_t, bool> seen;
    while (trunk != 0 && trunk <= m_pageCount && !seen[trunk]) {
        seen[trunk] = true;
        m_owner[trunk] = kFreePage;
        const QByteArray bytes = Page(trunk);
        if (bytes.isEmpty())
            break;
        const uint32_t leaves = Big32(bytes, 4);
        for (uint32_t i = 0; i < leaves && 8 + int(i) * 4 + 4 <= m_usable; ++i) {
            const uint32_t leaf = Big32(bytes, 8 + int(i) * 4);
            if (leaf != 0 && leaf <= m_pageCount)
                m_owner[leaf] = kFreePage;
        }
        trunk = Big32(bytes, 0);
    }
}

uint32_t CPageReader::OwnerOf(uint32_t page) const {
    const auto it = m_owner.find(page);
    if (it == m_owner.end() || it->second == kShared)
        return 0;
    return it->second;
}

std::vector<uint32_t> CPageReader::UnreferencedTablePages() {
    std::vector<uint32_t> tablePages;
    std::unordered_set<uint32_t> referenced;
    for (uint32_t page = 2; page <= m_pageCount; ++page) {
        if (OwnerOf(page) == kFreePage)
            continue;
        const QByteArray bytes = Page(page);
        if (bytes.isEmpty())
            continue;
        const uint8_t kind = uint8_t(bytes[0]);
        if (kind != 5 && kind != 13)
            continue;
        tablePages.push_back(page);
        if (kind == 13)
            continue;
        const uint32_t cells = Big16(bytes, 3);
        if (12 + int(cells) * 2 > m_usable)
            continue;
        for (uint32_t i = 0; i < cells; ++i) {
            const uint32_t at = Big16(bytes, 12 + int(i) * 2);
            if (at + 4 <= uint32_t(m_usable))
                referenced.insert(Big32(bytes, int(at)));
        }
        referenced.insert(Big32(bytes, 8));
    }
    std::vector<uint32_t> roots;
    for (const uint32_t page : tablePages)
        if (referenced.count(page) == 0)
            roots.push_back(page);
    return roots;
}

uint32_t CPageReader::FirstLeafBelow(uint32_t page) {
    // A sound tree is at most a few dozen levels deep; the bound ends a loop of damaged pointers.
    for (int depth = 0; depth < 64 && page != 0; ++depth) {
        const QByteArray bytes = Page(page);
        const int header = page == 1 ? 100 : 0;
        if (bytes.isEmpty())
            return 0;
        const uint8_t kind = uint8_t(bytes[header]);
        if (kind == 13)
            return page;
        if (kind != 5 || Big16(bytes, header + 3) == 0)
            return 0;
        const uint32_t at = Big16(bytes, header + 12);
        if (at + 4 > uint32_t(m_usable))
            return 0;
        page = Big32(bytes, int(at));
    }
    return 0;
}

bool CPageReader::IsTableLeaf(uint32_t page) {
    if (!m_kinds.empty())
        return page < m_kinds.size() && m_kinds[page] == 13;
    const QByteArray bytes = Page(page);
    return !bytes.isEmpty() && uint8_t(bytes[page == 1 ? 100 : 0]) == 13;
}

bool CPageReader::IsTornRow(uint32_t root, int64_t rowid) const {
    const auto it = m_torn.find(root);
    return it != m_torn.end() && it->second.count(rowid) != 0;
}

bool CPageReader::IsChangedRow(uint32_t root, int64_t rowid) const {
    const auto it = m_changed.find(root);
    return it != m_changed.end() && it->second.count(rowid) != 0;
}

bool CPageReader::IsOutOfPlaceRow(uint32_t root, int64_t rowid) const {
    const auto it = m_outOfPlace.find(root);
    return it != m_outOfPlace.end() && it->second.count(rowid) != 0;
}

int CPageReader::CellEnd(const QByteArray& page, int at) const {
    int64_t size = 0;
    int64_t rowid = 0;
    if (!ReadVarint(page, at, m_usable, size) || !ReadVarint(page, at, m_usable, rowid) || size < 0)
        return m_usable;
    const int64_t local = LocalPayloadSize(size, m_usable);
    return int(std::min<int64_t>(m_usable, at + local + (local < size ? 4 : 0)));
}

std::vector<int> CPageReader::TornCells(const QByteArray& page, int header, uint32_t number) const {
    std::vector<int> torn;
    const uint32_t cells = Big16(page, header + 3);
    const int pointers = header + 8;
    if (pointers + int(cells) * 2 > m_usable)
        return torn;
    int zeroRun = m_usable;
    while (zeroRun > pointers + int(cells) * 2 && page[zeroRun - 1] == '\0')
        --zeroRun;
    std::vector<int> offsets;
    bool cellInRun = false;
    for (uint32_t i = 0; i < cells; ++i) {
        const int at = int(Big16(page, pointers + int(i) * 2));
        if (at < pointers + int(cells) * 2 || at >= m_usable)
            continue;
        offsets.push_back(at);
        cellInRun = cellInRun || at >= zeroRun;
    }
    // Without a cell in the run, a short run is the end of the last cell's own bytes or freed space. A cell
    // whose bytes a lost sector holds, anywhere in the page, read zeros that were never stored.
    const bool anyLost = m_lostSectors.count(number) != 0;
    if (!cellInRun && !anyLost)
        return torn;
    for (const int at : offsets)
        if ((cellInRun && (at >= zeroRun || CellEnd(page, at) > zeroRun)) ||
            (anyLost && LostBetween(number, at, CellEnd(page, at))))
            torn.push_back(at);
    return torn;
}

QByteArray CPageReader::Payload(const QByteArray& page, int at, int64_t size, bool& incomplete) {
    const int64_t local = LocalPayloadSize(size, m_usable);
    if (size < 0 || at + local > m_usable || (local < size && at + local + 4 > m_usable))
        return {};
    QByteArray payload = page.mid(at, int(local));
    if (local == size)
        return payload;
    uint32_t next = Big32(page, int(at + local));
    std::unordered_map<uint32_t, bool> seen;
    while (payload.size() < size) {
        if (next == 0 || seen[next])
            break;
        seen[next] = true;
        const QByteArray overflow = Page(next);
        const int64_t take = std::min<int64_t>(size - payload.size(), m_usable - 4);
        // A page gone, or one of a tree (a pointer changed on the disk), ends what can be read of it.
        if (overflow.isEmpty() || IsZeroPage(next) || LostBetween(next, 0, int(4 + take)) ||
            (next < m_kinds.size() && m_kinds[next] != 0))
            break;
        incomplete = incomplete || HasBrokenSeal(next);
        payload.append(overflow.mid(4, int(take)));
        next = Big32(overflow, 0);
    }
    incomplete = incomplete || payload.size() < size;
    return payload;
}

bool CPageReader::DecodeRecord(const QByteArray& payload, SPageRow& row, bool cut) const {
    int at = 0;
    int64_t headerSize = 0;
    if (!ReadVarint(payload, at, int(payload.size()), headerSize) || headerSize < at || headerSize > payload.size())
        return false;
    std::vector<int64_t> types;
    while (at < headerSize) {
        int64_t type = 0;
        if (!ReadVarint(payload, at, int(headerSize), type) || type == 10 || type == 11 || type < 0)
            return false;
        types.push_back(type);
    }
    int64_t body = headerSize;
    for (const int64_t type : types) {
        SPageValue value;
        int64_t size = 0;
        if (type >= 1 && type <= 6)
            size = type <= 4 ? type : (type == 5 ? 6 : 8);
        else if (type == 7)
            size = 8;
        else if (type >= 12)
            size = (type - 12 - (type & 1)) / 2;
        if (body + size > payload.size()) {
            if (!cut)
                return false;
            // The chain ended inside this value: a text or blob keeps the bytes read, and every value from
            // here on that did not read whole is NULL.
            SPageValue partial;
            if (type >= 12 && body < payload.size()) {
                partial.Type = type % 2 == 0 ? 4 : 3;
                partial.Bytes = payload.mid(int(body));
                if (partial.Type == 3 && m_textEncoding != 1 && partial.Bytes.size() % 2 != 0)
                    partial.Bytes.chop(1);
            }
            row.Values.push_back(std::move(partial));
            row.Values.resize(types.size());
            return true;
        }
        const int pos = int(body);
        if (type == 0) {
            value.Type = 5;
        } else if (type <= 6) {
            value.Type = 1;
            value.Integer = ReadBigSigned(payload, pos, int(size));
        } else if (type == 7) {
            value.Type = 2;
            const uint64_t bits = uint64_t(ReadBigSigned(payload, pos, 8));
            std::memcpy(&value.Real, &bits, sizeof bits);
        } else if (type == 8 || type == 9) {
            value.Type = 1;
            value.Integer = type - 8;
        } else if (type % 2 == 0) {
            value.Type = 4;
            value.Bytes = payload.mid(pos, int(size));
        } else {
            // Kept as stored, NUL characters and all: what the program wrote is what comes back.
            value.Type = 3;
            value.Bytes = payload.mid(pos, int(size));
            if (m_textEncoding != 1 && value.Bytes.size() % 2 != 0)
                return false;
        }
        body += size;
        row.Values.push_back(std::move(value));
    }
    return true;
}

bool CPageReader::LeafRowids(uint32_t page, std::vector<int64_t>& rowids) {
    rowids.clear();
    const QByteArray bytes = Page(page);
    const int header = page == 1 ? 100 : 0;
    if (bytes.isEmpty() || uint8_t(bytes[header]) != 13)
        return false;
    const uint32_t cells = Big16(bytes, header + 3);
    const int pointers = header + 8;
    if (pointers + int(cells) * 2 > m_usable)
        return false;
    for (uint32_t i = 0; i < cells; ++i) {
        int at = int(Big16(bytes, pointers + int(i) * 2));
        int64_t size = 0;
        int64_t rowid = 0;
        if (at < pointers + int(cells) * 2 || at >= m_usable || !ReadVarint(bytes, at, m_usable, size) ||
            !ReadVarint(bytes, at, m_usable, rowid))
            return false;
        rowids.push_back(rowid);
    }
    return true;
}

std::vector<SPageRow> CPageReader::LeafRows(uint32_t page, ELeafRows which) {
    std::vector<SPageRow> rows;
    const QByteArray bytes = Page(page);
    const int header = page == 1 ? 100 : 0;
    // A leaf whose checksum does not hold gives none of its rows as the seller's: nothing tells which of
    // them changed.
    if (bytes.isEmpty() || uint8_t(bytes[header]) != 13 || (HasBrokenSeal(page) != (which == ELeafRows::Changed)))
        return rows;
    const uint32_t cells = Big16(bytes, header + 3);
    const int pointers = header + 8;
    if (pointers + int(cells) * 2 > m_usable)
        return rows;
    const std::vector<int> torn = TornCells(bytes, header, page);
    for (uint32_t i = 0; i < cells; ++i) {
        int at = int(Big16(bytes, pointers + int(i) * 2));
        if (at < pointers + int(cells) * 2 || at >= m_usable || std::find(torn.begin(), torn.end(), at) != torn.end())
            continue;
        int64_t size = 0;
        SPageRow row;
        row.Page = page;
        if (!ReadVarint(bytes, at, m_usable, size) || !ReadVarint(bytes, at, m_usable, row.Rowid))
            continue;
        bool incomplete = false;
        const QByteArray payload = Payload(bytes, at, size, incomplete);
        if (payload.isEmpty() || size == 0 || !DecodeRecord(payload, row, payload.size() != size))
            continue;
        row.Incomplete = incomplete;
        rows.push_back(std::move(row));
    }
    return rows;
}
