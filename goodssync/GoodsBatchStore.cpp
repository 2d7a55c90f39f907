#include "goodssync/GoodsBatchStore.h"

#include "app/core/groups/GoodsGroupInterface.h"
#include "common/FileUtils.h"
#include "common/PictureFiles.h"
#include "common/TickCounter.h"
#include "common/XException.h"
#include "database/RefetchMarks.h"
#include "database/SendJournal.h"
#include "database/StoreTransaction.h"
#include "database/UserDB.h"

CGoodsBatchStore::CGoodsBatchStore(CUserDB& store, bool filesAtTheEnd)
    : m_store(store), m_connection(store.GetThreadConnection()), m_filesAtTheEnd(filesAtTheEnd) {}

CGoodsBatchStore::~CGoodsBatchStore() {
    try {
        Finish();
    } catch (const CXException&) {
        // The run is ending by an exception of its own, which is the one reported.
    }
}

template <class Body>
void CGoodsBatchStore::InSavepoint(Body&& body) {
    if (!m_batch) {
        m_batch = std::make_unique<CStoreTransaction>(m_connection);
        m_batchStarted = std::make_unique<CTickCounter>();
        m_inBatch = 0;
    }
    try {
        CStoreTransaction goods(m_connection);
        body();
        goods.Commit();
    } catch (const CXException&) {
        if (!m_connection.InTransaction()) {
            // SQLite ended the batch's transaction itself: there is nothing left to commit or undo.
            m_broken = true;
            m_batch.reset();
            m_batchPictures.clear();
            m_batchPreviews.clear();
        }
        throw;
    }
    ++m_inBatch;
    CommitIfDue();
}

bool CGoodsBatchStore::Broken() const { return m_broken || (m_batch && !m_connection.InTransaction()); }

void CGoodsBatchStore::CommitIfDue() {
    if (m_inBatch < kBatchGoods && !(m_batchStarted && m_batchStarted->Elapsed() >= kBatchMaxMs))
        return;
    if (!m_filesAtTheEnd) {
        Finish();
        return;
    }
    CommitBatch();
    m_committedPictures << m_batchPictures;
    m_committedPreviews << m_batchPreviews;
    m_batchPictures.clear();
    m_batchPreviews.clear();
}

void CGoodsBatchStore::CommitBatch() {
    if (m_batch) {
        m_batch->Commit();
        m_batch.reset();
    }
    m_inBatch = 0;
}

void CGoodsBatchStore::Finish() {
    CommitBatch();
    QStringList pictures;
    QStringList previews;
    pictures.swap(m_committedPictures);
    previews.swap(m_committedPreviews);
    pictures << m_batchPictures;
    previews << m_batchPreviews;
    m_batchPictures.clear();
    m_batchPreviews.clear();
    // Only now, with the rows committed: a file the stored rows name again is kept, and no file of a goods
    // that was rolled back is gone.
    pictures.removeDuplicates();
    previews.removeDuplicates();
    for (const QString& name : pictures)
        DeletePictureFileIfUnused(name);
    for (const QString& name : previews)
        DeleteBackupPictureFileIfUnused(name);
}

void CGoodsBatchStore::GiveUnitsClientId(SDownloadedGoods& goods) {
    const QString& clientId = goods.Goods.ClientId;
    for (SPicUnit& picture : goods.Pictures)
        picture.GoodsId = clientId;
    for (SVideoUnit& video : goods.Videos)
        video.GoodsId = clientId;
    for (SSkuUnit& sku : goods.Skus)
        sku.GoodsId = clientId;
}

void CGoodsBatchStore::ReplaceUnits(const QString& clientId, const std::vector<SPicUnit>& pictures,
                                    const std::vector<SVideoUnit>& videos) {
    std::vector<SPicUnit> oldPictures;
    m_store.GetPicUnitProperty(clientId, oldPictures);
    for (const SPicUnit& picture : oldPictures) {
        m_store.DeletePicUnit(picture);
        m_batchPictures << picture.Name;
    }
    for (const SPicUnit& picture : pictures)
        if (!picture.Name.isEmpty())
            m_store.UpdateOrInsertPicUnit(picture);
    std::vector<SVideoUnit> oldVideos;
    m_store.GetVideoUnits(clientId, oldVideos);
    for (const SVideoUnit& video : oldVideos) {
        m_store.DeleteVideoUnit(video);
        m_batchPreviews << video.VideoPreviewName;
    }
    for (const SVideoUnit& video : videos)
        m_store.UpdateOrInsertVideoUnit(video);
}

void CGoodsBatchStore::StoreExisting(SDownloadedGoods& goods, int64_t rowId, IGoodsGroup& holding,
                                     IGoodsGroup* target) {
    GiveUnitsClientId(goods);
    const qsizetype picturesBefore = m_batchPictures.size();
    const qsizetype previewsBefore = m_batchPreviews.size();
    try {
        InSavepoint([&] {
            holding.UpdateGoods(goods.Goods);
            ReplaceUnits(goods.Goods.ClientId, goods.Pictures, goods.Videos);
            // Within the goods' savepoint: the store's own SKU deletion would refuse to nest.
            m_store.ReplaceSkuUnits(goods.Goods.ClientId, goods.Skus);
            // The goods is the item as the marketplace holds it now: an update of it whose answer never came
            // has nothing left to repeat or to look up.
            m_store.Journal().CloseAll(goods.Goods.ClientId, QString::fromUtf16(send_op::kItemUpdate));
            // The goods is whole again as the marketplace holds it: a repair's mark goes with the same commit.
            m_store.RefetchMarks().Clear(goods.Goods.ClientId);
            // Last: the groups' lists change only with a move the store made.
            if (target && target->GetId() != holding.GetId())
                holding.MoveGoodsTo({rowId}, target, false);
        });
    } catch (const CXException&) {
        // The goods' old rows are back, and so are the names of its files.
        if (!m_broken) {
            m_batchPictures.resize(picturesBefore);
            m_batchPreviews.resize(previewsBefore);
        }
        throw;
    }
}

void CGoodsBatchStore::StoreNew(SDownloadedGoods& goods, IGoodsGroup& target) {
    if (goods.Goods.ClientId.isEmpty())
        goods.Goods.ClientId = NewUuidText();
    GiveUnitsClientId(goods);
    InSavepoint([&] {
        target.AddPicUnits(goods.Pictures);
        target.AddVideoUnits(goods.Videos);
        target.SaveSkuUnits(goods.Skus);
        // Last, as above: InsertGoods lists the new row in the group.
        target.InsertGoods(goods.Goods);
    });
}
