// The goods of a repaired goods store that lost rows: found by the sound indexes of the tables whose rows
// belong to a goods, and marked in the new file to be fetched again from the marketplace before any of
// them is sent (database/RefetchMarks.h; see RepairRun.h). Called by the repair worker, before the new
// file is closed: the marks are synced with the rest of it by the swap.

#include "mendora/RepairRun.h"

#include "database/RefetchMarks.h"
#include "dbcommon/Sqlite3Statement.h"

#include <optional>

namespace repairrun {

namespace {

// The tables whose rows belong to a goods, with the column that names it: the goods' SKUs, pictures and
// videos, and the marks an earlier repair left (a mark lost would let the goods be sent).
struct SGoodsRows {
    const char* Table;
    const char* GoodsColumn;
};
constexpr SGoodsRows kGoodsRows[] = {
    {"SkuUnit", "GoodsId"},
    {"PicUnit", "GoodsId"},
    {"VideoUnit", "GoodsId"},
    {"RefetchGoods", "ClientId"},
};

// How many goods the end text names before it only counts them.
constexpr int kTitlesNamed = 5;

bool SameName(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

}  // namespace

STableCopy* CRepairRun::TableNamed(const char* name) {
    for (STableCopy& table : m_tables)
        if (SameName(table.Name, name))
            return &table;
    return nullptr;
}

std::optional<std::vector<std::pair<QString, int64_t>>> CRepairRun::SoundIndexEntries(const STableCopy& table,
                                                                                      const char* column) {
    if (!m_readerOpen || !m_source.IsOpen() || m_schemaRebuilt || table.WithoutRowid || table.RowidName.isEmpty())
        return std::nullopt;
    for (const SSchemaRow& index : m_schema) {
        if (index.Type.compare(QLatin1String("index"), Qt::CaseInsensitive) != 0 ||
            index.TableName.compare(table.Name, Qt::CaseInsensitive) != 0 || index.Root <= 1 ||
            index.Sql.contains(QLatin1String("WHERE"), Qt::CaseInsensitive) ||
            m_reader.DamageOf(index.Root) != ETreeDamage::None || m_reader.HasBrokenSealIn(index.Root) ||
            m_reader.IndexEntries(index.Root) < 0)
            continue;
        // The index must lead with the column: its entries are then (value, rowid) in its own pages.
        CRawStatement first(Handle(m_source),
                            QStringLiteral("SELECT name FROM main.pragma_index_info(?1) WHERE seqno = 0"));
        if (!first)
            continue;
        const QByteArray indexName = index.Name.toUtf8();
        sqlite3_bind_text(first.get(), 1, indexName.constData(), int(indexName.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(first.get()) != SQLITE_ROW || !SameName(ColumnText(first.get(), 0), column))
            continue;
        CRawStatement entries(Handle(m_source), QStringLiteral("SELECT %1, %2 FROM main.%3 INDEXED BY %4")
                                                    .arg(QuoteName(QLatin1String(column)), table.RowidName,
                                                         QuoteName(table.Name), QuoteName(index.Name)));
        if (!entries)
            continue;
        std::vector<std::pair<QString, int64_t>> read;
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(entries.get())) == SQLITE_ROW)
            read.emplace_back(ColumnText(entries.get(), 0), sqlite3_column_int64(entries.get(), 1));
        if (rc == SQLITE_DONE && int64_t(read.size()) == m_reader.IndexEntries(index.Root))
            return read;
    }
    return std::nullopt;
}

std::unordered_set<int64_t> CRepairRun::RowidsInNewFile(const STableCopy& table) {
    // Read through the store layer: a failed read raises, and the repair ends failed, never with fewer marks.
    std::unordered_set<int64_t> rowids;
    sqlite3xx::SQLite3Statement all =
        m_target.Query(QStringLiteral("SELECT %1 FROM main.%2").arg(table.RowidName, QuoteName(table.Name)));
    for (; !all.IsEof(); all.NextRow())
        rowids.insert(all.FieldAt(0).AsInt64());
    return rowids;
}

void CRepairRun::MarkGoodsToFetchAgain() {
    const STableCopy* goods = TableNamed("Goods");
    if (goods == nullptr)
        return;  // no goods store
    std::set<QString> lostRowsOf;
    for (const SGoodsRows& rows : kGoodsRows) {
        const STableCopy* table = TableNamed(rows.Table);
        if (table == nullptr)
            continue;
        if (const auto entries = SoundIndexEntries(*table, rows.GoodsColumn)) {
            // Every row the table held has its entry: one whose rowid the new file lacks is lost, or only in
            // the lost-and-found table, where nothing of the program reads it.
            const std::unordered_set<int64_t> kept = RowidsInNewFile(*table);
            for (const auto& [goodsId, rowid] : *entries)
                if (kept.count(rowid) == 0)
                    lostRowsOf.insert(goodsId);
            continue;
        }
        // No sound index tells whose rows were lost: where the table may have lost any, every goods may be one.
        const bool mayHaveLost = std::any_of(m_result.Losses.begin(), m_result.Losses.end(),
                                             [&](const STableLoss& loss) { return loss.Table == table->Name; });
        if (mayHaveLost)
            m_result.RefetchUnattributed << table->Name;
    }
    // The goods whose own rows (properties, description) did not come back are named by the sound index
    // of their titles: the download adds such a goods again as a new one.
    if (const auto titles = SoundIndexEntries(*goods, "Title")) {
        const std::unordered_set<int64_t> kept = RowidsInNewFile(*goods);
        for (const auto& [title, rowid] : *titles)
            if (kept.count(rowid) == 0) {
                ++m_result.GoodsGone;
                if (m_result.GoodsGoneTitles.size() < kTitlesNamed)
                    m_result.GoodsGoneTitles << title;
            }
    }
    if (lostRowsOf.empty() && m_result.RefetchUnattributed.isEmpty())
        return;
    m_target.BeginTransaction();
    m_result.Refetch = CRefetchMarks(m_target).MarkGoods(lostRowsOf, !m_result.RefetchUnattributed.isEmpty());
    m_target.CommitTransaction();
}

}  // namespace repairrun
