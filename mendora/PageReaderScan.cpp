// The reader's one pass over every page: page kinds, pages all zeros, broken overflow chains and the
// count of pages that are gone without a walk having met them (see PageReader.h).

#include "mendora/PageReader.h"

#include "dbcommon/DbPageScrambler.h"
#include "dbcommon/PageChecksum.h"
#include "mendora/PageBytes.h"

#include <algorithm>

namespace {

using pagebytes::Big16;
using pagebytes::Big32;

// Pages read at a time: few reads, little memory.
constexpr uint32_t kChunkPages = 256;

struct SChain {
    uint32_t Page = 0;
    uint32_t Root = 0;
    int64_t Rowid = 0;
    uint32_t First = 0;
    int64_t Pages = 0;
    int64_t Bytes = 0;  // of the payload, those on the overflow pages
};

}  // namespace

void CPageReader::ScanPages(uint32_t recordedPages, const std::function<void(uint32_t pagesRead)>& onRead) {
    m_recordedPages = recordedPages;
    m_kinds.assign(size_t(m_pageCount) + 1, 0);
    m_zero.assign(size_t(m_pageCount) + 1, false);
    m_overflowPages = 0;
    m_incomplete.clear();
    m_incompleteOnPage.clear();
    std::vector<uint32_t> next(size_t(m_pageCount) + 1, 0);
    std::vector<SChain> chains;
    for (uint32_t first = 1; first <= m_pageCount; first += kChunkPages) {
        const uint32_t count = std::min(kChunkPages, m_pageCount - first + 1);
        const qint64 offset = qint64(first - 1) * m_pageSize;
        if (!m_file.seek(offset))
            break;
        QByteArray chunk = m_file.read(qint64(count) * m_pageSize);
        if (chunk.size() != qint64(count) * m_pageSize)
            break;
        // The zero tests read the bytes as the disk holds them, before the transform.
        std::vector<std::vector<bool>> lost(count);
        for (uint32_t i = 0; i < count; ++i) {
            bool all = false;
            lost[i] = ZeroSectors(chunk.constData() + qsizetype(i) * m_pageSize, m_pageSize, all);
            m_zero[first + i] = all;
        }
        if (m_form == EDbFileForm::Scrambled) {
            ScrambleDbPage(0, 0, reinterpret_cast<const uint8_t*>(chunk.constData()),
                           reinterpret_cast<uint8_t*>(chunk.data()), int32_t(chunk.size()), uint32_t(offset));
            for (uint32_t i = 0; i < count; ++i) {
                // A page written back plain by a SQLite that played an earlier version's journal: taken as it
                // lies where only so it holds its seal (as Page does).
                auto* page = reinterpret_cast<uint8_t*>(chunk.data() + qsizetype(i) * m_pageSize);
                const uint32_t pageOffset = uint32_t(offset + qint64(i) * m_pageSize);
                if (m_sealed && first + i != 1 && !PageSealHolds(page, m_pageSize, first + i)) {
                    ScrambleDbPage(0, 0, page, page, m_pageSize, pageOffset);
                    if (!PageSealHolds(page, m_pageSize, first + i))
                        ScrambleDbPage(0, 0, page, page, m_pageSize, pageOffset);
                }
                AddZeroSectors(chunk.constData() + qsizetype(i) * m_pageSize, m_pageSize, lost[i]);
                m_zero[first + i] =
                    !lost[i].empty() && std::find(lost[i].begin(), lost[i].end(), false) == lost[i].end();
            }
        }
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t page = first + i;
            CheckSeal(page, chunk.constData() + qsizetype(i) * m_pageSize, lost[i]);
            if (lost[i].empty()) {
                m_lostSectors.erase(page);
            } else {
                ZeroLostSectors(chunk.data() + qsizetype(i) * m_pageSize, m_pageSize, lost[i]);
                m_lostSectors[page] = std::move(lost[i]);
            }
            const QByteArray bytes = QByteArray::fromRawData(chunk.constData() + qsizetype(i) * m_pageSize, m_pageSize);
            const int header = page == 1 ? 100 : 0;
            const uint8_t kind = uint8_t(bytes[header]);
            if (!pagebytes::IsBtreeKind(kind)) {
                next[page] = Big32(bytes, 0);
                continue;
            }
            m_kinds[page] = kind;
            // A free page keeps the cells of what was deleted: their overflow pages are free too.
            const auto owner = m_owner.find(page);
            if (owner != m_owner.end() && owner->second == kFreePage)
                continue;
            const uint32_t cells = Big16(bytes, header + 3);
            const int pointers = header + (kind == 2 || kind == 5 ? 12 : 8);
            if (kind == 5 || pointers + int(cells) * 2 > m_usable)
                continue;
            const uint32_t root = owner == m_owner.end() || owner->second == kSharedPage ? 0 : owner->second;
            for (uint32_t c = 0; c < cells; ++c) {
                pagebytes::SCellPayload cell;
                if (!pagebytes::ReadCell(bytes, kind, int(Big16(bytes, pointers + int(c) * 2)), m_usable, cell) ||
                    cell.Local == cell.Size)
                    continue;
                const int64_t pages = pagebytes::OverflowPagesOf(cell.Size, cell.Local, m_usable);
                m_overflowPages += pages;
                if (kind == 13)
                    chains.push_back({page, root, cell.Rowid, cell.Overflow, pages, cell.Size - cell.Local});
            }
        }
        if (onRead)
            onRead(first + count - 1);
    }
    for (const SChain& chain : chains) {
        uint32_t page = chain.First;
        for (int64_t i = 0; i < chain.Pages; ++i) {
            // The bytes of this page the payload takes: a lost sector among them would read as zeros.
            const int64_t used = 4 + std::min<int64_t>(m_usable - 4, chain.Bytes - i * (m_usable - 4));
            if (page == 0 || page > m_pageCount || m_kinds[page] != 0 || m_zero[page] || HasBrokenSeal(page) ||
                LostBetween(page, 0, int(used))) {
                if (chain.Root != 0)
                    m_incomplete[chain.Root].insert(chain.Rowid);
                ++m_incompleteOnPage[chain.Page];
                break;
            }
            page = next[page];
        }
    }
}

bool CPageReader::IsIncompleteRow(uint32_t root, int64_t rowid) const {
    const auto it = m_incomplete.find(root);
    return it != m_incomplete.end() && it->second.count(rowid) != 0;
}

int64_t CPageReader::IncompleteCellsOn(uint32_t page) const {
    const auto it = m_incompleteOnPage.find(page);
    return it == m_incompleteOnPage.end() ? 0 : it->second;
}

int64_t CPageReader::UnexplainedLostPages() const {
    if (m_kinds.empty())
        return 0;
    // Of pages 2 to the end, those a tree, the free list or no tree's b-tree page accounts for; the rest
    // are overflow pages, pointer-map pages, the lock-byte page, or pages that are gone.
    int64_t unaccounted = 0;
    for (uint32_t page = 2; page <= m_pageCount; ++page)
        unaccounted += m_kinds[page] == 0 && m_owner.count(page) == 0;
    int64_t other = m_overflowPages;
    if (m_autoVacuum) {
        const uint32_t step = uint32_t(m_usable / 5) + 1;
        for (uint32_t page = 2; page <= m_pageCount; page += step)
            ++other;
    }
    if (const uint32_t lockByte = uint32_t(0x40000000 / m_pageSize) + 1; lockByte <= m_pageCount)
        ++other;
    const uint32_t end = std::max(m_pageCount, m_recordedPages);
    const int64_t gone = unaccounted - other + (end - m_pageCount);
    int64_t known = 0;
    for (const uint32_t page : m_missing)
        known += page > m_pageCount ? page <= end : (page >= 2 && m_kinds[page] == 0 && m_owner.count(page) == 0);
    return std::max<int64_t>(0, gone - known);
}
