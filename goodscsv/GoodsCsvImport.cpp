#include "goodscsv/GoodsCsvImport.h"

#include "app/core/ShopCategories.h"
#include "app/core/groups/GoodsGroupInterface.h"
#include "common/ExactlyTime.h"
#include "common/FileUtils.h"
#include "common/MainLanguage.h"
#include "common/PictureFiles.h"
#include "common/StoreFault.h"
#include "common/XException.h"
#include "database/DeferredGoodsIndexes.h"
#include "database/NewGoodsWriter.h"
#include "database/StateCodes.h"
#include "database/StoreTransaction.h"
#include "database/UserDB.h"
#include "database/UserDBGoodsMapping.h"
#include "dbcommon/SqliteSettings.h"
#include "goodscsv/GoodsCsvFormat.h"
#include "goodscsv/GoodsCsvJob.h"
#include "goodscsv/GoodsCsvLines.h"
#include "goodscsv/GoodsCsvPictures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <iterator>
#include <optional>
#include <set>
#include <type_traits>
#include <variant>

namespace goodscsv {

namespace {

constexpr int32_t kMirrorFlags = goodsgroup::kNotSummed | goodsgroup::kKeepsUploadState;

// Rows stored under one savepoint. A savepoint copies every page its rows change that the file's transaction
// changed before (a goods row reaches some 30 pages of the Goods table's indexes); rows stored together
// share many of those pages, so a batch copies each once where a savepoint per row copied it for every row.
// Small enough that a batch's copies mostly stay in memory: larger batches moved them to a file, which cost
// more than they saved.
constexpr std::size_t kBatchRows = 16;

// Whether a column's value read from a file is the stored one. A fraction counts as the same within what
// the file's six decimals keep; a blob (the property pairs) by its bytes.
bool SameFieldValue(const rowmap::SField<SGoodsRecord>& field, const SGoodsRecord& stored, const SGoodsRecord& read) {
    return std::visit(
        [&](auto member) {
            using Value = std::remove_cvref_t<decltype(stored.*member)>;
            if constexpr (std::is_same_v<Value, double>)
                return std::abs(stored.*member - read.*member) <= 5e-7 * std::max(1.0, std::abs(stored.*member));
            else if constexpr (std::is_same_v<Value, sqlite3xx::SQLite3Blob>)
                return (stored.*member).Size() == (read.*member).Size() &&
                       std::equal((stored.*member).Data(), (stored.*member).Data() + (stored.*member).Size(),
                                  (read.*member).Data());
            else
                return stored.*member == read.*member;
        },
        field.Member);
}

bool SameSkus(const std::vector<SSkuUnit>& stored, const std::vector<SSkuUnit>& read) {
    if (stored.size() != read.size())
        return false;
    return std::all_of(read.begin(), read.end(), [&stored](const SSkuUnit& sku) {
        return std::any_of(stored.begin(), stored.end(), [&sku](const SSkuUnit& old) {
            return old.Properties == sku.Properties && old.Quantity == sku.Quantity && old.Outcode == sku.Outcode &&
                   std::abs(old.Price - sku.Price) <= 5e-7 * std::max(1.0, std::abs(old.Price)) &&
                   (sku.Extension != u"1" || (old.Extension == u"1" && old.Properties_name == sku.Properties_name));
        });
    });
}

// The pictures the file names are those the goods has (a picture marked deleted it has no longer).
bool SamePictures(std::vector<SPicUnit> stored, const std::vector<SPicUnit>& read) {
    stored.erase(
        std::remove_if(stored.begin(), stored.end(), [](const SPicUnit& old) { return old.ImgStatus == ImgToDelete; }),
        stored.end());
    if (stored.size() != read.size())
        return false;
    return std::all_of(read.begin(), read.end(), [&stored](const SPicUnit& picture) {
        return std::any_of(stored.begin(), stored.end(), [&picture](const SPicUnit& old) {
            return old.Type == picture.Type && old.PicIndex == picture.PicIndex &&
                   old.Properties == picture.Properties && old.Name == picture.Name;
        });
    });
}

bool SameVideos(std::vector<SVideoUnit> stored, const std::vector<SVideoUnit>& read) {
    stored.erase(std::remove_if(stored.begin(), stored.end(),
                                [](const SVideoUnit& old) { return old.VideoStatus == VideoToDelete; }),
                 stored.end());
    if (stored.size() != read.size())
        return false;
    return std::all_of(read.begin(), read.end(), [&stored](const SVideoUnit& video) {
        return std::any_of(stored.begin(), stored.end(), [&video](const SVideoUnit& old) {
            return old.VideoId == video.VideoId && old.VideoURL == video.VideoURL &&
                   old.VideoPreviewName == video.VideoPreviewName;
        });
    });
}

bool InTransaction(sqlite3xx::SQLite3Database& connection) {
    sqlite3* handle = connection.get()->Connection();
    return handle && sqlite3_get_autocommit(handle) == 0;
}

// The state of one file's import.
class CCsvImport {
public:
    CCsvImport(SGoodsCsvJob& job, CUserDB& store) : m_job(job), m_store(store) {}

    // Reads the title line and every row; false when the file was rolled back.
    bool ParseRows(CGoodsCsvLineReader& reader, QChar separator);

private:
    // Where a row of the open batch lies in the batch's text (m_batchText).
    struct SBatchRow {
        qsizetype Begin = 0;
        qsizetype Length = 0;
    };

    void LoadOnlineGoodsIds();
    // Counts the distinct goods the import updated that have no numeric id yet.
    void CountAwaitingUpgrade();
    // Reads the row's fields; false for a row a mirror group does not take (not one of its goods).
    bool ReadRow(const std::vector<QStringView>& fields, SCsvRow& row, int64_t& rowId);
    // `text` is the row's text (every line of it), `fields` its fields.
    void ImportRow(QStringView text, const std::vector<QStringView>& fields);
    void StoreInBatch(QStringView text, SCsvRow& row, int64_t rowId);
    // Keeps the open batch's rows.
    void CommitBatch();
    // Notes the goods of a stored row whose values the filters changed, for the seller to be told.
    static void NoteFiltered(const SCsvRow& row, std::vector<SCsvFilteredGoods>& filtered);
    // Undoes the open batch, whose last row failed, and stores each of its rows again from its text under a
    // savepoint of its own, so a row that fails again leaves nothing of itself and the others stay.
    void ReplayBatch();
    // Stores one row under its own savepoint: counted as imported, or undone whole and counted as failed.
    void StoreAlone(SCsvRow& row, int64_t rowId);
    void StoreRow(SCsvRow& row, int64_t rowId);
    // Whether a row of a mirror group gives its goods as the store holds it: every column it names, its
    // SKUs, pictures and videos.
    bool SameAsStored(const SCsvRow& row, int64_t rowId);
    void MergePictures(SCsvRow& row);
    void MergeVideos(SCsvRow& row);
    void CopyUnitFiles(SCsvRow& row);
    void TakeLocalPicture(SCsvRow& row);

    SGoodsCsvJob& m_job;
    CUserDB& m_store;
    IGoodsGroup& Group() { return *m_job.Group; }
    QString m_nick;
    std::vector<SCsvTitle> m_titles;
    std::vector<SCsvColumn> m_columns;  // planned once: the titles are the same for every row
    QChar m_separator;
    QString m_groupId;
    std::vector<QStringView> m_fields;  // the row's fields, views into its text while it is imported
    SCsvReadContext m_context;
    bool m_mirror = false;
    bool m_numberIdMode = false;
    OnlineGoodsIdMap m_ids;
    // The rows of matched goods stored so far, one for each imported row (a goods the file names twice is
    // here twice).
    std::vector<int64_t> m_updatedRows;
    // The connection the open batch's savepoint works on: the scope keeps a reference to it, so it lives
    // here, beside the scope, and not in the call that opened the batch.
    std::optional<sqlite3xx::SQLite3Database> m_batchConnection;
    std::optional<CStoreTransaction> m_batchScope;  // the open batch's savepoint
    // The open batch's rows, kept as their texts until the batch is kept: a failure later in the batch undoes
    // them, and each is read and stored again on its own. A row is stored from the record read for it, which
    // storing changes (its ids, its merged pictures); its text is what a replay reads again. The text is
    // emptied, not given back, between batches.
    QString m_batchText;
    std::vector<SBatchRow> m_batch;
    qsizetype m_refusedBeforeBatch = 0;              // the refused pictures named before it began
    std::vector<SCsvFilteredGoods> m_batchFiltered;  // the open batch's goods the filters changed
    // Writes the rows of new goods and the SKU, picture and video rows through statements prepared once.
    std::optional<CNewGoodsWriter> m_writer;
};

bool CCsvImport::ParseRows(CGoodsCsvLineReader& reader, QChar separator) {
    QString line;
    QString lineEnd;
    if (!reader.ReadLine(line, lineEnd))
        return true;
    m_titles = ParseCsvTitles(line, separator);
    if (m_titles.empty())
        return true;
    m_columns = PlanCsvColumns(m_titles);
    const auto catalogue = GetMainLanguage();
    m_mirror = (Group().GetFlags() & kMirrorFlags) != 0;
    if (m_mirror) {
        const QString& last = m_titles.back().Text;
        if (last == catalogue->Strings.numberId)
            m_numberIdMode = true;
        else if (last != catalogue->Strings.ServerId)
            return true;  // a mirror group takes only files that name their goods
        LoadOnlineGoodsIds();
    }
    m_nick = m_job.Nick;
    m_separator = separator;
    m_groupId = Group().GetId();
    // The columns a row gives a value are what an update of matched goods writes; new goods take every column.
    m_context.CollectChanged = m_mirror;
    m_context.SecondHandAllowed = SecondHandAllowed(m_job.UserInfo);
    if (IShopCategories* categories = m_job.ShopCategories)
        m_context.HasShopCategory = [categories](int64_t id) { return categories->HasCategory(id); };
    CExactlyTime::instance()->GetTimeText(m_context.ServerTime);

    // Each row is a savepoint: its undo pages go to a statement journal, which stays in memory up to the
    // process's limit (dbcommon/SqliteSettings.h). Where SQLite could not take that limit, the journal is
    // kept wholly in memory rather than in a temporary file for every row.
    if (!StatementJournalsStayInMemory())
        m_store.GetThreadConnection().Exec(QStringLiteral("PRAGMA temp_store = MEMORY"));
    sqlite3xx::SQLite3Database connection = m_store.GetThreadConnection();
    // A failure undoes the whole file as the import returns; a begin that fails passes on.
    CStoreTransaction file(connection, CStoreTransaction::ENesting::Refuse);
    try {
        // A store filled from empty (new goods only, nothing looked up) builds the goods table's indexes
        // once after the rows, in this transaction; a goods group that matches stored goods keeps them.
        std::optional<CDeferredGoodsIndexes> indexes;
        if (!m_mirror)
            indexes.emplace(connection);
        m_writer.emplace(m_store);
        QString pending;  // the lines so far of a row whose quoted text spans lines
        QString pendingEnd;
        while (reader.ReadLine(line, lineEnd)) {
            const bool joined = !pending.isEmpty();
            if (!joined && IsBlankCsvLine(line, separator))
                continue;
            if (!joined && m_job.Cancel)
                break;
            if (joined) {
                pending += pendingEnd;
                pending += line;
            }
            // A row on one line is read where the reader put it.
            const QString& row = joined ? pending : line;
            m_job.Done = reader.Position();
            if (SplitCsvRowViews(row, separator, m_fields)) {
                if (!lineEnd.isEmpty()) {
                    // A quoted text goes on in the next line.
                    if (!joined)
                        pending.append(line);
                    pendingEnd = lineEnd;
                    continue;
                }
                ++m_job.FailedRows;  // the file ends inside a quoted text: no whole row
            } else {
                ImportRow(row, m_fields);
            }
            // Emptied but not given back: the next row that spans lines is joined without a new buffer.
            pending.resize(0);
        }
        CommitBatch();
        if (indexes)
            indexes->Restore();
        file.Commit();
    } catch (const CXException& e) {
        m_job.FailureText = StoreFailureReason(e);
        m_job.RolledBack = true;
    } catch (const std::exception& e) {
        m_job.FailureText = QString::fromLocal8Bit(e.what());
        m_job.RolledBack = true;
    }
    // A batch still open when a failure ended the file goes with the file's transaction.
    m_batchScope.reset();
    m_batch.clear();
    m_batchFiltered.clear();
    m_writer.reset();
    if (m_job.RolledBack) {
        m_job.Imported = 0;
        m_job.Filtered.clear();
        return false;
    }
    if (m_mirror)
        CountAwaitingUpgrade();
    else
        Group().LoadGoodsIndexes();
    return true;
}

void CCsvImport::CountAwaitingUpgrade() {
    const std::set<int64_t> updated(m_updatedRows.begin(), m_updatedRows.end());
    std::vector<int64_t> awaiting;
    try {
        m_store.GetRowIdByNumberID(0, awaiting);
    } catch (const CXException& e) {
        // The rows are stored; which of them wait for the upgrade is not known, and no figure is made up.
        m_job.AwaitingUpgradeFailure = StoreFailureReason(e);
        return;
    }
    const std::set<int64_t> waiting(awaiting.begin(), awaiting.end());
    m_job.AwaitingUpgrade = int32_t(
        std::count_if(updated.begin(), updated.end(), [&waiting](int64_t rowId) { return waiting.count(rowId) != 0; }));
}

void CCsvImport::LoadOnlineGoodsIds() {
    IGoodsGroup* top = &Group();
    while (top->GetParent() && !top->GetParent()->IsRoot())
        top = top->GetParent();
    const QString id = top->GetId();
    if (id == m_store.GetSpecialGroupId(goodsgroup::kOnlineSellingGroup))
        top->GetOnlineSellingGoodsIds(m_numberIdMode, m_ids);
    else if (id == m_store.GetSpecialGroupId(goodsgroup::kOnlineStorageGroup))
        top->GetOnlineStorageGoodsIds(m_numberIdMode, m_ids);
    else if (id == m_store.GetSpecialGroupId(goodsgroup::kContrabandGroup))
        top->GetContrabandGoodsIds(m_numberIdMode, m_ids);
}

bool CCsvImport::ReadRow(const std::vector<QStringView>& fields, SCsvRow& row, int64_t& rowId) {
    rowId = 0;
    if (m_mirror) {
        const std::size_t index = std::size_t(m_titles.back().Field);
        const QString key = index < fields.size() ? CsvUnquote(fields[index]) : QString();
        const auto found = key.isEmpty() || key == u"0" ? m_ids.end() : m_ids.find(key);
        if (found == m_ids.end())
            return false;
        rowId = found->second.first;
        row.Goods.ClientId = found->second.second;
    }
    ReadCsvRow(m_columns, fields, m_context, row);
    return true;
}

void CCsvImport::ImportRow(QStringView text, const std::vector<QStringView>& fields) {
    SCsvRow row;
    int64_t rowId = 0;
    if (!ReadRow(fields, row, rowId))
        return;
    // A row read otherwise than it was written is not stored as read: it fails, named.
    if (!row.Misread.isEmpty()) {
        ++m_job.FailedRows;
        m_job.Misread << row.Goods.Title + QStringLiteral(" (") + row.Misread.join(QStringLiteral(", ")) + u')';
        return;
    }
    StoreInBatch(text, row, rowId);
}

void CCsvImport::StoreInBatch(QStringView text, SCsvRow& row, int64_t rowId) {
    if (!m_batchScope) {
        m_batchConnection.emplace(m_store.GetThreadConnection());
        m_batchScope.emplace(*m_batchConnection);
        m_refusedBeforeBatch = m_job.RefusedPictures.size();
        m_batchText.resize(0);
    }
    m_batch.push_back({m_batchText.size(), text.size()});
    m_batchText.append(text);
    try {
        StoreRow(row, rowId);
    } catch (const CXException&) {
        // Some failures (a full disk, a read error) make SQLite end the whole transaction itself: the rows
        // before this one are gone too, so the file fails as a whole rather than going on without one.
        if (!InTransaction(*m_batchConnection))
            throw;
        ReplayBatch();
        return;
    }
    ++m_job.Imported;
    if (m_mirror)
        m_updatedRows.push_back(rowId);
    NoteFiltered(row, m_batchFiltered);
    if (m_batch.size() >= kBatchRows)
        CommitBatch();
}

void CCsvImport::CommitBatch() {
    if (m_batchScope)
        m_batchScope->Commit();
    m_batchScope.reset();
    m_batch.clear();
    std::move(m_batchFiltered.begin(), m_batchFiltered.end(), std::back_inserter(m_job.Filtered));
    m_batchFiltered.clear();
}

void CCsvImport::NoteFiltered(const SCsvRow& row, std::vector<SCsvFilteredGoods>& filtered) {
    if (!row.Filtered.empty())
        filtered.push_back({row.Goods.Title, row.Goods.NumberId, row.Filtered});
}

void CCsvImport::ReplayBatch() {
    // Back to where the batch began; an undo that fails fails the file rather than storing its rows twice.
    m_batchScope->Rollback();
    m_batchScope.reset();
    m_batchFiltered.clear();
    std::vector<SBatchRow> rows;
    rows.swap(m_batch);
    m_job.Imported -= int32_t(rows.size() - 1);  // the last row was not counted
    if (m_mirror)
        m_updatedRows.resize(m_updatedRows.size() - (rows.size() - 1));
    m_job.RefusedPictures.erase(m_job.RefusedPictures.begin() + m_refusedBeforeBatch, m_job.RefusedPictures.end());
    std::vector<QStringView> fields;
    for (const SBatchRow& stored : rows) {
        // The row's text reads as it did the first time: the fields, the columns and the mirror's ids are
        // the same.
        SplitCsvRowViews(QStringView(m_batchText).mid(stored.Begin, stored.Length), m_separator, fields);
        SCsvRow row;
        int64_t rowId = 0;
        ReadRow(fields, row, rowId);
        const int32_t imported = m_job.Imported;
        StoreAlone(row, rowId);
        if (m_job.Imported > imported)
            NoteFiltered(row, m_job.Filtered);
    }
}

void CCsvImport::StoreAlone(SCsvRow& row, int64_t rowId) {
    sqlite3xx::SQLite3Database connection = m_store.GetThreadConnection();
    try {
        CStoreTransaction rowScope(connection);
        StoreRow(row, rowId);
        rowScope.Commit();
        ++m_job.Imported;
        if (m_mirror)
            m_updatedRows.push_back(rowId);
    } catch (const CXException& e) {
        if (!InTransaction(connection))
            throw;
        ++m_job.FailedRows;
        m_job.NotStored << row.Goods.Title + QStringLiteral(" (") + StoreFailureReason(e) + u')';
    }
}

bool CCsvImport::SameAsStored(const SCsvRow& row, int64_t rowId) {
    if (row.OldLayout)
        return false;
    SGoodsRecord stored;
    int64_t storedRow = 0;
    if (!m_store.GetGoodsByClientId(row.Goods.ClientId, stored, storedRow) || storedRow != rowId)
        return false;
    for (const QString& column : row.Changed) {
        const rowmap::SField<SGoodsRecord>* field = GoodsFields().Find(column);
        if (!field || !SameFieldValue(*field, stored, row.Goods))
            return false;
    }
    std::vector<SSkuUnit> skus;
    Group().GetSkuUnits(row.Goods.ClientId, skus);
    if (!SameSkus(skus, row.Skus))
        return false;
    std::vector<SPicUnit> pictures;
    Group().GetPicUnits(row.Goods.ClientId, pictures);
    if (row.HasPictures && !SamePictures(pictures, row.Pictures))
        return false;
    std::vector<SVideoUnit> videos;
    Group().GetVideoUnits(row.Goods.ClientId, videos);
    return !row.HasVideos || SameVideos(videos, row.Videos);
}

void CCsvImport::StoreRow(SCsvRow& row, int64_t rowId) {
    SGoodsRecord& goods = row.Goods;
    // A goods the file gives as it is stored stays as it was, not marked as changed locally: an exported
    // file imported again changes nothing and leaves nothing waiting for an upload.
    if (m_mirror && SameAsStored(row, rowId))
        return;
    if (m_mirror) {
        // The goods keeps its numeric id: the file names it by its item id, which does not change it.
        Group().UpdateGoodsColumnsByRowIds({rowId}, {goods}, row.Changed);
        if (!row.OldLayout && row.HasPictures)
            MergePictures(row);
        if (!row.OldLayout && row.HasVideos)
            MergeVideos(row);
    } else {
        goods.ServerId.clear();
        goods.NumberId = 0;
        goods.ClientId.clear();
        m_writer->StoreNewGoods(m_groupId, goods);
    }
    if (!row.OldLayout) {
        for (SSkuUnit& sku : row.Skus)
            sku.GoodsId = goods.ClientId;
        m_writer->StoreSkuUnits(row.Skus);
    }
    CopyUnitFiles(row);
    if (!row.OldLayout) {
        for (SVideoUnit& video : row.Videos) {
            video.GoodsId = goods.ClientId;
            video.VideoStatus = VideoToUpload;
            if (m_mirror)
                Group().GetVideoClientIdAndServerId(goods.ClientId, video.VideoId, video.VideoClientId,
                                                    video.VideoServerId);
            else
                video.VideoServerId = 0;
            if (video.VideoClientId.isEmpty())
                video.VideoClientId = NewUuidText();
        }
        m_writer->StoreVideoUnits(row.Videos);
    }
    if (row.OldLayout)
        TakeLocalPicture(row);
    for (SPicUnit& picture : row.Pictures) {
        picture.GoodsId = goods.ClientId;
        if (m_mirror)
            Group().GetPicClientIdAndServerId(goods.ClientId, picture.PicIndex, picture.Type, picture.Properties,
                                              picture.PicClientId, picture.PicServerId);
        else
            picture.PicServerId.clear();
        if (picture.PicClientId.isEmpty())
            picture.PicClientId = NewUuidText();
    }
    m_writer->StorePicUnits(row.Pictures);
}

void CCsvImport::MergePictures(SCsvRow& row) {
    std::vector<SPicUnit> existing;
    Group().GetPicUnits(row.Goods.ClientId, existing);
    std::vector<SPicUnit> entries;
    entries.swap(row.Pictures);
    if (entries.empty()) {
        for (SPicUnit& picture : existing) {
            picture.ImgStatus = ImgToDelete;
            Group().SavePicUnit(picture);
        }
        return;
    }
    std::vector<bool> matched(existing.size(), false);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const SPicUnit& entry = entries[i];
        const bool last = i + 1 == entries.size();
        const SPicUnit* match = nullptr;
        for (std::size_t j = 0; j < existing.size(); ++j) {
            SPicUnit& old = existing[j];
            const bool same =
                old.Type == entry.Type && old.PicIndex == entry.PicIndex && old.Properties == entry.Properties;
            if (same) {
                matched[j] = true;
                if (!match)
                    match = &old;
                if (!last)
                    break;
            } else if (last && !matched[j]) {
                if (!old.PicServerId.isEmpty()) {
                    old.ImgStatus = ImgToDelete;
                    Group().SavePicUnit(old);
                } else {
                    Group().DeletePicByIndexAndType(old.GoodsId, old.PicIndex, old.Type, old.Properties);
                }
            }
        }
        if (!(match && match->Name == entry.Name && match->ImgStatus == ImgUploaded))
            row.Pictures.push_back(entry);
    }
}

void CCsvImport::MergeVideos(SCsvRow& row) {
    std::vector<SVideoUnit> existing;
    Group().GetVideoUnits(row.Goods.ClientId, existing);
    std::vector<SVideoUnit> entries;
    entries.swap(row.Videos);
    if (entries.empty()) {
        for (SVideoUnit& video : existing) {
            video.VideoStatus = VideoToDelete;
            Group().SaveVideoUnit(video);
        }
        return;
    }
    bool anyMatched = false;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const SVideoUnit& entry = entries[i];
        const bool last = i + 1 == entries.size();
        const SVideoUnit* match = nullptr;
        for (SVideoUnit& old : existing) {
            const bool same = old.VideoId == entry.VideoId && old.VideoURL == entry.VideoURL &&
                              old.VideoPreviewName == entry.VideoPreviewName;
            if (same) {
                anyMatched = true;
                if (!match)
                    match = &old;
                if (!last)
                    break;
            } else if (last && !anyMatched) {
                if (old.VideoServerId != 0) {
                    old.VideoStatus = VideoToDelete;
                    Group().SaveVideoUnit(old);
                } else {
                    Group().DeleteVideoByVideoId(old.GoodsId, old.VideoId);
                }
            }
        }
        if (!(match && match->VideoStatus == VideoUploaded))
            row.Videos.push_back(entry);
    }
}

void CCsvImport::CopyUnitFiles(SCsvRow& row) {
    QStringList& refused = m_job.RefusedPictures;
    for (SPicUnit& picture : row.Pictures) {
        if (!ImportPictureFile(m_nick, m_job.FilePath, picture.Name, refused))
            picture.Name.clear();
    }
    if (row.OldLayout)
        return;
    for (SVideoUnit& video : row.Videos) {
        if (!ImportPictureFile(m_nick, m_job.FilePath, video.VideoPreviewName, refused))
            video.VideoPreviewName.clear();
    }
}

void CCsvImport::TakeLocalPicture(SCsvRow& row) {
    const QString& path = row.LocalPicture;
    if (path.isEmpty() || !QFileInfo::exists(path))
        return;
    if (!IsLocalPictureFile(path)) {
        // Only pictures are taken into the member's folder, never any other file the text names.
        m_job.RefusedPictures << path;
        return;
    }
    SPicUnit picture;
    QString failure;
    try {
        picture.Name = GetFileMD5(path);
    } catch (const CXException& unread) {
        failure = unread.Desc.isEmpty() ? unread.Code : unread.Desc;
    }
    if (failure.isEmpty()) {
        const QString target = GetGoodsPictureFile(m_nick, picture.Name);
        if (!QFileInfo(target).isFile()) {
            QFile source(path);
            if (!source.copy(target))
                failure = FormatMessageText(
                    &SMessageTexts::PictureFileNotCopied,
                    {QDir::toNativeSeparators(path), QDir::toNativeSeparators(target), source.errorString()});
        }
    }
    if (!failure.isEmpty()) {
        // A file that could not be read or copied is named with the reason; the goods gets no picture that
        // points at no file.
        m_job.RefusedPictures << failure;
        return;
    }
    picture.ImgStatus = ImgToUpload;
    row.Pictures.push_back(picture);
}

}  // namespace

bool SecondHandAllowed(const SUserInfo& info) { return (info.Is_Service_W_Shop & 0x20) == 0 && info.UserType == 0; }

bool ImportGoodsCsv(SGoodsCsvJob& job) {
    if (job.Mode != SGoodsCsvJob::kImport || !job.Group || !job.Store || job.Cancel)
        return false;
    CUserDB* store = job.Store;
    QFile file(job.FilePath);
    if (!file.open(QIODevice::ReadOnly)) {
        job.FailureText = file.errorString();
        return false;
    }
    const int64_t size = file.size();
    job.Total = size;
    job.Done = 0;
    job.Progress = SGoodsCsvJob::kRangeSet;
    if (size <= GetMainLanguage()->Strings.CSVRowTitle.size())
        return false;
    const QByteArray mark = file.read(2);
    const bool unicode = mark == QByteArray("\xFF\xFE", 2);
    if (!unicode)
        file.seek(0);
    CGoodsCsvLineReader reader(file, unicode);
    CCsvImport import(job, *store);
    bool ok = false;
    try {
        ok = import.ParseRows(reader, unicode ? QChar(u'\t') : QChar(u','));
    } catch (const CXException& e) {
        // The title line could not be read: nothing was stored.
        job.FailureText = StoreFailureReason(e);
        return false;
    }
    job.Done = job.Total.load();
    return ok;
}

}  // namespace goodscsv
