#pragma once
// The member's store on a real file below the test's data root, seeded with a few goods, and a stand-in
// for the old-database import that writes into the store it is given the way the real one does (a
// commit every 10 goods), failing, raising or cancelling where a test tells it to.

#include "common/XException.h"
#include "database/UserDB.h"
#include "dbcommon/Sqlite3Database.h"
#include "maintenance/ImportUserDBWork.h"
#include "tests/database/DamagedStorePages.h"
#include "tests/database/GoodsStoreFixture.h"

#include <QDir>
#include <QString>
#include <QStringList>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

namespace test {

struct SFakeImportPlan {
    int goods = 25;
    int failAfter = -1;          // returns false with a result text when it reaches that goods
    int throwAfter = -1;         // raises when it reaches that goods
    int cancelAfter = -1;        // sets the cancel flag after that many goods, as the seller would
    bool waitForCancel = false;  // after the goods, waits (at most 10 s) until the cancel flag is set
    QString titlePrefix = QStringLiteral("new-");
    int descriptionLength = 600;                // a few pages of data, so that copies take several steps
    std::function<void(int goods)> afterGoods;  // called after each goods is stored
    int calls = 0;
    QString groupId;
    int32_t mode = -1;
};

inline OldGoodsImporter FakeOldGoodsImporter(SFakeImportPlan& plan) {
    return [&plan](CUserDB& store, const QString&, const QString& groupId, const QString&,
                   SUserDataImportInfo& progress, int32_t mode) {
        ++plan.calls;
        plan.groupId = groupId;
        plan.mode = mode;
        progress.TotalSteps = plan.goods / 10 + 1;
        store.BeginTransaction();
        if (mode == 1)
            store.ClearGoods();
        for (int i = 0; i < plan.goods && !progress.Cancel; ++i) {
            if (i == plan.failAfter) {
                store.RollbackTransaction();
                progress.SetResultText(QStringLiteral("导入数据异常！"));
                return false;
            }
            if (i == plan.throwAfter) {
                store.RollbackTransaction();
                CXException(QStringLiteral("UserDataFixture"), __LINE__)
                    .Throw(QStringLiteral("DBERR_DATABASE_EXECUTING"), QString(), QStringLiteral("injected failure"));
            }
            SGoodsRecord goods;
            goods.Title = plan.titlePrefix + QString::number(i).rightJustified(2, u'0');
            goods.NumberId = i % 2 == 0 ? 0 : 5000 + i;
            goods.Description = QString(plan.descriptionLength, QChar(u'货'));
            store.InsertGoods(groupId, goods);
            ++progress.GoodsStored;
            if (plan.afterGoods)
                plan.afterGoods(i + 1);
            if ((i + 1) % 10 == 0) {
                store.CommitTransaction();
                ++progress.DoneSteps;
                store.BeginTransaction();
            }
            if (i + 1 == plan.cancelAfter)
                progress.Cancel = true;
        }
        store.CommitTransaction();
        for (int waited = 0; plan.waitForCancel && !progress.Cancel && waited < 1000; ++waited)
            QThread::msleep(10);
        return true;
    };
}

// Reads the goods titles of a store file in row order, on a connection of its own.
inline QStringList StoreTitles(const QString& path) {
    sqlite3xx::SQLite3Database db(path);
    QStringList titles;
    sqlite3xx::SQLite3Statement rows = db.Query(QStringLiteral("SELECT Title FROM Goods ORDER BY rowid"));
    while (!rows.IsEof()) {
        titles << rows.FieldAt(0).AsString();
        rows.NextRow();
    }
    rows = sqlite3xx::SQLite3Statement();
    db.Close();
    return titles;
}

inline QString StoreIntegrity(const QString& path) {
    sqlite3xx::SQLite3Database db(path);
    sqlite3xx::SQLite3Statement rows = db.Query(QStringLiteral("PRAGMA integrity_check"));
    const QString result = rows.IsEof() ? QString() : rows.FieldAt(0).AsString();
    rows = sqlite3xx::SQLite3Statement();
    db.Close();
    return result;
}

inline QStringList OldTitles(int count = 3) {
    QStringList titles;
    for (int i = 0; i < count; ++i)
        titles << QStringLiteral("old-%1").arg(i);
    return titles;
}

// The files of the member folder whose names end in `suffix`.
inline QStringList MemberFiles(const QString& suffix) {
    return QDir(CAppPathes::instance().GetUserFolder(TestNick()))
        .entryList({QStringLiteral("*") + suffix}, QDir::Files, QDir::Name);
}

class UserDataStoreTest : public testing::Test {
protected:
    void SetUp() override {
        // A store, backup or working copy an earlier test of the process left would meet this test's.
        RemoveEarlierMembers();
        store = OpenStore();
        stockId = store->GetSpecialGroupId(2);
        for (const QString& title : OldTitles()) {
            SGoodsRecord goods;
            goods.Title = title;
            goods.NumberId = 42;
            store->InsertGoods(stockId, goods);
        }
        pictureFolder = CAppPathes::instance().GetUserImagesFolder(TestNick());
        InstallOldGoodsImporter(FakeOldGoodsImporter(plan));
    }
    void TearDown() override {
        InstallOldGoodsImporter(nullptr);
        store.reset();
    }

    SUserDataJob Job(int32_t mode, const QString& chosenPath) {
        SUserDataJob job;
        job.mode = mode;
        job.chosenPath = chosenPath;
        job.pictureFolder = pictureFolder;
        job.memberName = TestNick();
        job.groupId = stockId;
        job.store = store.get();
        return job;
    }

    QStringList Titles() const { return StoreTitles(StoreFilePath()); }

    // Flips a bit on the disk in the last leaf page of the store's goods, as a bad sector would, and opens
    // the store again: every read that meets the page fails as a damaged store from then on.
    void DamageAGoodsPage() {
        const std::vector<int64_t> leaves = StorePagesOf(*store, QStringLiteral("Goods"), QStringLiteral("leaf"));
        ASSERT_FALSE(leaves.empty());
        const int64_t pageSize = StorePageBytes(*store);
        store.reset();
        FlipBitInStorePage(leaves.back(), pageSize);
        store = OpenStore();
    }

    std::unique_ptr<CUserDB> store;
    QString stockId;
    QString pictureFolder;
    SFakeImportPlan plan;
};

}  // namespace test
