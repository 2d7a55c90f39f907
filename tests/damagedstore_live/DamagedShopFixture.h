#pragma once
// The demo shop downloaded into a member's store whose goods page in the middle then has a bit flipped on
// the disk (its seal fails at every read from then on), for the runs and windows that meet it against the
// stand-in: which goods rows the page holds, the rows as they were, and the checks that the page was left
// as the damage left it.

#include "tests/damagedstore_live/StoreFiles.h"
#include "tests/goodssync_live/SyncFixture.h"

#include "common/AppPathes.h"
#include "common/StoreFault.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <set>
#include <vector>

namespace live {

inline QString DamagedText() { return QString::fromUtf16(kDamagedStoreText); }

class DamagedShopTest : public SyncTest {
protected:
    QString StorePath() { return CAppPathes::instance().GetUserFolder(kSeller) + QStringLiteral("User4.db"); }

    // Downloads the whole shop, then flips a bit in the middle one of the Goods table's leaf pages with
    // the stores closed, and opens them again: the page is read from the disk from then on.
    // `beforeDamage` runs while the page is still sound, once the goods rows it holds are known.
    void DamageAGoodsLeafOfTheShop(int items, const std::function<void()>& beforeDamage = {}) {
        auto first = MakeRun();
        ASSERT_TRUE(RunDownload(*first));
        ASSERT_EQ(first->Stored.load(), items);
        const std::vector<uint32_t> leaves = test::TableLeafPages(Store(), QStringLiteral("Goods"));
        ASSERT_GE(leaves.size(), 3u) << "the shop fills too few pages";
        damagedPage = leaves[leaves.size() / 2];
        pageSize = test::StorePageSize(Store());
        // Every transaction is committed: the file holds what the store reads.
        for (const int64_t rowId : test::LeafRowids(test::PlainStoreFile(StorePath()), damagedPage))
            onDamagedPage.insert(rowId);
        if (beforeDamage)
            beforeDamage();
        before = test::GoodsTablesRows(Store());
        user->CloseUserData();
        soundPage = test::PageOnDisk(StorePath(), damagedPage, pageSize);
        damagedBytes = test::DamagePageOnDisk(StorePath(), damagedPage, pageSize);
        user->OpenUserData();
    }

    // With the stores closed: the damaged page is as the damage left it (nothing wrote over it), then it
    // gets its sound bytes back, and the store, opened again, must be whole with exactly the rows given.
    void ExpectPageUntouchedAndRows(const test::StoredRows& expected) {
        user->CloseUserData();
        EXPECT_EQ(test::PageOnDisk(StorePath(), damagedPage, pageSize), damagedBytes) << "the damaged page was written";
        test::PutPageOnDisk(StorePath(), damagedPage, pageSize, soundPage);
        user->OpenUserData();
        EXPECT_EQ(Store().GetThreadConnection().Query(QStringLiteral("PRAGMA integrity_check")).FieldAt(0).AsString(),
                  QStringLiteral("ok"));
        const test::StoredRows now = test::GoodsTablesRows(Store());
        for (const auto& [table, rows] : expected) {
            SCOPED_TRACE(table.toStdString());
            ASSERT_TRUE(now.count(table));
            EXPECT_EQ(now.at(table).size(), rows.size());
            EXPECT_TRUE(now.at(table) == rows) << "rows changed";
        }
    }

    // Marks a stored goods for upload, as a change in the editor does.
    void MarkForUpload(int64_t rowId) {
        Store().GetThreadConnection().Exec(
            QStringLiteral("UPDATE Goods SET SyncStatus = 1 WHERE rowid = %1").arg(rowId));
    }

    // After an upload, with the stores closed: the damaged page is as the damage left it; with its sound
    // bytes back, the goods `uploaded` hold their marketplace ids and the goods of the page are as they were.
    void ExpectPageUntouchedAndUploaded(const std::vector<int64_t>& uploaded) {
        user->CloseUserData();
        EXPECT_EQ(test::PageOnDisk(StorePath(), damagedPage, pageSize), damagedBytes) << "the damaged page was written";
        test::PutPageOnDisk(StorePath(), damagedPage, pageSize, soundPage);
        user->OpenUserData();
        for (const int64_t rowId : uploaded) {
            const SGoodsRecord goods = StoredGoods(rowId);
            EXPECT_FALSE(goods.ServerId.isEmpty()) << rowId;
            EXPECT_GT(goods.NumberId, 0) << rowId;
        }
        const test::StoredRows now = test::GoodsTablesRows(Store());
        for (const auto& [rowId, row] : before.at(QStringLiteral("Goods")))
            if (onDamagedPage.count(rowId)) {
                EXPECT_TRUE(now.at(QStringLiteral("Goods")).at(rowId) == row) << rowId;
            }
    }

    uint32_t damagedPage = 0;
    std::set<int64_t> onDamagedPage;
    int64_t pageSize = 0;
    test::StoredRows before;
    QByteArray soundPage;
    QByteArray damagedBytes;
};

}  // namespace live
