#pragma once
// Reads a database file's pages without SQLite, for the rows a damaged b-tree no longer leads to: it
// walks the trees from their roots to learn which pages each reaches, and decodes the cells of table leaf
// pages into rows (rowid and values, overflow chains followed). Every page number and size read from the
// file is checked before it is used, so a damaged page gives fewer rows, never a wrong read. The repair
// worker uses one reader per job.

#include "mendora/RepairDatabase.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <unordered_map>
#include <vector>

struct SPageValue {
    int Type = 5;  // SQLite's fundamental type: 1 integer, 2 real, 3 text (UTF-8 in Bytes), 4 blob, 5 null
    int64_t Integer = 0;
    double Real = 0;
    QByteArray Bytes;
};

struct SPageRow {
    uint32_t Page = 0;
    int64_t Rowid = 0;
    std::vector<SPageValue> Values;
};

class CPageReader {
public:
    // False when the file cannot be read or its header names no usable page size.
    bool Open(const QString& path, EDbFileForm form);

    uint32_t PageCount() const { return m_pageCount; }

    // Walks the table or index b-tree whose root is `root` and records each page it reaches as that
    // root's; a page that two trees reach belongs to neither, since one of them was led there by a
    // damaged pointer. Pages that are not b-tree pages of the tree's kind end the walk on that branch.
    void WalkTree(uint32_t root);
    // Records the pages of the free list, whose old rows must not come back.
    void MarkFreelist();
    // The root of the tree that reaches the page; 0 when none does (or two do); kFreePage on the free list.
    uint32_t OwnerOf(uint32_t page) const;
    static constexpr uint32_t kFreePage = 0xFFFFFFFFu;

    // Whether the page is a table leaf page (kind 13).
    bool IsTableLeaf(uint32_t page);
    // The rows of a table leaf page whose header and cell pointers are sound; a cell that does not decode
    // is left out. Empty for any other page.
    std::vector<SPageRow> LeafRows(uint32_t page);

private:
    QByteArray Page(uint32_t page);
    bool DecodeRecord(const QByteArray& payload, SPageRow& row) const;
    QByteArray Payload(const QByteArray& page, int at, int64_t size);
    void Claim(uint32_t page, uint32_t root);

    QFile m_file;
    EDbFileForm m_form = EDbFileForm::Unknown;
    int32_t m_pageSize = 0;
    int32_t m_usable = 0;
    int32_t m_textEncoding = 1;
    uint32_t m_pageCount = 0;
    std::unordered_map<uint32_t, uint32_t> m_owner;
};
