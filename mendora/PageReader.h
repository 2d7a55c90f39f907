#pragma once
// Reads a database file's pages without SQLite, for the rows a damaged b-tree no longer leads to: it
// walks the trees from their roots to learn which pages each reaches, and decodes the cells of table leaf
// pages into rows (rowid and values, overflow chains followed). Every page number and size read from the
// file is checked before it is used, so a damaged page gives fewer rows, never a wrong read. It also tells
// the rows of torn table leaf pages: pages of which a part never reached the disk, so that cells there read
// as zeros (a cell starts in the zero run that ends the page, which no sound cell can: its first byte, the
// payload size, is never 0; or a cell reaches into a lost sector). A lost sector is a disk sector of the page
// that is all zeros as the file holds it, before any page transform (on a scrambled file the transform would
// make it random bytes, which no test of zeros after it could tell), or zeros after it. A page reads with its
// lost sectors as zeros, whatever the form. The repair worker uses one reader per job.

#include "mendora/RepairDatabase.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct SPageValue {
    int Type = 5;  // SQLite's fundamental type: 1 integer, 2 real, 3 text, 4 blob, 5 null
    // A text's bytes as stored, in the file's encoding (see CPageReader::TextEncoding); a blob's bytes.
    int64_t Integer = 0;
    double Real = 0;
    QByteArray Bytes;
};

struct SPageRow {
    uint32_t Page = 0;
    int64_t Rowid = 0;
    std::vector<SPageValue> Values;
    // Its overflow chain met a page whose seal is broken, or ends before the row does: its values are what
    // reads of it (a value the chain cut off holds the bytes read, those after it are NULL), which may hold
    // changed bytes. Such a row goes to the lost-and-found table, never to the tables.
    bool Incomplete = false;
};

// What the walk of a tree met: no page it could not read, only interior pages (every leaf below them is
// still in the file, unreached), or leaf pages too (or a tree whose leaves it never reached).
enum class ETreeDamage { None, InteriorOnly, Leaves };

class CPageReader {
public:
    // False when the file cannot be read or its header names no usable page size.
    bool Open(const QString& path, EDbFileForm form);
    // Lets go of the file, so that it can be removed; what was learnt of its pages stays.
    void Close() { m_file.close(); }

    uint32_t PageCount() const { return m_pageCount; }
    int32_t PageSize() const { return m_pageSize; }
    // The big-endian 32-bit field of the file header at `offset` (0 to 96).
    uint32_t HeaderField(int offset);

    // Walks the table or index b-tree whose root is `root` and records each page it reaches as that
    // root's; a page that two trees reach belongs to neither, since one of them was led there by a
    // damaged pointer. Pages that are not b-tree pages of the tree's kind end the walk on that branch.
    void WalkTree(uint32_t root);
    // What the walk from `root` met; Leaves for a root never walked.
    ETreeDamage DamageOf(uint32_t root) const;
    // Whether the walk from `root` found a table b-tree there (not an index tree, nor nothing).
    bool IsTableTree(uint32_t root) const { return m_tableTrees.count(root) != 0; }
    // The pages the walk from `root` reached.
    int64_t TreePages(uint32_t root) const;
    // The cells on the table leaf pages the walk from `root` reached: its rows, when the walk met no damage.
    int64_t LeafCells(uint32_t root) const;
    // The entries of the index tree the walk from `root` reached, on its interior pages and its leaves: its
    // table's rows, when the walk met no damage and the index is not partial; -1 when a page of it has more
    // cells than it can hold.
    int64_t IndexEntries(uint32_t root) const;
    // Whether a cell of the table tree from `root` that the scan saw has an overflow chain that cannot be
    // read whole: a page of it is all zeros, past the file's end, a b-tree page, or the chain ends early.
    // SQLite reads such a row without error, its lost bytes as zeros.
    bool IsIncompleteRow(uint32_t root, int64_t rowid) const;
    // The cells of the table leaf page whose overflow chains the scan found broken: LeafRows marks them
    // Incomplete.
    int64_t IncompleteCellsOn(uint32_t page) const;
    // The rowids of the cells of the torn table leaf pages the walk from `root` reached, whose values may
    // read as zeros that were never stored: those that start in or reach into the zero run ending the page.
    // A cell that starts there reads as rowid 0.
    bool IsTornRow(uint32_t root, int64_t rowid) const;
    bool HasTornRows(uint32_t root) const { return m_torn.count(root) != 0; }
    // Whether the walk from `root` met a cell of that rowid on a leaf whose parents' keys bound it to other
    // rowids: a page of another version of the tree (a writer's, its journal torn) or another leaf's bytes
    // written over it. The tree does not place such a row, whatever SQLite reads there.
    bool IsOutOfPlaceRow(uint32_t root, int64_t rowid) const;
    // Whether the file's pages carry checksums (dbcommon/PageChecksum.h), as its header's reserve says.
    bool PagesSealed() const { return m_sealed; }
    // Whether the page's checksum does not hold (page 1 left out: the repair may have mended its header), and
    // not because it was written without one: bytes of it were changed on the disk, or a write lost sectors
    // of it, and nothing tells which of its rows are the seller's. Known for the pages read so far.
    bool HasBrokenSeal(uint32_t page) const { return m_brokenSeals.count(page) != 0; }
    // The pages read so far whose checksum bytes are zeros: written by a writer that knows no checksums
    // (SQLite's own tools), read as the pages of a store without checksums are. Every page, when the whole
    // store was so written (no page of a sample spread over it holds its seal).
    int64_t UnsealedPages() const {
        return m_writtenWithoutSeals ? int64_t(m_pageCount) : int64_t(m_unsealedPages.size());
    }
    // The pages read so far whose seal is broken (HasBrokenSeal).
    int64_t BrokenSealPages() const { return int64_t(m_brokenSeals.size()); }
    // Whether the walk from `root` met a page whose seal is broken.
    bool HasBrokenSealIn(uint32_t root) const { return m_brokenSealTrees.count(root) != 0; }
    // Whether the walk from `root` met a cell of that rowid on a leaf whose checksum does not hold: its
    // values may have been changed on the disk, so it is left out. LeafRows leaves such leaves out whole.
    bool IsChangedRow(uint32_t root, int64_t rowid) const;

    // The pages the walks found changed rather than lost: a page of neither zeros nor the tree's kind where
    // a tree leads, a leaf holding rowids outside the keys above it, a page two trees lead to. Rows read
    // near them may hold changed bytes too.
    int64_t GarbledPages() const { return m_garbledPages; }
    // Whether the walks or the scan found bytes lost: a page a tree leads to gone, a cell a lost sector
    // holds, an overflow chain broken. SQLite's errors then have a cause other than changed bytes.
    bool FoundLostBytes() const { return !m_missing.empty() || !m_torn.empty() || !m_incomplete.empty(); }

    // The file's text encoding as its header names it: 1 UTF-8, 2 UTF-16le, 3 UTF-16be.
    int TextEncoding() const { return m_textEncoding; }

    // Records the pages of the free list, whose old rows must not come back.
    void MarkFreelist();

    // Whether the rowids `first` to `last` lie in one range of the table tree from `root` whose pages the
    // walk could not read (a missing child below a page it read, with the bounds that page's keys give; the
    // whole range when the root itself is missing): there the rows of a page no tree reaches can belong.
    bool InMissingRange(uint32_t root, int64_t first, int64_t last) const;
    // Whether the walk from `root` reached `page` below keys that bound it to the rowids `first` to `last`.
    bool ReachedWithin(uint32_t page, uint32_t root, int64_t first, int64_t last) const;
    // Whether the page is a table interior page (kind 5).
    bool IsTableInterior(uint32_t page);

    // Reads every page once, after the trees are walked and the free list marked: what kind of page each
    // is, which pages are all zeros, which rows' overflow chains are broken (IsIncompleteRow), and the
    // overflow pages the cells of every b-tree page take. `recordedPages` is the page count the damaged
    // header names when it is valid (0 when not): pages past the file's end up to it were cut off.
    // `onRead` learns the pages read so far after each few hundred.
    void ScanPages(uint32_t recordedPages, const std::function<void(uint32_t pagesRead)>& onRead = {});
    bool IsScanned() const { return !m_kinds.empty(); }
    // Whether the scan found the page all zeros (never a page SQLite wrote whole: a b-tree page has a
    // kind, and an overflow page all zeros only if its bytes of the payload were zeros too).
    bool IsZeroPage(uint32_t page) const { return page < m_zero.size() && m_zero[page]; }
    // The pages that are gone (zeros or unreadable, cut off) beyond those the walks met as missing
    // children: pages of which nothing tells whose they were, so that any tree that lost an interior page
    // may have lost the leaves below it with them. 0 before the scan; counted from the pages every tree,
    // the free list, the cells' overflow chains and the pages no tree reaches account for.
    int64_t UnexplainedLostPages() const;
    // The root of the tree that reaches the page; 0 when none does (or two do); kFreePage on the free list.
    uint32_t OwnerOf(uint32_t page) const;
    static constexpr uint32_t kFreePage = 0xFFFFFFFFu;
    // The disk sector: the unit a write that stopped leaves unwritten.
    static constexpr int kSectorSize = 512;
    static constexpr uint32_t kSharedPage = 0xFFFFFFFEu;

    // The table b-tree pages, interior or leaf, that no table interior page points to (page 1 and the free
    // list's pages left out): the roots of table trees, and pages whose parent is gone.
    std::vector<uint32_t> UnreferencedTablePages();
    // The leftmost leaf below a table interior page, the page itself for a leaf; 0 when none is reached.
    uint32_t FirstLeafBelow(uint32_t page);

    // Whether the page is a table leaf page (kind 13).
    bool IsTableLeaf(uint32_t page);
    // The rows of a table leaf page whose header and cell pointers are sound; a cell that does not decode,
    // or that a tear reached, is left out; a row whose overflow chain is broken comes as far as it reads,
    // marked Incomplete. Empty for any other page. Sound: of a page whose seal is not
    // broken; Changed: of one whose seal is, rows that may have been changed, for the lost-and-found table.
    enum class ELeafRows { Sound, Changed };
    std::vector<SPageRow> LeafRows(uint32_t page, ELeafRows which = ELeafRows::Sound);
    // The rowids of the cells of a table leaf page, read from its cell pointers alone (no value decoded);
    // false when it is no table leaf or a cell's place or rowid cannot be read, which nothing may be
    // taken from.
    bool LeafRowids(uint32_t page, std::vector<int64_t>& rowids);

private:
    // Which sectors of `size` bytes as on disk are all zeros (empty when none is); `all` when every one is.
    static std::vector<bool> ZeroSectors(const char* raw, int size, bool& all);
    // Adds the sectors that a scrambled page's decoded bytes hold as zeros: lost bytes the transform was
    // applied to on their way to the disk.
    static void AddZeroSectors(const char* decoded, int size, std::vector<bool>& lost);
    // Records whether the decoded page's checksum holds (see HasBrokenSeal), before its lost sectors are
    // zeroed; `lost` are its sectors of zeros.
    void CheckSeal(uint32_t page, const char* decoded, const std::vector<bool>& lost);
    // Whether a zero sector of the b-tree page lies where its cells or cell pointers are: a write that
    // stopped, whose rows the tear logic leaves out, rather than free space SQLite left zero.
    bool LostSectorsExplain(const char* decoded, const std::vector<bool>& lost) const;
    // Whether no page of a sample spread over the file holds its seal while some have zeros in their
    // checksum bytes: the whole store was written without seals.
    bool WrittenWithoutSeals();
    // Zeros the lost sectors of decoded bytes, so that a lost sector reads as zeros in either form.
    static void ZeroLostSectors(char* decoded, int size, const std::vector<bool>& lost);
    // The page as SQLite sees it, its lost sectors as zeros; empty past the file's end.
    QByteArray Page(uint32_t page);
    // Whether a lost sector of the page (as the last Page or the scan read it) holds any of its bytes from
    // `from` up to `to`.
    bool LostBetween(uint32_t page, int from, int to) const;
    // Decodes the record; a `cut` payload (its overflow chain broken) gives what reads of it.
    bool DecodeRecord(const QByteArray& payload, SPageRow& row, bool cut = false) const;
    // The cell's payload with its overflow chain; `incomplete` set when the chain met a page whose seal is
    // broken (read through) or ended before the payload did (the bytes read so far).
    QByteArray Payload(const QByteArray& page, int at, int64_t size, bool& incomplete);
    void Claim(uint32_t page, uint32_t root);
    // The cell offsets of a table leaf page that a tear reached (empty for a page that is not torn).
    std::vector<int> TornCells(const QByteArray& page, int header, uint32_t number) const;
    int CellEnd(const QByteArray& page, int at) const;

    QFile m_file;
    EDbFileForm m_form = EDbFileForm::Unknown;
    int32_t m_pageSize = 0;
    int32_t m_usable = 0;
    int32_t m_textEncoding = 1;
    bool m_autoVacuum = false;  // pointer-map pages sit among the others
    uint32_t m_pageCount = 0;
    std::unordered_map<uint32_t, uint32_t> m_owner;
    std::unordered_map<uint32_t, std::unordered_set<int64_t>> m_torn;        // root → rowids of torn cells
    std::unordered_map<uint32_t, std::unordered_set<int64_t>> m_outOfPlace;  // root → rowids
    std::unordered_map<uint32_t, std::unordered_set<int64_t>> m_changed;     // root → rowids
    bool m_sealed = false;
    bool m_writtenWithoutSeals = false;
    std::unordered_set<uint32_t> m_brokenSeals;
    std::unordered_set<uint32_t> m_unsealedPages;
    std::unordered_set<uint32_t> m_brokenSealTrees;  // roots
    std::unordered_map<uint32_t, ETreeDamage> m_damage;
    std::unordered_map<uint32_t, int64_t> m_leafCells;
    std::unordered_map<uint32_t, int64_t> m_indexEntries;
    std::unordered_map<uint32_t, int64_t> m_treePages;
    std::unordered_set<uint32_t> m_tableTrees;
    std::unordered_set<uint32_t> m_missing;  // pages a walk was led to and could not read as its tree's
    int64_t m_garbledPages = 0;
    struct SKeyRange {
        uint32_t Root = 0;
        int64_t First = 0;
        int64_t Last = 0;
    };
    std::vector<SKeyRange> m_missingRanges;                            // of table trees, by root
    std::unordered_map<uint32_t, std::vector<SKeyRange>> m_reachedIn;  // table page → the walks that reached it
    // The pages with a lost sector, with which of their sectors are lost.
    std::unordered_map<uint32_t, std::vector<bool>> m_lostSectors;
    // From the scan: the b-tree kind of each page (0 for any other), the pages all zeros, the overflow
    // pages the cells of b-tree pages off the free list take, and the rows whose chains are broken.
    std::vector<uint8_t> m_kinds;
    std::vector<bool> m_zero;
    int64_t m_overflowPages = 0;
    uint32_t m_recordedPages = 0;
    std::unordered_map<uint32_t, std::unordered_set<int64_t>> m_incomplete;  // root → rowids
    std::unordered_map<uint32_t, int64_t> m_incompleteOnPage;
};
